// The library's entry points.
#include <windows.h>

#include "server/Catalogue.h"
#include "com/Module.h"
#include "server/Registration.h"

using calvix::com::Module;
using calvix::TheCatalogue;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (com::Module().InitializationFailed() || !TheCatalogue().Initialized()) return FALSE;
    com::Module().SetInstance(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!TheCatalogue().Initialized()) return E_UNEXPECTED;
  return TheCatalogue().GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return com::Module().GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return calvix::RegisterServer(); }

STDAPI DllUnregisterServer() { return calvix::UnregisterServer(); }
