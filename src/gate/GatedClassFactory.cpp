#include "gate/GatedClassFactory.h"

#include <new>

namespace calvix {

std::atomic<LONG> g_extendedUnlocked{0};

HRESULT CreateGatedClassObject(InstanceCreator creator, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* factory = new (std::nothrow) CComCalvixObjClassFactory<COneTimePadPolicy>(creator);
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->Initialized() ? factory->QueryInterface(iid, out) : E_OUTOFMEMORY;
  factory->Release();
  return hr;
}

}  // namespace calvix
