#include "gate/GatedClassFactory.h"

#include <new>

namespace calvix::gate {

std::atomic<LONG> g_extendedUnlocked{0};

HRESULT CreateGatedClassObject(com::InstanceCreator creator, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* factory = new (std::nothrow) CComCalvixObjClassFactory<COneTimePadPolicy>(creator);
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->Initialized() ? factory->QueryInterface(iid, out) : E_OUTOFMEMORY;
  factory->Release();
  return hr;
}

}  // namespace calvix::gate
