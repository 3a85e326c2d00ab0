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

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace calvix
