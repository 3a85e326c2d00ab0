#pragma once
// The class object of the eight gated classes: a standard class object that also answers
// ICalvixObjClassFactory, through which a native host unlocks the process.
#include "calvix/CalvixObjClassFactory.h"
#include "gate/ExtendedUnlock.h"
#include "gate/OneTimePadPolicy.h"
#include "com/ClassFactory.h"

namespace calvix::gate {

template <class Policy>
class CComCalvixObjClassFactory final : public ICalvixObjClassFactory, public Policy {
 public:
  explicit CComCalvixObjClassFactory(com::InstanceCreator creator) : creator_(creator) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory || iid == IID_ICalvixObjClassFactory) {
      *out = static_cast<ICalvixObjClassFactory*>(this);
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

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    return com::CreateWithCreator(creator_, outer, iid, out);
  }
  STDMETHODIMP LockServer(BOOL lock) override { return com::LockServerFlag(lock); }

  STDMETHODIMP GetOneTimePad(BSTR* pad) override {
    if (!pad) return E_POINTER;
    return SUCCEEDED(this->GeneratePad(pad)) ? S_OK : E_UNEXPECTED;
  }
  // The instance is created whatever the answer: a host learns whether it was accepted only
  // from the extended members. Refused aggregation keeps an unlock made by the answer.
  STDMETHODIMP CreateInstanceWithKey(IUnknown* outer, REFIID iid, BSTR answer, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (this->VerifyKey(answer)) UnlockExtendedMembers();
    return com::CreateWithCreator(creator_, outer, iid, out);
  }

 private:
  com::CachedClassObjectCount count_;
  com::InstanceCreator creator_;
};

HRESULT CreateGatedClassObject(com::InstanceCreator creator, REFIID iid, void** out);

}  // namespace calvix::gate
