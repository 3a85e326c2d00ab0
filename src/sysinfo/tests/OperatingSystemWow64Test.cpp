// The operating-system object on a 64-bit system, where HKLM\Software is kept twice: the product
// name is read from the 64-bit view first (where the system keeps its own), the browser version
// from the 32-bit view, the 32-bit process's own, which a 64-bit process reads too so that both
// give the same answers. The system's values are changed for the test in each view, so that the
// two views differ, and put back afterwards.
#include <optional>
#include <string>

#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

// One string value of a key under HKLM in one view, replaced for the test and restored after it.
class ValueOverride {
 public:
  ValueOverride(const char* keyPath, const char* name, REGSAM view, const std::string& text) : name_(name) {
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | KEY_SET_VALUE | view, key_.Put()) != ERROR_SUCCESS)
      return;
    char saved[512] = {};
    DWORD size = sizeof saved - 1;
    DWORD type = 0;
    if (::RegQueryValueExA(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      saved_ = std::string(saved);
    set_ = Write(text) == ERROR_SUCCESS;
  }
  ~ValueOverride() {
    if (!set_) return;
    if (saved_)
      Write(*saved_);
    else
      ::RegDeleteValueA(key_.Get(), name_);
  }
  ValueOverride(const ValueOverride&) = delete;
  ValueOverride& operator=(const ValueOverride&) = delete;

  bool Set() const { return set_; }

 private:
  LONG Write(const std::string& text) {
    return ::RegSetValueExA(key_.Get(), name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
  }

  const char* name_;
  UniqueHkey key_;
  std::optional<std::string> saved_;
  bool set_ = false;
};

std::optional<std::string> ReadIn(const char* keyPath, const char* name, REGSAM view) {
  UniqueHkey key;
  char text[512] = {};
  DWORD size = sizeof text - 1;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | view, key.Put()) != ERROR_SUCCESS ||
      ::RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::string(text);
}

constexpr const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kIeKey = "Software\\Microsoft\\Internet Explorer";

class OperatingSystemWow64Test : public ComTest {};

TEST_F(OperatingSystemWow64Test, ProductNameFromTheSixtyFourBitViewBrowserVersionFromThe32BitOne) {
  ValueOverride name64(kNtKey, "ProductName", KEY_WOW64_64KEY, "Calvix 64-bit view");
  ValueOverride name32(kNtKey, "ProductName", KEY_WOW64_32KEY, "Calvix 32-bit view");
  ValueOverride ie64(kIeKey, "Version", KEY_WOW64_64KEY, "64.0");
  ValueOverride ie32(kIeKey, "Version", KEY_WOW64_32KEY, "32.0");
  ASSERT_TRUE(name64.Set() && name32.Set() && ie64.Set() && ie32.Set());
  // The two views hold two keys here.
  ASSERT_EQ(ReadIn(kNtKey, "ProductName", KEY_WOW64_32KEY), "Calvix 32-bit view");
  ASSERT_EQ(ReadIn(kIeKey, "Version", KEY_WOW64_32KEY), "32.0");

  ComPtr<IDispatch> os = CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ASSERT_TRUE(os);
  CallResult name = Call(os.Get(), L"Name");
  ASSERT_HRESULT_SUCCEEDED(name.hr);
  EXPECT_EQ(ToText(*name.value.Get()), L"Calvix 64-bit view");
  CallResult ie = Call(os.Get(), L"IEVersion");
  ASSERT_HRESULT_SUCCEEDED(ie.hr);
  EXPECT_EQ(ToText(*ie.value.Get()), L"32.0");
}

}  // namespace
}  // namespace calvix::test
