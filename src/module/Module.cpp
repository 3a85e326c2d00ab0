/*
 * Keeps the module's lock count and the callbacks its destructor runs.
 */
#include "module/Module.h"

namespace calvix {

CCalvixModule::CCalvixModule() = default;

CCalvixModule::~CCalvixModule() {
  // Last added runs first, so a cleanup can still use what earlier ones rely on.
  for (auto it = cleanups_.rbegin(); it != cleanups_.rend(); ++it) (*it)();
}

LONG CCalvixModule::Lock() { return ::InterlockedIncrement(&lockCount_); }
LONG CCalvixModule::Unlock() { return ::InterlockedDecrement(&lockCount_); }
LONG CCalvixModule::GetLockCount() { return lockCount_; }

void CCalvixModule::AddCleanup(std::function<void()> cleanup) { cleanups_.push_back(std::move(cleanup)); }

}  // namespace calvix
