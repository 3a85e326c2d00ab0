// UnlockHost: a trusted native host of Calvix.dll.
//
//   UnlockHost [RegPath [Value]]
//
// Unlocks the extended members for this process through a gated class object and then calls
// one, OrvRegUtil.WriteValue, through IDispatch as a script host would. Without arguments it
// writes "unlocked" to HKCU\Software\Vandrel\Calvix\UnlockHost\LastRun. Exit code 0 when the
// call was refused before the unlock and let through after it (the member's own status is
// printed), 1 otherwise, 2 when Calvix is not registered.
//
// What a host needs: the class object (not an instance), ICalvixObjClassFactory from
// include/calvix/CalvixObjClassFactory.h, and the key configured on the machine. See docs/host-guide.md.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "calvix/CalvixObjClassFactory.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Handles.h"

using calvix::Bstr;
using calvix::ComPtr;
using calvix::UniqueHkey;

namespace {

struct Key {
  DWORD selectorPosition = 17;
  DWORD keyOffset = 64;
  DWORD answerConstant = 0x5A;
};

// A value that is missing, not a REG_DWORD or out of range keeps its default, as in the server.
void ReadValue(HKEY key, const char* name, DWORD max, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof data && data <= max)
    *value = data;
}

Key ConfiguredKey() {
  Key key;
  const char* path = "SOFTWARE\\Vandrel\\Calvix\\Gate";
  UniqueHkey setting;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, setting.Put()) != ERROR_SUCCESS &&
      ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, setting.Put()) != ERROR_SUCCESS)
    return key;
  ReadValue(setting.Get(), "SelectorPosition", 254, &key.selectorPosition);
  ReadValue(setting.Get(), "KeyOffset", 127, &key.keyOffset);
  ReadValue(setting.Get(), "AnswerConstant", 0x7F, &key.answerConstant);
  return key;
}

// answer = pad[pad[SelectorPosition] + KeyOffset] XOR AnswerConstant, as the first character.
// Byte 0 is answered with the empty string.
Bstr AnswerFor(const Bstr& pad, const Key& key) {
  const std::wstring_view text = pad.View();
  if (text.size() != 255) return Bstr();
  const unsigned selector = text[key.selectorPosition];
  const wchar_t answer = static_cast<wchar_t>(text[selector + key.keyOffset] ^ key.answerConstant);
  return Bstr(std::wstring_view(&answer, answer == 0 ? 0 : 1));
}

HRESULT CallWriteValue(IDispatch* registry, const wchar_t* path, const wchar_t* value) {
  LPOLESTR name = const_cast<LPOLESTR>(L"WriteValue");
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = registry->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  Bstr pathText(path), valueText(value);
  VARIANT args[2];  // last argument first
  V_VT(&args[0]) = VT_BSTR;
  V_BSTR(&args[0]) = valueText.Get();
  V_VT(&args[1]) = VT_BSTR;
  V_BSTR(&args[1]) = pathText.Get();
  DISPPARAMS params{args, nullptr, 2, 0};
  calvix::ExceptionInfo exception;
  UINT argError = 0;
  hr = registry->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, &exception, &argError);
  if (hr == DISP_E_EXCEPTION && exception.scode != 0) hr = exception.scode;
  return hr;
}

bool PassedTheGate(HRESULT hr) { return hr != E_ACCESSDENIED && HRESULT_FACILITY(hr) != FACILITY_DISPATCH; }

int Run(const wchar_t* path, const wchar_t* value) {
  CLSID clsid;
  if (FAILED(::CLSIDFromProgID(L"Vandrel.OrvRegUtil", &clsid))) {
    std::printf("Calvix is not registered\n");
    return 2;
  }

  // Before the unlock: an object created the ordinary way refuses the member.
  ComPtr<IDispatch> locked;
  HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, locked.PutVoid());
  if (FAILED(hr)) {
    std::printf("cannot create Vandrel.OrvRegUtil: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 2;
  }
  const HRESULT before = CallWriteValue(locked.Get(), path, value);
  std::printf("before the unlock: WriteValue 0x%08lX\n", static_cast<unsigned long>(before));

  // The unlock: pad, answer, an instance created with the answer.
  ComPtr<ICalvixObjClassFactory> factory;
  hr = ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_ICalvixObjClassFactory, factory.PutVoid());
  if (FAILED(hr)) {
    std::printf("no ICalvixObjClassFactory: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  Bstr pad;
  hr = factory->GetOneTimePad(pad.Put());
  if (FAILED(hr)) {
    std::printf("GetOneTimePad: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  Bstr answer = AnswerFor(pad, ConfiguredKey());
  ComPtr<IDispatch> registry;
  hr = factory->CreateInstanceWithKey(nullptr, IID_IDispatch, answer.Get(), registry.PutVoid());
  if (FAILED(hr)) {
    std::printf("CreateInstanceWithKey: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }

  // After: the member runs and answers with its own status.
  const HRESULT after = CallWriteValue(registry.Get(), path, value);
  std::printf("after the unlock: WriteValue 0x%08lX\n", static_cast<unsigned long>(after));
  return before == E_ACCESSDENIED && PassedTheGate(after) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* path = argc > 1 ? argv[1] : L"HKCU\\Software\\Vandrel\\Calvix\\UnlockHost\\LastRun";
  const wchar_t* value = argc > 2 ? argv[2] : L"unlocked";
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  const int status = Run(path, value);
  ::CoUninitialize();
  return status;
}
