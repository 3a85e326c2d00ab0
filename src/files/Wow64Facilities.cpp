#include "files/Wow64Facilities.h"

namespace calvix {

namespace {
// GetProcAddress hands out a generic function pointer; going through void(*)() tells the
// compiler the cast to the real signature is intended.
template <class Function>
Function Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}
}  // namespace

Wow64Facilities::Wow64Facilities() : kernel32_(::LoadLibraryA("Kernel32.dll")) {
  const HMODULE module = kernel32_.Get();
  disableRedirection_ = Lookup<DisableRedirection>(module, "Wow64DisableWow64FsRedirection");
  enableRedirection_ = Lookup<EnableRedirection>(module, "Wow64EnableWow64FsRedirection");
  revertRedirection_ = Lookup<RevertRedirection>(module, "Wow64RevertWow64FsRedirection");
  systemWow64Directory_ = Lookup<SystemWow64DirectoryQuery>(module, "GetSystemWow64DirectoryA");
  isWow64Process_ = Lookup<IsWow64ProcessQuery>(module, "IsWow64Process");
}

void Wow64Facilities::SwitchRedirectionOffForThread() const {
  // A 32-bit system answers FALSE (error 1): there is nothing to switch off, and nothing to report.
  if (enableRedirection_) enableRedirection_(FALSE);
}

bool Wow64Facilities::IsWow64() const {
  BOOL wow64 = FALSE;
  return isWow64Process_ && isWow64Process_(::GetCurrentProcess(), &wow64) && wow64;
}

UINT Wow64Facilities::SystemWow64Directory(char* buffer, UINT size) const {
  return systemWow64Directory_ ? systemWow64Directory_(buffer, size) : 0;
}

}  // namespace calvix
