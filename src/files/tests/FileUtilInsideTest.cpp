// Inside the file utility object: the signer result over a signature source the test controls,
// and the run-time lookup of the 32-bit-on-64-bit functions.
#include <cstring>
#include <string>
#include <vector>

#include "files/CodeSignature.h"
#include "files/FileLimits.h"
#include "files/Wow64Facilities.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
using namespace calvix::files;
namespace {

// Stands in for the system's signature lookup: it answers with the status and issuer a test sets,
// and notes the path it was asked for.
class RecordedSignatures final : public CodeSignatureSource {
 public:
  HRESULT status = S_OK;
  std::wstring issuer;
  std::wstring askedFor;
  HRESULT SignerIssuer(BSTR path, std::wstring& out) override {
    // Taken by the BSTR's own length, so a path holding a zero character would be recorded whole.
    askedFor.assign(path, ::SysStringLen(path));
    // As the output is left alone on failure, a test can see that no text is made from it.
    if (SUCCEEDED(status)) out = issuer;
    return status;
  }
};

// Only kNoCodeSignature turns into a successful text; the other failures keep their status and
// give no text.
TEST(SignerText, TellsUnsignedFilesAndPassesOtherFailuresThrough) {
  const Bstr path(L"C:\\x\\signed.dll");
  const struct {
    HRESULT status;
    const wchar_t* issuer;
    HRESULT result;
    const wchar_t* text;
  } cases[] = {
      {kNoCodeSignature, L"", S_OK, L"File Not Signed"},
      {S_OK, L"CN=Vandrel Code Signing CA, O=Vandrel, C=US", S_OK, L"CN=Vandrel Code Signing CA, O=Vandrel, C=US"},
      {static_cast<HRESULT>(0x800B0109), L"", static_cast<HRESULT>(0x800B0109), nullptr},  // untrusted root
      {E_POINTER, L"", E_POINTER, nullptr},  // no signature facility at all
  };
  for (const auto& c : cases) {
    RecordedSignatures source;
    source.status = c.status;
    source.issuer = c.issuer;
    BSTR text = nullptr;
    EXPECT_EQ(SignerText(source, path.Get(), &text), c.result) << std::hex << c.status;
    // Attach takes over the returned string, so it is freed even when an expectation below fails.
    Bstr owned = Bstr::Attach(text);
    EXPECT_EQ(source.askedFor, L"C:\\x\\signed.dll");
    if (c.text) {
      EXPECT_EQ(owned.View(), c.text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
  }
}

TEST(SignerText, GivesTheIssuerAsTheThreadsCodePageHoldsIt) {
  RecordedSignatures source;
  // Two characters outside the code page this test expects, each of which becomes one question
  // mark.
  source.issuer = L"CN=\x4E00\x4E01 Root";
  const Bstr path(L"x.dll");
  BSTR text = nullptr;
  ASSERT_EQ(SignerText(source, path.Get(), &text), S_OK);
  Bstr owned = Bstr::Attach(text);
  EXPECT_EQ(owned.View(), L"CN=?? Root");
  // The source would succeed here, so E_POINTER comes from the null result location alone.
  EXPECT_EQ(SignerText(source, path.Get(), nullptr), E_POINTER);
}

TEST(SignerText, RefusesAPathTheSignatureFunctionsWouldReadAsAnotherBeforeAskingForIt) {
  using namespace std::string_literals;
  // The limit is tested from both sides: this length is accepted, and one character more is
  // refused.
  const std::wstring longest(kSignerPathMaxChars, L'x');
  const struct {
    // Held as a std::wstring with its length, because a plain literal would end at the first zero
    // and lose what the case tests.
    std::wstring path;
    HRESULT result;
  } cases[] = {
      {L"C:\\x\\signed.dll\0.txt"s, E_INVALIDARG},          {L"\0"s, E_INVALIDARG}, {longest + L"x", E_INVALIDARG},
      {std::wstring(65536, L'x') + L"a.dll", E_INVALIDARG}, {longest, S_OK},
  };
  // The fourth path has 65,541 characters, which a 16-bit length would count as 5, so a check made
  // after such a cut would let it pass.
  for (const auto& c : cases) {
    RecordedSignatures source;
    // A marker no case uses as its path: if it is still there afterwards, the source was never
    // called.
    source.askedFor = L"(not asked)";
    const Bstr path(c.path);
    BSTR text = nullptr;
    EXPECT_EQ(SignerText(source, path.Get(), &text), c.result) << c.path.size();
    Bstr owned = Bstr::Attach(text);
    EXPECT_EQ(source.askedFor, SUCCEEDED(c.result) ? c.path : L"(not asked)") << c.path.size();
  }
}

// ---- Where the signed-code component may come from ---------------------------------------

constexpr wchar_t kSignedCodeKey[] = L"Software\\Classes\\CLSID\\{8C3E4934-9FA4-4693-9253-A29A05F99186}";
bool machineRegisters = false;
bool userRegisters = false;
std::vector<DWORD> creations;  // the execution context of each creation asked for

bool FakeKeyExists(HKEY root, const wchar_t* subkey) {
  if (root == HKEY_LOCAL_MACHINE)
    return machineRegisters && subkey == std::wstring(kSignedCodeKey) + L"\\InprocServer32";
  return root == HKEY_CURRENT_USER && userRegisters && subkey == std::wstring(kSignedCodeKey);
}

HRESULT WINAPI FakeCreate(REFCLSID, LPUNKNOWN, DWORD context, REFIID, LPVOID* object) {
  creations.push_back(context);
  *object = nullptr;
  return REGDB_E_CLASSNOTREG;  // the platform's functions stand in then
}

class SubstitutedSignedCode {
 public:
  SubstitutedSignedCode() {
    const SignedCodeCalls calls{&FakeKeyExists, &FakeCreate};
    SubstituteSignedCodeCalls(&calls);
  }
  ~SubstitutedSignedCode() { SubstituteSignedCodeCalls(nullptr); }
  SubstitutedSignedCode(const SubstitutedSignedCode&) = delete;
  SubstitutedSignedCode& operator=(const SubstitutedSignedCode&) = delete;
};

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

TEST(SignedCodeComponent, IsCreatedInProcessAndOnlyFromTheMachinesRegistration) {
  const SubstitutedSignedCode substitute;
  const struct {
    bool machine, user;
    std::vector<DWORD> creations;
  } cases[] = {
      {true, false, {CLSCTX_INPROC_SERVER}},
      {false, false, {}},
      {true, true, {}},  // COM would take the user's entry
      {false, true, {}},
  };
  const Bstr unsignedFile(ThisProgram());
  for (const auto& c : cases) {
    machineRegisters = c.machine;
    userRegisters = c.user;
    creations.clear();
    std::wstring issuer;
    EXPECT_EQ(DefaultCodeSignatureSource().SignerIssuer(unsignedFile.Get(), issuer), kNoCodeSignature)
        << "the platform's functions answer: " << c.machine << c.user;
    EXPECT_EQ(creations, c.creations) << "machine " << c.machine << ", user " << c.user;
  }
}

TEST(Wow64Facilities, FindsTheKernelFunctionsAtRunTime) {
  const Wow64Facilities facilities;
  EXPECT_TRUE(facilities.KernelLoaded());
  // Windows 7 and later, and Wine, export all of them, in the 64-bit system library too.
  EXPECT_TRUE(facilities.HasRedirectionSwitch());
  EXPECT_TRUE(facilities.HasWow64Query());
  BOOL wow64 = TRUE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  EXPECT_EQ(facilities.IsWow64(), wow64 != FALSE);
  facilities.SwitchRedirectionOffForThread();  // harmless where there is nothing to switch off
  // A 64-bit process, or a 32-bit one under WOW64, runs on a 64-bit system, which has a folder of
  // 32-bit system files; a 32-bit system (or prefix) has none.
  const bool sixtyFourBitProcess = sizeof(void*) == 8;
  if (sixtyFourBitProcess) {
    EXPECT_FALSE(wow64);
  }
  char buffer[MAX_PATH] = {};
  const UINT length = facilities.SystemWow64Directory(buffer, MAX_PATH);
  if (!sixtyFourBitProcess && !wow64) {
    EXPECT_EQ(length, 0u);
  } else {
    char windows[MAX_PATH] = {};
    ASSERT_GT(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    EXPECT_EQ(length, std::strlen(buffer));
    EXPECT_STRCASEEQ(buffer, (std::string(windows) + "\\syswow64").c_str());
  }
}

// Without the 32-bit-on-64-bit subsystem (a 64-bit process, or a 32-bit system) there is no
// redirection: the switch refuses with "incorrect function", the thread's setting cannot be taken
// on, and nothing has to be: every thread sees the native folders.
TEST(Wow64Facilities, WithoutTheSubsystemThereIsNoRedirectionToSwitch) {
  const Wow64Facilities facilities;
  if (facilities.IsWow64()) GTEST_SKIP() << "a 32-bit process on a 64-bit system has a redirection to switch";
  const auto enable = reinterpret_cast<BOOLEAN(WINAPI*)(BOOLEAN)>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "Wow64EnableWow64FsRedirection")));
  ASSERT_NE(enable, nullptr);
  ::SetLastError(0);
  EXPECT_FALSE(enable(FALSE));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(facilities.ThreadRedirection().has_value());
  bool ran = false;
  EXPECT_FALSE(facilities.WithRedirection(nullptr, [&ran] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace calvix::test
