#pragma once
// The 32-bit-on-64-bit functions of the kernel library, looked up at run time because older
// systems do not export them. Each address is null when the system lacks the function.
#include <windows.h>

#include <functional>
#include <optional>

#include "platform/Handles.h"

namespace calvix::files {

class Wow64Facilities {
 public:
  Wow64Facilities();

  // Turns file-system redirection off for the calling thread when the switch exists. It is never
  // turned back on: the thread keeps seeing the real system folders from then on.
  void SwitchRedirectionOffForThread() const;
  // True only when the query exists and says this process runs under the 32-bit-on-64-bit subsystem.
  bool IsWow64() const;
  // The calling thread's file-system redirection, as another thread can take it on; nothing when
  // the system cannot tell it (its redirection functions fail or are missing).
  std::optional<PVOID> ThreadRedirection() const;
  // Runs work on the calling thread with the redirection of another thread, then gives the
  // calling thread its own back. False, work not run, when the redirection cannot be taken on.
  bool WithRedirection(PVOID redirection, const std::function<void()>& work) const;
  // Writes the 32-bit system folder as GetSystemWow64DirectoryA does; 0 when the system has none.
  UINT SystemWow64Directory(char* buffer, UINT size) const;

  bool KernelLoaded() const { return kernel32_.Valid(); }
  bool HasRedirectionSwitch() const { return enableRedirection_ != nullptr; }
  bool HasWow64Query() const { return isWow64Process_ != nullptr; }

 private:
  using DisableRedirection = BOOL(WINAPI*)(PVOID*);
  using EnableRedirection = BOOLEAN(WINAPI*)(BOOLEAN);
  using RevertRedirection = BOOL(WINAPI*)(PVOID);
  using SystemWow64DirectoryQuery = UINT(WINAPI*)(LPSTR, UINT);
  using IsWow64ProcessQuery = BOOL(WINAPI*)(HANDLE, PBOOL);

  UniqueLibrary kernel32_;  // released when the owning object goes
  DisableRedirection disableRedirection_ = nullptr;
  EnableRedirection enableRedirection_ = nullptr;
  RevertRedirection revertRedirection_ = nullptr;
  SystemWow64DirectoryQuery systemWow64Directory_ = nullptr;
  IsWow64ProcessQuery isWow64Process_ = nullptr;
};

}  // namespace calvix::files
