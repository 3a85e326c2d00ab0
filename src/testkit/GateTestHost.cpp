#include "testkit/GateTestHost.h"

#include <winspool.h>

#include <cwchar>

#include "platform/AutomationOwners.h"
#include "platform/Handles.h"
#include "testkit/ExpectedClasses.h"

namespace calvix::test {

std::vector<std::wstring> GatedProgIds() {
  return ProgIdsWhere([](const ExpectedClass& entry) { return entry.classObject == ClassObjectKind::Gated; });
}

// Either failure, an unknown ProgID or a refused class object, shows only as an empty pointer. COM
// must already be initialised on the calling thread.
ComPtr<ICalvixObjClassFactory> GatedClassObject(const wchar_t* progId) {
  CLSID clsid;
  ComPtr<ICalvixObjClassFactory> factory;
  if (SUCCEEDED(::CLSIDFromProgID(progId, &clsid)))
    ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_ICalvixObjClassFactory, factory.PutVoid());
  return factory;
}

std::wstring TakePad(ICalvixObjClassFactory* factory) {
  Bstr pad;
  if (FAILED(factory->GetOneTimePad(pad.Put()))) return {};
  return std::wstring(pad.View());
}

// With after = 100, the loop ends once the clock reads 101 or more.
std::wstring TakePadAfter(ICalvixObjClassFactory* factory, std::time_t after) {
  // Waits for the clock to move on; no result depends on how long that takes.
  while (std::time(nullptr) <= after) ::Sleep(50);
  return TakePad(factory);
}

wchar_t RightAnswer(const std::wstring& pad, const Key& key) {
  // An empty pad from a failed TakePad ends here too, before any indexing.
  if (pad.size() != 255) return 0;
  const unsigned selector = pad[key.selectorPosition];
  // With the default key, if position 17 holds 'A' (65), the character at 65 + 64 = 129 is used;
  // an 'x' (0x78) there gives 0x78 ^ 0x5A = 0x22.
  return static_cast<wchar_t>(pad[selector + key.keyOffset] ^ key.answerConstant);
}

// The HRESULT is dropped, so a refusal is seen as an empty pointer.
ComPtr<IDispatch> CreateWithAnswer(ICalvixObjClassFactory* factory, BSTR answer) {
  ComPtr<IDispatch> object;
  factory->CreateInstanceWithKey(nullptr, IID_IDispatch, answer, object.PutVoid());
  return object;
}

Bstr AnswerText(wchar_t first, const wchar_t* tail) {
  std::wstring text(1, first);
  text += tail;
  // The view carries the length, so a first character of 0 does not cut the text short.
  return Bstr(std::wstring_view(text));
}

namespace {

std::wstring TempPath(const wchar_t* name) {
  wchar_t directory[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, directory);
  // GetTempPathW ends the folder with a backslash, so the name can follow directly.
  return std::wstring(directory) + name;
}

// ExtendedMembers spells this key again in its HKCU form; the two must agree, or the snapshot
// looks in the wrong place.
constexpr char kTestKey[] = "Software\\Vandrel\\CalvixGateTest";
constexpr char kPrinter[] = "Calvix Gate Test Printer";
constexpr wchar_t kPrinterW[] = L"Calvix Gate Test Printer";

Arg Text(std::wstring text) { return Arg{Arg::Text, std::move(text), 0}; }
Arg Number(LONG number) { return Arg{Arg::Number, {}, number}; }
Arg NoObject() { return Arg{Arg::NoObject, {}, 0}; }

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool KeyExists(const std::string& path) { return RegistryKeyExists(HKEY_CURRENT_USER, path); }

bool ValueExists(const std::string& path, const char* name) {
  UniqueHkey key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
  // Null buffers ask only whether the value exists, whatever its type or size.
  return ::RegQueryValueExA(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool PrinterExists() {
  HANDLE printer = nullptr;
  if (!::OpenPrinterA(const_cast<char*>(kPrinter), &printer, nullptr)) return false;
  ::ClosePrinter(printer);
  return true;
}

std::string DefaultPrinter() {
  char name[512] = {};
  DWORD size = sizeof name;
  return ::GetDefaultPrinterA(name, &size) ? std::string(name) : std::string("<none>");
}

}  // namespace

std::vector<ExtendedMember> ExtendedMembers() {
  const std::wstring reg = L"HKCU\\Software\\Vandrel\\CalvixGateTest\\";
  return {
      {L"Vandrel.OrvFileUtil", L"WriteTextFile", 10, {Text(TempPath(L"CalvixGateTest.txt")), Text(L"written")}},
      {L"Vandrel.OrvIniFileUtil",
       L"WriteProfileString",
       6,
       {Text(TempPath(L"CalvixGateTest.ini")), Text(L"Section"), Text(L"Key"), Text(L"written")}},
      {L"Vandrel.OrvIniFileUtil", L"WriteIniFromXml", 7, {NoObject()}},
      {L"Vandrel.OrvRegUtil", L"WriteValue", 5, {Text(reg + L"Written"), Number(1)}},
      {L"Vandrel.OrvRegUtil", L"CreateKey", 6, {Text(reg + L"Created\\"), Text(L"created")}},
      {L"Vandrel.OrvRegUtil", L"DeleteRegPath", 7, {Text(reg + L"Kept\\")}},
      {L"Vandrel.OrvSpoolerEnum", L"SetDefaultPrinter", 3, {Text(kPrinterW)}},
      {L"Vandrel.OrvSpoolerEnum", L"RemovePrinter", 5, {Text(kPrinterW)}},
      {L"Vandrel.OrvSpoolerEnum",
       L"AddPrinter",
       6,
       {Text(kPrinterW), Text(L"FILE:"), Text(L"Calvix Gate Test Driver"), Text(L"winprint")}},
      {L"Vandrel.OrvSpoolerEnum", L"ClearPrintQueue", 7, {Text(kPrinterW)}},
  };
}

ExtendedMember ExtendedMemberNamed(const wchar_t* name) {
  for (ExtendedMember& member : ExtendedMembers())
    if (std::wstring_view(member.name) == name) return member;
  ADD_FAILURE() << "no extended member named " << std::string(name, name + std::wcslen(name));
  return {L"", name, DISPID_UNKNOWN, {}};
}

HRESULT InvokeWith(IDispatch* object, DISPID id, WORD flags, const std::vector<Arg>& args, VARIANT* result,
                   EXCEPINFO* exception) {
  // Owns the strings that values merely points to, so it must outlive Invoke, and the VARIANTs are
  // not cleared separately.
  std::vector<Bstr> texts;
  texts.reserve(args.size());
  std::vector<VARIANT> values;
  // DISPPARAMS expects the last argument first: {path, "written"} becomes values[0] = "written",
  // values[1] = path.
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
    VARIANT v;
    ::VariantInit(&v);
    if (arg->kind == Arg::Text) {
      texts.emplace_back(std::wstring_view(arg->text));
      V_VT(&v) = VT_BSTR;
      V_BSTR(&v) = texts.back().Get();
    } else if (arg->kind == Arg::Number) {
      V_VT(&v) = VT_I4;
      V_I4(&v) = arg->number;
    } else {
      V_VT(&v) = VT_DISPATCH;
      V_DISPATCH(&v) = nullptr;
    }
    values.push_back(v);
  }
  DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
  UINT argError = 0;
  HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception, &argError);
  // Surfaces the member's own error; left as DISP_E_EXCEPTION, whose facility is
  // FACILITY_DISPATCH, it would make MemberRan report a call that never arrived.
  if (hr == DISP_E_EXCEPTION && exception && exception->scode != 0) hr = exception->scode;
  return hr;
}

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, const std::vector<Arg>& args) {
  const DISPID id = IdOf(object, name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  Variant result;
  ExceptionInfo exception;
  const HRESULT hr = InvokeWith(object, id, flags, args, result.Get(), &exception);
  return hr;
}

void PrepareSideEffects() {
  // Clearing first leaves Kept as the only registry trace at the start; creating it also creates
  // its parent key.
  CleanSideEffects();
  UniqueHkey kept;
  ::RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Kept").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                    kept.Put(), nullptr);
}

SideEffects ReadSideEffects() {
  SideEffects now;
  now.textFile = FileExists(TempPath(L"CalvixGateTest.txt"));
  now.iniFile = FileExists(TempPath(L"CalvixGateTest.ini"));
  now.registryValue = ValueExists(kTestKey, "Written");
  now.createdKey = KeyExists(std::string(kTestKey) + "\\Created");
  now.keptKey = KeyExists(std::string(kTestKey) + "\\Kept");
  now.printer = PrinterExists();
  now.defaultPrinter = DefaultPrinter();
  return now;
}

// Results are ignored because missing files or keys are normal here. Printers are not touched.
void CleanSideEffects() {
  ::DeleteFileW(TempPath(L"CalvixGateTest.txt").c_str());
  ::DeleteFileW(TempPath(L"CalvixGateTest.ini").c_str());
  ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
}

::testing::AssertionResult MemberRan(HRESULT hr) {
  // E_ACCESSDENIED belongs to the Win32 facility, so the dispatch check below would let it
  // through.
  if (hr == E_ACCESSDENIED) return ::testing::AssertionFailure() << "refused by the gate (E_ACCESSDENIED)";
  if (HRESULT_FACILITY(hr) == FACILITY_DISPATCH)
    return ::testing::AssertionFailure() << "stopped before the member: 0x" << std::hex
                                         << static_cast<unsigned long>(hr);
  // Other failure codes count as well: the question is whether the member was reached, not whether
  // it succeeded.
  return ::testing::AssertionSuccess() << "0x" << std::hex << static_cast<unsigned long>(hr);
}

}  // namespace calvix::test
