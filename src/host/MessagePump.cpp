/*
 * Alternates between emptying the thread's message queue and sleeping until new input, a signalled
 * handle or the deadline. The waiting functions share Pump; PumpPendingMessages makes a single
 * pass without sleeping. WM_QUIT ends a wait early.
 */
#include "host/MessagePump.h"

namespace calvix::host {

namespace {

// False once WM_QUIT was seen; it is posted again for whoever waits further out.
bool DispatchQueued() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return true;
}

bool Pump(HANDLE handle, DWORD milliseconds) {
  const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
  const DWORD handleCount = handle ? 1 : 0;
  for (;;) {
    if (!DispatchQueued()) return false;
    // Tested before the deadline, so a wait of 0 milliseconds still reports a handle that is
    // already signalled.
    if (handle && ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) return true;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return false;
    // MWMO_INPUTAVAILABLE also wakes for input that was seen earlier but is still queued.
    const DWORD wait = ::MsgWaitForMultipleObjectsEx(
        handleCount, handle ? &handle : nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (wait == WAIT_FAILED) return false;
  }
}

}  // namespace

void PumpMessagesFor(DWORD milliseconds) { Pump(nullptr, milliseconds); }

bool PumpMessagesUntil(HANDLE handle, DWORD milliseconds) { return Pump(handle, milliseconds); }

void PumpPendingMessages() { DispatchQueued(); }

}  // namespace calvix::host
