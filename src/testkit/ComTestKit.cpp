#include "testkit/ComTestKit.h"

#include <algorithm>
#include <vector>

#include "platform/Handles.h"
#include "platform/ProcAddress.h"

namespace calvix::test {

namespace {

std::vector<UnloadQuery>& UnloadQueries() {
  // A local static is built on first use, so a query can be added while another source file's
  // globals are still being initialized.
  static std::vector<UnloadQuery> queries;
  return queries;
}

// The registered DLL as COM loaded it, without loading it here: a module that is not loaded
// holds nothing.
HRESULT RegisteredLibraryCanUnloadNow() {
  const auto path = RegistryDefault(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(CLSID_OrvRegUtil) + "\\InprocServer32");
  // This lookup takes no reference on the module, so the check itself does not keep the library
  // loaded.
  HMODULE module = path ? ::GetModuleHandleA(path->c_str()) : nullptr;
  if (!module) return S_OK;
  using Fn = HRESULT(STDAPICALLTYPE*)();
  return ProcAddress<Fn>(module, "DllCanUnloadNow")();
}

// A module that is still busy after a test may be waiting for a worker thread to end or for
// a message that releases the last reference: allow it a few seconds of pumping.
bool EveryModuleUnloadable() {
  const ULONGLONG deadline = ::GetTickCount64() + 5000;
  for (;;) {
    bool unloadable = RegisteredLibraryCanUnloadNow() == S_OK;
    // Once one module is busy the remaining queries are skipped for this round; the next round
    // starts over with all of them.
    for (UnloadQuery query : UnloadQueries()) unloadable = unloadable && query() == S_OK;
    // Tested before any waiting, so an idle process returns at once; past the five seconds the
    // last answer stands.
    if (unloadable || ::GetTickCount64() > deadline) return unloadable;
    // In a single-threaded apartment, calls from other threads arrive as messages, so sleeping
    // alone could never let a pending release through.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::Sleep(10);
  }
}

}  // namespace

// Queries are never removed, so the function must stay callable until the last test has ended.
void AddUnloadQuery(UnloadQuery query) { UnloadQueries().push_back(query); }

void ComTest::SetUp() {
  ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  ASSERT_TRUE(EveryModuleUnloadable()) << "an earlier test left an object or a lock alive";
}

void ComTest::TearDown() {
  // This runs before CoUninitialize, which unloads the servers and would hide a leak. It is an
  // EXPECT so that a failure doesn't skip that call.
  EXPECT_TRUE(EveryModuleUnloadable()) << "the test left an object or a lock alive (DllCanUnloadNow)";
  ::CoUninitialize();
}

// An unknown ProgID and a failed creation both give a null pointer, which the caller has to test.
ComPtr<IDispatch> CreateByProgId(const wchar_t* progId) {
  CLSID clsid;
  ComPtr<IDispatch> object;
  if (SUCCEEDED(::CLSIDFromProgID(progId, &clsid)))
    ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid());
  return object;
}

DISPID IdOf(IDispatch* object, const wchar_t* name) {
  // Preset so that a failed lookup reads as an unknown name without checking the returned code.
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

CallResult CallId(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args, WORD flags) {
  // Invoke takes its arguments last first: {a, b} is sent as b, a. The copies are shallow and the
  // vector frees no strings, so ownership stays with the caller.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  CallResult result;
  UINT argError = 0;
  result.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.value.Get(), &result.exception,
                             &argError);
  // A member's failure comes back wrapped: unwrap it as a script host does.
  if (result.hr == DISP_E_EXCEPTION && result.exception.scode != 0) result.hr = result.exception.scode;
  return result;
}

CallResult Call(IDispatch* object, const wchar_t* name, std::initializer_list<VARIANT> args, WORD flags) {
  const DISPID id = IdOf(object, name);
  // An unknown name is reported without calling Invoke, so it can be told from a member that ran
  // and failed.
  if (id == DISPID_UNKNOWN) {
    CallResult result;
    result.hr = DISP_E_UNKNOWNNAME;
    return result;
  }
  return CallId(object, id, args, flags);
}

VARIANT I4(LONG value) {
  VARIANT v;
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

VARIANT Str(const Bstr& text) {
  VARIANT v;
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text.Get();
  return v;
}

// The form in which automation callers pass an optional argument that was left out.
VARIANT Missing() {
  VARIANT v;
  V_VT(&v) = VT_ERROR;
  V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
  return v;
}

std::wstring ToText(const VARIANT& value) {
  Variant text;
  // The conversion goes into a separate variant, leaving the caller's value untouched; the number
  // 5 gives "5". What can't be converted gives a marker text, so a comparison fails visibly.
  if (FAILED(::VariantChangeType(text.Get(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) return L"<not text>";
  return std::wstring(V_BSTR(text.Get()), ::SysStringLen(V_BSTR(text.Get())));
}

std::vector<Variant> ArrayElements(const VARIANT& value) {
  std::vector<Variant> elements;
  EXPECT_EQ(V_VT(&value), VT_ARRAY | VT_VARIANT);
  // EXPECT reports but does not return, and reading any other type as an array would follow a
  // wrong pointer.
  if (V_VT(&value) != (VT_ARRAY | VT_VARIANT)) return elements;
  SAFEARRAY* array = V_ARRAY(&value);
  EXPECT_EQ(::SafeArrayGetDim(array), 1u);
  // Should the bound calls fail, these values make the loop run zero times and the check on lower
  // fail. An empty array has bounds 0 and -1 and gives no elements either.
  LONG lower = -1, upper = -2;
  ::SafeArrayGetLBound(array, 1, &lower);
  ::SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG i = lower; i <= upper; ++i) {
    Variant element;
    EXPECT_EQ(::SafeArrayGetElement(array, &i, element.Get()), S_OK);
    elements.push_back(std::move(element));
  }
  return elements;
}

std::vector<std::wstring> ArrayTexts(const VARIANT& value) {
  std::vector<std::wstring> texts;
  for (const Variant& element : ArrayElements(value)) texts.push_back(ToText(*element.Get()));
  return texts;
}

ErrorRecord TakeErrorRecord() {
  ErrorRecord record;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo also clears the thread's record, so a second call finds nothing unless a new
  // error was set.
  if (::GetErrorInfo(0, info.Put()) != S_OK || !info) return record;
  record.present = true;
  Bstr source, description;
  info->GetSource(source.Put());
  info->GetDescription(description.Put());
  info->GetGUID(&record.iid);
  record.source = std::wstring(source.View());
  record.description = std::wstring(description.View());
  return record;
}

std::wstring TextOf(BSTR text) { return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring(); }

std::wstring SystemMessageOf(HRESULT status) {
  wchar_t buffer[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(status), 0, buffer, 512, nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return text;
}

std::optional<std::string> RegistryString(HKEY root, const std::string& path, const char* name) {
  UniqueHkey key;
  if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return std::nullopt;
  char data[1024];
  DWORD size = sizeof data;
  DWORD type = 0;
  if (::RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  // The stored text may or may not end in a NUL, and one is dropped if present: "32.0" stored as 5
  // bytes gives 4 characters. Size is tested first because an empty value has no last byte.
  return std::string(data, size > 0 && data[size - 1] == '\0' ? size - 1 : size);
}

std::optional<std::string> RegistryDefault(HKEY root, const std::string& path) {
  // A null name asks for the key's default value.
  return RegistryString(root, path, nullptr);
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  UniqueHkey key;
  return ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::string GuidText(REFGUID guid) {
  wchar_t wide[40] = {};
  ::StringFromGUID2(guid, wide, 40);
  std::string text;
  // The text form of a GUID is plain ASCII, so narrowing each character loses nothing.
  for (const wchar_t* p = wide; *p; ++p) text += static_cast<char>(*p);
  return text;
}

CalvixLibrary::CalvixLibrary() {
  if (auto path = RegistryDefault(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(CLSID_OrvRegUtil) + "\\InprocServer32")) {
    path_ = *path;
    // This takes a reference that the destructor gives back, keeping the library in the process
    // for the object's lifetime. If the path or the load fails, Loaded() is false and the exports
    // must not be called.
    module_ = ::LoadLibraryA(path_.c_str());
  }
}

CalvixLibrary::~CalvixLibrary() {
  if (module_) ::FreeLibrary(module_);
}

namespace {
template <class Function>
Function Export(HMODULE module, const char* name) {
  return ProcAddress<Function>(module, name);
}
}  // namespace

HRESULT CalvixLibrary::GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  using Fn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  return Export<Fn>(module_, "DllGetClassObject")(clsid, iid, out);
}

HRESULT CalvixLibrary::CanUnloadNow() const {
  using Fn = HRESULT(STDAPICALLTYPE*)();
  return Export<Fn>(module_, "DllCanUnloadNow")();
}

HRESULT CalvixLibrary::Register() const {
  using Fn = HRESULT(STDAPICALLTYPE*)();
  return Export<Fn>(module_, "DllRegisterServer")();
}

HRESULT CalvixLibrary::Unregister() const {
  using Fn = HRESULT(STDAPICALLTYPE*)();
  return Export<Fn>(module_, "DllUnregisterServer")();
}

}  // namespace calvix::test
