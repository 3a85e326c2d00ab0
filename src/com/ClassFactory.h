#pragma once
// Class objects. The catalogue keeps one reference to each cached class object; that
// reference does not keep the module loaded, every further one does.
#include <windows.h>
#include <objbase.h>

#include "com/Module.h"

namespace calvix::com {

using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

// Interlocked count of a cached class object: 1 -> 2 takes a module lock, 2 -> 1 gives it back.
class CachedClassObjectCount {
 public:
  ULONG AddRef() {
    const LONG count = ::InterlockedIncrement(&count_);
    if (count == 2) Module().Lock();
    return static_cast<ULONG>(count);
  }
  // Returns the new count; the owner destroys itself at 0.
  ULONG Release() {
    const LONG count = ::InterlockedDecrement(&count_);
    if (count == 1) Module().Unlock();
    return static_cast<ULONG>(count);
  }

 private:
  volatile LONG count_ = 0;
};

// IClassFactory operations shared by the standard and the gated class objects.
HRESULT CreateWithCreator(InstanceCreator creator, IUnknown* outer, REFIID iid, void** out);
HRESULT LockServerFlag(BOOL lock);

class StandardClassFactory final : public IClassFactory {
 public:
  explicit StandardClassFactory(InstanceCreator creator) : creator_(creator) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return count_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    return CreateWithCreator(creator_, outer, iid, out);
  }
  STDMETHODIMP LockServer(BOOL lock) override { return LockServerFlag(lock); }

  static HRESULT Create(InstanceCreator creator, REFIID iid, void** out);

 private:
  CachedClassObjectCount count_;
  InstanceCreator creator_;
};

}  // namespace calvix::com
