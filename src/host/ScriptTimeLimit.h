#pragma once
// //T:nn: a script that runs longer than its limit is ended, as cscript.exe ends it, with a
// message on the error stream. The engines cannot be stopped from another thread in every
// runtime (Wine's cannot), so a watcher thread ends the process at the limit.
#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace calvix::host {

// The message cscript.exe prints when it ends a script at its time limit.
std::wstring TimeLimitMessage(const std::wstring& scriptPath);

// The exit code of a script ended at its time limit.
inline constexpr int kTimeLimitExitCode = 1;

class ScriptTimeLimit {
 public:
  ScriptTimeLimit() = default;
  ~ScriptTimeLimit();
  ScriptTimeLimit(const ScriptTimeLimit&) = delete;
  ScriptTimeLimit& operator=(const ScriptTimeLimit&) = delete;

  // Starts watching; 0 seconds watches nothing. Fails when the watcher cannot be started.
  HRESULT Start(unsigned seconds, std::wstring scriptPath);

 private:
  static DWORD WINAPI Watch(void* self);
  UniqueHandle finished_;
  UniqueHandle watcher_;
  DWORD milliseconds_ = 0;
  std::wstring scriptPath_;
};

}  // namespace calvix::host
