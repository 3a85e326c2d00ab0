#pragma once
// Waiting in a single-threaded apartment: calls from other apartments (events among them)
// arrive as window messages, so every wait of the host dispatches them.
#include <windows.h>

namespace calvix::host {

// Dispatches messages until milliseconds have passed.
void PumpMessagesFor(DWORD milliseconds);
// Dispatches messages until handle is signalled (true) or milliseconds have passed (false).
bool PumpMessagesUntil(HANDLE handle, DWORD milliseconds);
// Dispatches what is already queued and returns.
void PumpPendingMessages();

}  // namespace calvix::host
