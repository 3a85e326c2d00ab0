/*
 * Keeps the lock count and the cleanup list in one shared object, whose destructor runs the
 * cleanups, and reads the file path through its instance handle.
 */
#include "com/Module.h"

#include "platform/Status.h"

namespace calvix::com {

CCalvixModule::CCalvixModule() = default;

CCalvixModule::~CCalvixModule() {
  for (auto it = cleanups_.rbegin(); it != cleanups_.rend(); ++it) (*it)();
}

LONG CCalvixModule::Lock() { return ::InterlockedIncrement(&lockCount_); }
LONG CCalvixModule::Unlock() { return ::InterlockedDecrement(&lockCount_); }
LONG CCalvixModule::GetLockCount() { return lockCount_; }

CCalvixModule& Module() {
  // Built on the first call, so static initialisers elsewhere can already use it.
  static CCalvixModule module;
  return module;
}

void CCalvixModule::AddCleanup(std::function<void()> cleanup) { cleanups_.push_back(std::move(cleanup)); }

HRESULT ModuleFilePath(std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(Module().Instance(), buffer, MAX_PATH);
  if (length == 0) return StatusFromLastError();
  // A truncated path returns the buffer size, 260, so 259 characters is the longest accepted.
  if (length >= MAX_PATH) return StatusFromWin32(ERROR_INSUFFICIENT_BUFFER);
  path.assign(buffer, length);
  return S_OK;
}

}  // namespace calvix::com
