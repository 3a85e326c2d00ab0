#pragma once
// Class objects: one template for every factory of the server. The catalogue keeps one
// reference to each cached class object; that reference does not keep the module loaded,
// every further one does.
#include <windows.h>
#include <objbase.h>

#include <new>

#include "com/Module.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"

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

// IClassFactory over a class's instance creator. Interface is IClassFactory or an interface
// derived from it; a factory that answers more (the gated one) derives from this and names
// its own interface in AnswersAlso.
template <class Interface = IClassFactory>
class ClassObject : public Interface {
 public:
  explicit ClassObject(InstanceCreator creator) : creator_(creator) {}
  virtual ~ClassObject() = default;
  ClassObject(const ClassObject&) = delete;
  ClassObject& operator=(const ClassObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return Fail(E_POINTER);
    if (iid == IID_IUnknown || iid == IID_IClassFactory || AnswersAlso(iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return count_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG count = count_.Release();
    if (count == 0) delete this;
    return count;
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override { return Create(outer, iid, out); }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock)
      Module().Lock();
    else
      Module().Unlock();
    return S_OK;
  }

  // Whatever the factory needs beyond its creator could be set up.
  bool Initialized() const { return true; }

 protected:
  virtual bool AnswersAlso(REFIID) const { return false; }

  HRESULT Create(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    if (outer && iid != IID_IUnknown) return Fail(CLASS_E_NOAGGREGATION);
    return creator_(outer, iid, out);
  }

 private:
  CachedClassObjectCount count_;
  InstanceCreator creator_;
};

using StandardClassObject = ClassObject<>;

// A new class object of kind Factory for the creator, handed out as the interface asked for.
template <class Factory>
HRESULT CreateClassObject(InstanceCreator creator, REFIID iid, void** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  auto* made = new (std::nothrow) Factory(creator);
  if (!made) return Fail(E_OUTOFMEMORY);
  const ComPtr<Factory> factory(made);
  return factory->Initialized() ? factory->QueryInterface(iid, out) : E_OUTOFMEMORY;
}

}  // namespace calvix::com
