#pragma once
// The script's time limit (//T:nn, WScript.Timeout): a script that runs longer than its limit,
// counted from its start, is ended as cscript.exe ends it, with a message on the error stream.
// The engines cannot be stopped from another thread in every runtime (Wine's cannot), so a
// watcher thread ends the process at the limit.
#include <windows.h>

#include <atomic>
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

  // The script starts now; 0 seconds is no limit. Fails when the watcher cannot be started.
  HRESULT Start(unsigned seconds, std::wstring scriptPath);
  // A new limit, still counted from the start (0: none from now on); one already passed ends
  // the script at once.
  HRESULT Change(unsigned seconds);
  unsigned Seconds() const { return seconds_.load(); }

 private:
  HRESULT StartWatcher();
  static DWORD WINAPI Watch(void* self);
  // Milliseconds until the limit, INFINITE for none, 0 when it has passed.
  DWORD Remaining() const;
  UniqueHandle finished_;
  UniqueHandle changed_;
  UniqueHandle watcher_;
  std::atomic<unsigned> seconds_{0};
  ULONGLONG startTick_ = 0;
  std::wstring scriptPath_;
};

}  // namespace calvix::host
