#pragma once
// A fixture key under HKEY_LOCAL_MACHINE in one registry view, for tests of a 32-bit process on a
// 64-bit system, where parts of HKLM\Software are kept twice: the 64-bit view (KEY_WOW64_64KEY)
// and the 32-bit programs' own (KEY_WOW64_32KEY, Wow6432Node).
#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace calvix::test {

// The key at path in the given view, removed with everything below it when the fixture is made
// and again when it goes.
class ViewKey {
 public:
  ViewKey(std::wstring path, REGSAM view) : path_(std::move(path)), view_(view) { Remove(); }
  ~ViewKey() { Remove(); }
  ViewKey(const ViewKey&) = delete;
  ViewKey& operator=(const ViewKey&) = delete;

  LONG SetText(const std::wstring& subkey, const std::wstring& name, const std::wstring& text) const {
    return Set(subkey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  LONG SetNumber(const std::wstring& subkey, const std::wstring& name, DWORD number) const {
    return Set(subkey, name, REG_DWORD, &number, sizeof number);
  }
  LONG AddKey(const std::wstring& subkey) const {
    UniqueHkey key;
    return Create(subkey, key);
  }
  bool HasKey(const std::wstring& subkey) const {
    UniqueHkey key;
    return Open(subkey, KEY_READ, key) == ERROR_SUCCESS;
  }
  // A string value as stored, or "<missing>".
  std::wstring Text(const std::wstring& subkey, const std::wstring& name) const {
    UniqueHkey key;
    wchar_t text[256] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    if (Open(subkey, KEY_READ, key) != ERROR_SUCCESS ||
        ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS)
      return L"<missing>";
    return text;
  }
  void Remove() const {
    const size_t split = path_.find_last_of(L'\\');
    UniqueHkey parent;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.substr(0, split).c_str(), 0, KEY_ALL_ACCESS | view_, parent.Put()) ==
        ERROR_SUCCESS)
      ::RegDeleteTreeW(parent.Get(), path_.substr(split + 1).c_str());
  }

 private:
  std::wstring Full(const std::wstring& subkey) const { return subkey.empty() ? path_ : path_ + L"\\" + subkey; }
  LONG Open(const std::wstring& subkey, REGSAM access, UniqueHkey& key) const {
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Full(subkey).c_str(), 0, access | view_, key.Put());
  }
  LONG Create(const std::wstring& subkey, UniqueHkey& key) const {
    return ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Full(subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr,
                             key.Put(), nullptr);
  }
  LONG Set(const std::wstring& subkey, const std::wstring& name, DWORD type, const void* data, DWORD size) const {
    UniqueHkey key;
    LONG error = Create(subkey, key);
    if (error == ERROR_SUCCESS)
      error = ::RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    return error;
  }

  std::wstring path_;
  REGSAM view_;
};

}  // namespace calvix::test
