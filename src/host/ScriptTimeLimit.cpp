/*
 * Ends the process when a script outlives its limit. Start launches a thread that waits on an
 * event for the allowed time; the destructor sets the event, so a script that finishes first stops
 * the watcher.
 */
#include "host/ScriptTimeLimit.h"

#include "host/ConsoleOutput.h"
#include "platform/Status.h"

namespace calvix::host {

std::wstring TimeLimitMessage(const std::wstring& scriptPath) {
  return L"Script execution time was exceeded on script \"" + scriptPath + L"\".\nScript execution was terminated.";
}

ScriptTimeLimit::~ScriptTimeLimit() {
  // With a limit of 0, or after a failed start, there is no thread to wait for. Otherwise the wait
  // is needed because Watch reads this object's members.
  if (!watcher_) return;
  ::SetEvent(finished_.Get());
  ::WaitForSingleObject(watcher_.Get(), INFINITE);
}

HRESULT ScriptTimeLimit::Start(unsigned seconds, std::wstring scriptPath) {
  if (seconds == 0) return S_OK;
  milliseconds_ = static_cast<DWORD>(seconds) * 1000;
  scriptPath_ = std::move(scriptPath);
  finished_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!finished_) return StatusFromLastError();
  // The thread starts last, since Watch reads the event, the time and the path at once.
  watcher_.Reset(
      ::CreateThread(nullptr, 64 * 1024, &ScriptTimeLimit::Watch, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!watcher_) return StatusFromLastError();
  return S_OK;
}

DWORD WINAPI ScriptTimeLimit::Watch(void* self) {
  auto* limit = static_cast<ScriptTimeLimit*>(self);
  if (::WaitForSingleObject(limit->finished_.Get(), limit->milliseconds_) != WAIT_TIMEOUT) return 0;
  ConsoleStream(STD_ERROR_HANDLE).WriteLine(TimeLimitMessage(limit->scriptPath_));
  ::ExitProcess(kTimeLimitExitCode);
}

}  // namespace calvix::host
