// The library's entry points.
#include <windows.h>

#include "com/Module.h"
#include "server/Catalogue.h"
#include "server/Registration.h"

using calvix::com::Module;
using calvix::server::TheCatalogue;

// Each attach builds or reaches the module and the catalogue before anything else. Returning FALSE
// there makes the load fail, so a caller gets no library with an uninitialized lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (Module().InitializationFailed() || !TheCatalogue().Initialized()) return FALSE;
    Module().SetInstance(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!TheCatalogue().Initialized()) return E_UNEXPECTED;
  return TheCatalogue().GetClassObject(clsid, iid, out);
}

// The answer holds for this moment only, since the next request can raise the count again.
STDAPI DllCanUnloadNow() { return Module().GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return calvix::server::RegisterServer(); }

STDAPI DllUnregisterServer() { return calvix::server::UnregisterServer(); }

// regsvr32 /n /i:user Calvix.dll registers for the calling user alone (and /u /n /i:user removes
// that registration); regsvr32 calls only this entry point then.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
  return calvix::server::InstallServer(install != FALSE, commandLine);
}
