// The failure trace: switched on, it names where a failure arose; the switch as the environment
// and the registry set it.
#include "testkit/ComTestKit.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FailureTrace.h"
#include "platform/Handles.h"

namespace calvix::test {
namespace {

constexpr wchar_t kTraceVariable[] = L"CALVIX_FAILURE_TRACE";
constexpr wchar_t kTraceFileVariable[] = L"CALVIX_FAILURE_TRACE_FILE";

// Sets or clears an environment variable of this process, and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
    wchar_t old[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, old, 1024);
    if (length > 0 && length < 1024) old_ = old;
    ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

// Sets a value under the product's key, in the view the trace reads first, and deletes it again
// (with the key, if this made it).
class ScopedProductValue {
 public:
  ScopedProductValue(const wchar_t* name, DWORD type, const void* data, DWORD size) : name_(name) {
    DWORD disposition = 0;
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFailureTraceKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                      nullptr, key_.Put(), &disposition);
    madeKey_ = disposition == REG_CREATED_NEW_KEY;
    set_ = key_ && ::RegSetValueExW(key_.Get(), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  }
  ~ScopedProductValue() {
    if (!key_) return;
    ::RegDeleteValueW(key_.Get(), name_);
    key_.Reset();
    if (madeKey_) ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kFailureTraceKeyPath, KEY_WOW64_64KEY, 0);
  }
  ScopedProductValue(const ScopedProductValue&) = delete;
  ScopedProductValue& operator=(const ScopedProductValue&) = delete;
  bool Set() const { return set_; }

 private:
  const wchar_t* name_;
  UniqueHkey key_;
  bool madeKey_ = false;
  bool set_ = false;
};

std::wstring TraceFilePath() {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"calvix-failure-trace-" + std::to_wstring(::GetCurrentProcessId()) + L".log";
}

std::vector<std::string> Lines(const std::wstring& path) {
  std::vector<std::string> lines;
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lines;
  std::string text(64 * 1024, '\0');
  DWORD read = 0;
  ::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
  text.resize(read);
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The first line holding every one of the parts, or "".
std::string LineWith(const std::vector<std::string>& lines, std::initializer_list<const char*> parts) {
  for (const std::string& line : lines) {
    bool all = true;
    for (const char* part : parts) all = all && line.find(part) != std::string::npos;
    if (all) return line;
  }
  return std::string();
}

class FailureTraceTest : public ComTest {};

// The registered library reads the switch at its first failure, so this test is the only one
// here that fails inside it.
TEST_F(FailureTraceTest, SwitchedOnByTheEnvironmentItNamesWhereAMemberFailureArose) {
  const std::wstring path = TraceFilePath();
  ::DeleteFileW(path.c_str());
  const ScopedVariable file(kTraceFileVariable, path);
  {
    ComPtr<IDispatch> printers = CreateByProgId(L"Vandrel.OrvPrintersCollection");
    ASSERT_TRUE(printers);
    EXPECT_EQ(Call(printers.Get(), L"Item", {I4(0)}).hr, E_INVALIDARG);
  }
  const std::vector<std::string> lines = Lines(path);
  ::DeleteFileW(path.c_str());
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  // Where the status was made, then the member that passed it on, each with file and line.
  EXPECT_NE(LineWith(lines, {"src/spooler/SpoolerCollection.h(", "): Calvix failure 0x80070057 in ", "EntryPosition"}),
            "")
      << all;
  EXPECT_NE(LineWith(lines, {"src/spooler/SpoolerCollection.h(", "): Calvix failure 0x80070057 in ", "get_Item"}), "")
      << all;
}

struct SwitchCase {
  const char* name;
  std::optional<std::wstring> traceVariable;
  std::optional<std::wstring> fileVariable;
  std::optional<DWORD> traceValue;
  std::optional<std::wstring> fileValue;
  bool on;
  std::wstring file;
  DWORD fileType = REG_SZ;
};

// The values are machine-wide for as long as a case runs: another process that fails meanwhile
// traces too, so the files they name lie in a folder that does not exist.
constexpr wchar_t kVariableFile[] = L"C:\\trace.log";
constexpr wchar_t kValueFile[] = L"C:\\no-such-folder\\registry.log";
constexpr wchar_t kExpandableFile[] = L"%CALVIX_TRACE_TEST_FOLDER%\\registry.log";

TEST(FailureTraceSwitchTest, TheEnvironmentDecidesWhenItSaysAnythingAndTheRegistryOtherwise) {
  const SwitchCase cases[] = {
      {"nothing set", {}, {}, {}, {}, false, L""},
      {"variable 1", L"1", {}, {}, {}, true, L""},
      {"variable 0", L"0", {}, {}, {}, false, L""},
      {"variable 0 and a file", L"0", kVariableFile, {}, {}, false, L""},
      {"file variable", {}, kVariableFile, {}, {}, true, kVariableFile},
      {"value 1", {}, {}, 1, {}, true, L""},
      {"value 0", {}, {}, 0, {}, false, L""},
      {"file value", {}, {}, {}, kValueFile, true, kValueFile},
      {"variable 0 over value 1", L"0", {}, 1, {}, false, L""},
      {"file variable over file value", {}, kVariableFile, {}, kValueFile, true, kVariableFile},
      {"expandable file value", {}, {}, {}, kExpandableFile, true, kValueFile, REG_EXPAND_SZ},
      {"plain file value", {}, {}, {}, kExpandableFile, true, kExpandableFile, REG_SZ},
  };
  const ScopedVariable folder(L"CALVIX_TRACE_TEST_FOLDER", L"C:\\no-such-folder");
  for (const SwitchCase& c : cases) {
    const ScopedVariable trace(kTraceVariable, c.traceVariable);
    const ScopedVariable file(kTraceFileVariable, c.fileVariable);
    std::optional<ScopedProductValue> traceValue;
    std::optional<ScopedProductValue> fileValue;
    if (c.traceValue) {
      traceValue.emplace(L"FailureTrace", REG_DWORD, &*c.traceValue, static_cast<DWORD>(sizeof(DWORD)));
      ASSERT_TRUE(traceValue->Set()) << c.name;
    }
    if (c.fileValue) {
      fileValue.emplace(L"FailureTraceFile", c.fileType, c.fileValue->c_str(),
                        static_cast<DWORD>((c.fileValue->size() + 1) * sizeof(wchar_t)));
      ASSERT_TRUE(fileValue->Set()) << c.name;
    }
    const FailureTraceSettings settings = ReadFailureTraceSettings();
    EXPECT_EQ(settings.on, c.on) << c.name;
    EXPECT_EQ(settings.file, c.file) << c.name;
  }
}

}  // namespace
}  // namespace calvix::test
