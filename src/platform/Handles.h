#pragma once
// Owning wrappers for the kernel, registry, search and library handles used across the server.
#include <windows.h>

#include "platform/UniqueResource.h"

namespace calvix {

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};
using UniqueFindHandle = UniqueResource<FindHandleTraits>;

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  // Predefined roots are never closed.
  static void Close(Handle h) {
    if (reinterpret_cast<ULONG_PTR>(h) < 0x80000000u) ::RegCloseKey(h);
  }
};
using UniqueHkey = UniqueResource<RegKeyTraits>;

struct LibraryTraits {
  using Handle = HMODULE;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::FreeLibrary(h); }
};
using UniqueLibrary = UniqueResource<LibraryTraits>;

// A critical section that knows whether it could be initialised.
class CriticalSection {
 public:
  CriticalSection() { ok_ = ::InitializeCriticalSectionAndSpinCount(&cs_, 0) != FALSE; }
  ~CriticalSection() {
    if (ok_) ::DeleteCriticalSection(&cs_);
  }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  bool Initialized() const { return ok_; }
  void Enter() { ::EnterCriticalSection(&cs_); }
  void Leave() { ::LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_{};
  bool ok_ = false;
};

// A slim lock, taken exclusively: nothing allocated and nothing to delete, for objects that come
// by the thousand.
class SlimLock {
 public:
  SlimLock() = default;
  SlimLock(const SlimLock&) = delete;
  SlimLock& operator=(const SlimLock&) = delete;

  void Enter() { ::AcquireSRWLockExclusive(&lock_); }
  void Leave() { ::ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// Holds a lock (anything with Enter and Leave) for a scope.
template <class Lock>
class ScopedLock {
 public:
  explicit ScopedLock(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~ScopedLock() { lock_.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lock& lock_;
};
using CriticalSectionLock = ScopedLock<CriticalSection>;
using SlimLockHold = ScopedLock<SlimLock>;

}  // namespace calvix
