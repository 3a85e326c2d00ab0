/*
 * Checks arguments before handing creation to a creator function, switches the module lock, and
 * gives the heap-allocated class object its interface lookup and lifetime.
 */
#include "com/ClassFactory.h"

#include <new>

namespace calvix::com {

HRESULT CreateWithCreator(InstanceCreator creator, IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An aggregating outer object must first get the inner object's own IUnknown, so another iid is
  // refused before the creator runs.
  if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return creator(outer, iid, out);
}

HRESULT LockServerFlag(BOOL lock) {
  if (lock)
    Module().Lock();
  else
    Module().Unlock();
  return S_OK;
}

HRESULT StandardClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG StandardClassFactory::Release() {
  // Kept in a local because count_ is gone after the delete.
  const ULONG count = count_.Release();
  if (count == 0) delete this;
  return count;
}

HRESULT StandardClassFactory::Create(InstanceCreator creator, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* factory = new (std::nothrow) StandardClassFactory(creator);
  if (!factory) return E_OUTOFMEMORY;
  // Temporary reference: after the Release below, success leaves the caller's reference and a
  // refused iid destroys the factory.
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

}  // namespace calvix::com
