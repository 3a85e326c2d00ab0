#pragma once
// Helpers for Windows test programs that use the registered server as a script host does:
// create by ProgID, call by name through IDispatch, read the error record.
#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"

namespace calvix::test {

// Each test runs in a single-threaded apartment of its own, and must find and leave every
// Calvix module in the process unloadable: a test that leaks a reference or a lock fails.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A module whose DllCanUnloadNow the fixture asks before and after every test. The registered
// Calvix.dll is always asked while it is loaded; programs that link the server's code directly
// add their own module (testkit/InProcessServer.cpp does so when linked).
using UnloadQuery = HRESULT (*)();
void AddUnloadQuery(UnloadQuery query);

ComPtr<IDispatch> CreateByProgId(const wchar_t* progId);

struct CallResult {
  HRESULT hr = E_FAIL;
  Variant value;
  ExceptionInfo exception;
};

// Arguments in natural order, as a script writes them.
CallResult Call(IDispatch* object, const wchar_t* name, std::initializer_list<VARIANT> args = {},
                WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET);
CallResult CallId(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args = {},
                  WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET);
DISPID IdOf(IDispatch* object, const wchar_t* name);

// Non-owning variants for argument lists; the strings are owned by the caller's Bstr.
VARIANT I4(LONG value);
VARIANT Str(const Bstr& text);
VARIANT Missing();

std::wstring ToText(const VARIANT& value);

// The elements of a list result, expected to be a 0-based, one-dimensional array of variants
// (a failed expectation is reported and gives no elements).
std::vector<Variant> ArrayElements(const VARIANT& value);
std::vector<std::wstring> ArrayTexts(const VARIANT& value);

// The calling thread's current error record.
struct ErrorRecord {
  std::wstring source;
  std::wstring description;
  GUID iid{};
  bool present = false;
};
ErrorRecord TakeErrorRecord();

// An automation string's text; a null string gives the empty text.
std::wstring TextOf(BSTR text);

// The system's message text for a status as FormatMessage gives it, without its line break.
std::wstring SystemMessageOf(HRESULT status);

// Registry reads for registration tests.
std::optional<std::string> RegistryDefault(HKEY root, const std::string& path);
std::optional<std::string> RegistryString(HKEY root, const std::string& path, const char* name);
bool RegistryKeyExists(HKEY root, const std::string& path);

// The registered Calvix.dll, loaded into this process, with its exports.
class CalvixLibrary {
 public:
  CalvixLibrary();
  ~CalvixLibrary();
  CalvixLibrary(const CalvixLibrary&) = delete;
  CalvixLibrary& operator=(const CalvixLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  const std::string& Path() const { return path_; }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT CanUnloadNow() const;
  HRESULT Register() const;
  HRESULT Unregister() const;

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};

std::string GuidText(REFGUID guid);

// The platform that the type library of this process's build describes, and the name of its
// key below TypeLib\{id}\1.0\0: the 64-bit build's library is for win64, the 32-bit one's for win32.
inline SYSKIND OwnLibraryPlatform() { return sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32; }
inline const char* OwnLibraryPlatformKey() { return sizeof(void*) == 8 ? "win64" : "win32"; }
// The key below HKEY_CLASSES_ROOT whose default value names the file of this build's library.
inline std::string OwnLibraryFileKey() {
  return "TypeLib\\" + GuidText(LIBID_CalvixLib) + "\\1.0\\0\\" + OwnLibraryPlatformKey();
}

}  // namespace calvix::test
