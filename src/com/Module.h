#pragma once
// The module object: one per loaded library. It counts what keeps the library loaded and
// owns what must be released when it unloads.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace calvix::com {

class CCalvixModule {
 public:
  CCalvixModule();
  virtual ~CCalvixModule();
  CCalvixModule(const CCalvixModule&) = delete;
  CCalvixModule& operator=(const CCalvixModule&) = delete;

  virtual LONG Lock();
  virtual LONG Unlock();
  virtual LONG GetLockCount();

  HINSTANCE Instance() const { return instance_; }
  void SetInstance(HINSTANCE instance) { instance_ = instance; }
  bool InitializationFailed() const { return !moduleLock_.Initialized(); }

  // Guards the lazy loading of type information.
  CriticalSection& ModuleLock() { return moduleLock_; }
  // Runs at unload, in reverse order of registration. Call with the module lock held.
  void AddCleanup(std::function<void()> cleanup);

 private:
  volatile LONG lockCount_ = 0;
  HINSTANCE instance_ = nullptr;
  CriticalSection moduleLock_;
  std::vector<std::function<void()>> cleanups_;
};

CCalvixModule& Module();

// The full path of the module's own file, as the system names it (a path that the ANSI code
// page cannot hold included). Fails with the system's status when it cannot be read, and
// with 0x8007007A when it fills the whole MAX_PATH buffer, which the type-library calls
// cannot go beyond. In a program that links the server's code directly, the program's file.
HRESULT ModuleFilePath(std::wstring& path);

// Keeps the module loaded for as long as it lives.
class ModuleLockHolder {
 public:
  ModuleLockHolder() { Module().Lock(); }
  ~ModuleLockHolder() { Module().Unlock(); }
  ModuleLockHolder(const ModuleLockHolder&) = delete;
  ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;
};

}  // namespace calvix::com
