#pragma once
// Scratch registry keys and result readers shared by the registry utility tests.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "platform/Bstr.h"
#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {

// HKCU\Software\CalvixTest\<name>, created empty and removed with everything below it.
class ScratchKey {
 public:
  explicit ScratchKey(std::wstring name) : relative_(L"Software\\CalvixTest\\" + std::move(name)) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, relative_.c_str());
    ::RegCreateKeyExW(HKEY_CURRENT_USER, relative_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.Put(),
                      nullptr);
  }
  ~ScratchKey() {
    key_.Reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, relative_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\CalvixTest");  // only succeeds once it is empty
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  bool Valid() const { return key_.Valid(); }
  HKEY Get() const { return key_.Get(); }
  // Below HKCU, without a final backslash.
  const std::wstring& Relative() const { return relative_; }
  // The path as a script names it: "HKCU\Software\CalvixTest\<name>" plus suffix.
  std::wstring Path(const std::wstring& suffix = L"") const { return L"HKCU\\" + relative_ + suffix; }

  LONG Set(const std::wstring& subkey, const std::wstring& name, DWORD type, const void* data, DWORD size) const {
    UniqueHkey target;
    LONG error =
        ::RegCreateKeyExW(key_.Get(), subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, target.Put(), nullptr);
    if (error == ERROR_SUCCESS)
      error = ::RegSetValueExW(target.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    return error;
  }
  LONG SetText(const std::wstring& subkey, const std::wstring& name, DWORD type, const std::wstring& text) const {
    return Set(subkey, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  LONG SetNumber(const std::wstring& subkey, const std::wstring& name, DWORD number) const {
    return Set(subkey, name, REG_DWORD, &number, sizeof number);
  }
  LONG AddKey(const std::wstring& subkey) const {
    UniqueHkey target;
    return ::RegCreateKeyExW(key_.Get(), subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, target.Put(), nullptr);
  }
  bool HasKey(const std::wstring& subkey) const {
    UniqueHkey target;
    return ::RegOpenKeyExW(key_.Get(), subkey.c_str(), 0, KEY_READ, target.Put()) == ERROR_SUCCESS;
  }

  struct Stored {
    LONG error = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };
  // The value as the registry holds it (Unicode for string types).
  Stored Read(const std::wstring& subkey, const std::wstring& name) const {
    Stored stored;
    DWORD size = 0;
    stored.error = ::RegGetValueW(key_.Get(), subkey.empty() ? nullptr : subkey.c_str(), name.c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &stored.type, nullptr, &size);
    if (stored.error != ERROR_SUCCESS) return stored;
    stored.data.resize(size);
    stored.error = ::RegGetValueW(key_.Get(), subkey.empty() ? nullptr : subkey.c_str(), name.c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &stored.type, stored.data.data(), &size);
    stored.data.resize(size);
    return stored;
  }
  std::wstring ReadText(const std::wstring& subkey, const std::wstring& name) const {
    const Stored stored = Read(subkey, name);
    std::wstring text(reinterpret_cast<const wchar_t*>(stored.data.data()), stored.data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

 private:
  std::wstring relative_;
  UniqueHkey key_;
};

// The elements of a variant array result, each converted to text; "<not an array>" otherwise.
inline std::vector<std::wstring> Elements(const VARIANT& value) { return ArrayTexts(value); }

inline std::vector<VARTYPE> ElementTypes(const VARIANT& value) {
  std::vector<VARTYPE> types;
  for (const Variant& element : ArrayElements(value)) types.push_back(element.Type());
  return types;
}

// A registry-utility object by dispatch and by its dual interface (whose writing members
// the gate does not see), and a scratch key of the test's own.
class RegUtilFixture : public ComTest {
 protected:
  explicit RegUtilFixture(const wchar_t* scratchName) : scratch_(scratchName) {}
  void SetUp() override {
    ComTest::SetUp();
    util_ = CreateByProgId(L"Vandrel.OrvRegUtil");
    ASSERT_TRUE(util_);
    ASSERT_HRESULT_SUCCEEDED(util_.As(direct_));
    ASSERT_TRUE(scratch_.Valid());
  }
  void TearDown() override {
    direct_.Reset();
    util_.Reset();
    ComTest::TearDown();
  }

  CallResult Invoke(const wchar_t* member, const std::wstring& path) {
    Bstr text(path);
    return Call(util_.Get(), member, {Str(text)});
  }

  ScratchKey scratch_;
  ComPtr<IDispatch> util_;
  ComPtr<IOrvRegUtil> direct_;
};

}  // namespace calvix::test
