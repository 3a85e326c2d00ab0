/*
 * Ends the process when a script outlives its limit. Start and Change set the limit on the
 * script's thread; a watcher thread, created at the first nonzero limit, sleeps until the deadline
 * or until an event wakes it. The destructor stops that thread.
 */
#include "host/ScriptTimeLimit.h"

#include "host/ConsoleOutput.h"
#include "platform/Status.h"

namespace calvix::host {

std::wstring TimeLimitMessage(const std::wstring& scriptPath) {
  return L"Script execution time was exceeded on script \"" + scriptPath + L"\".\nScript execution was terminated.";
}

ScriptTimeLimit::~ScriptTimeLimit() {
  // The watcher works on this object's members, so it must have returned before they are
  // destroyed.
  if (!watcher_) return;
  ::SetEvent(finished_.Get());
  ::WaitForSingleObject(watcher_.Get(), INFINITE);
}

HRESULT ScriptTimeLimit::Start(unsigned seconds, std::wstring scriptPath) {
  // The start time and path are set before Change can create the watcher, which reads them without
  // a lock; only seconds_ is atomic, as it changes later.
  startTick_ = ::GetTickCount64();
  scriptPath_ = std::move(scriptPath);
  return Change(seconds);
}

HRESULT ScriptTimeLimit::Change(unsigned seconds) {
  // Stored before the event is set, so the woken watcher sees the new limit.
  seconds_.store(seconds);
  if (watcher_) return ::SetEvent(changed_.Get()) ? S_OK : StatusFromLastError();
  return seconds == 0 ? S_OK : StartWatcher();
}

HRESULT ScriptTimeLimit::StartWatcher() {
  finished_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  changed_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!finished_ || !changed_) return StatusFromLastError();
  watcher_.Reset(
      ::CreateThread(nullptr, 64 * 1024, &ScriptTimeLimit::Watch, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!watcher_) return StatusFromLastError();
  return S_OK;
}

DWORD ScriptTimeLimit::Remaining() const {
  const unsigned seconds = seconds_.load();
  if (seconds == 0) return INFINITE;
  // Counted in 64 bits: 5,000,000 seconds are 5,000,000,000 ms, more than a DWORD holds.
  const ULONGLONG deadline = startTick_ + seconds * 1000ull;
  const ULONGLONG now = ::GetTickCount64();
  if (now >= deadline) return 0;
  // A wait shorter than INFINITE; a longer limit is waited for in several turns.
  const ULONGLONG left = deadline - now;
  return left < INFINITE ? static_cast<DWORD>(left) : INFINITE - 1;
}

DWORD WINAPI ScriptTimeLimit::Watch(void* self) {
  auto* limit = static_cast<ScriptTimeLimit*>(self);
  const HANDLE events[] = {limit->finished_.Get(), limit->changed_.Get()};
  for (;;) {
    const DWORD remaining = limit->Remaining();
    if (remaining == 0) break;
    // A timeout or a change just goes round again and recomputes the wait. If both events are set,
    // finished_ wins, having the lower index.
    const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, remaining);
    if (woken == WAIT_OBJECT_0) return 0;
    if (woken == WAIT_FAILED) {
      // Cannot happen with two live events; say so rather than let the limit lapse unseen.
      ConsoleStream(STD_ERROR_HANDLE).WriteLine(L"calvixhost: the script's time limit cannot be watched");
      return 1;
    }
  }
  try {
    ConsoleStream(STD_ERROR_HANDLE).WriteLine(TimeLimitMessage(limit->scriptPath_));
  } catch (...) {
    // Out of memory for the message: the script still ends, with the same exit code.
  }
  ::ExitProcess(kTimeLimitExitCode);
}

}  // namespace calvix::host
