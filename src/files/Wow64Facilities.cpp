#include "files/Wow64Facilities.h"

#include "platform/ProcAddress.h"
#include "platform/SystemLibrary.h"

namespace calvix::files {

namespace {
// Gives a thread its own redirection setting back however the work done with another one ends.
template <class Revert>
class OwnRedirectionBack {
 public:
  OwnRedirectionBack(Revert revert, PVOID own) : revert_(revert), own_(own) {}
  ~OwnRedirectionBack() { revert_(own_); }
  OwnRedirectionBack(const OwnRedirectionBack&) = delete;
  OwnRedirectionBack& operator=(const OwnRedirectionBack&) = delete;

 private:
  Revert revert_;
  PVOID own_;
};
}  // namespace

Wow64Facilities::Wow64Facilities() : kernel32_(LoadSystemLibrary("Kernel32.dll")) {
  const HMODULE module = kernel32_.Get();
  disableRedirection_ = ProcAddress<DisableRedirection>(module, "Wow64DisableWow64FsRedirection");
  enableRedirection_ = ProcAddress<EnableRedirection>(module, "Wow64EnableWow64FsRedirection");
  revertRedirection_ = ProcAddress<RevertRedirection>(module, "Wow64RevertWow64FsRedirection");
  systemWow64Directory_ = ProcAddress<SystemWow64DirectoryQuery>(module, "GetSystemWow64DirectoryA");
  isWow64Process_ = ProcAddress<IsWow64ProcessQuery>(module, "IsWow64Process");
}

void Wow64Facilities::SwitchRedirectionOffForThread() const {
  // A 32-bit system answers FALSE (error 1): there is nothing to switch off, and nothing to report.
  if (enableRedirection_) enableRedirection_(FALSE);
}

bool Wow64Facilities::IsWow64() const {
  BOOL wow64 = FALSE;
  // The order matters: wow64 is read only after the query has filled it, and a failed query
  // answers false.
  return isWow64Process_ && isWow64Process_(::GetCurrentProcess(), &wow64) && wow64;
}

std::optional<PVOID> Wow64Facilities::ThreadRedirection() const {
  // Switching redirection off hands back the setting it had, which the revert puts back.
  PVOID setting = nullptr;
  if (!disableRedirection_ || !revertRedirection_ || !disableRedirection_(&setting)) return std::nullopt;
  if (!revertRedirection_(setting)) return std::nullopt;
  return setting;
}

bool Wow64Facilities::WithRedirection(PVOID redirection, const std::function<void()>& work) const {
  PVOID own = nullptr;
  if (!disableRedirection_ || !revertRedirection_ || !disableRedirection_(&own)) return false;
  const OwnRedirectionBack restore(revertRedirection_, own);
  if (!revertRedirection_(redirection)) return false;
  work();
  return true;
}

// A result of size or more means the buffer was too small and holds no path.
UINT Wow64Facilities::SystemWow64Directory(char* buffer, UINT size) const {
  return systemWow64Directory_ ? systemWow64Directory_(buffer, size) : 0;
}

}  // namespace calvix::files
