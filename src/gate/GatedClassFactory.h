#pragma once
// The class object of the eight gated classes: a class object that also answers
// ICalvixObjClassFactory, through which a native host unlocks the process.
#include "calvix/CalvixObjClassFactory.h"
#include "com/ClassObject.h"
#include "gate/ExtendedUnlock.h"
#include "gate/OneTimePadPolicy.h"
#include "platform/FailureTrace.h"

namespace calvix::gate {

template <class Policy>
class CComCalvixObjClassFactory final : public com::ClassObject<ICalvixObjClassFactory>, public Policy {
 public:
  explicit CComCalvixObjClassFactory(com::InstanceCreator creator) : ClassObject(creator) {}

  using Policy::Initialized;

  STDMETHODIMP GetOneTimePad(BSTR* pad) override {
    if (!pad) return Fail(E_POINTER);
    return SUCCEEDED(this->GeneratePad(pad)) ? S_OK : E_UNEXPECTED;
  }
  // The instance is created whatever the answer: a host learns whether it was accepted only
  // from the extended members. Refused aggregation keeps an unlock made by the answer.
  STDMETHODIMP CreateInstanceWithKey(IUnknown* outer, REFIID iid, BSTR answer, void** out) override {
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    if (this->VerifyKey(answer)) UnlockExtendedMembers();
    return Create(outer, iid, out);
  }

 private:
  bool AnswersAlso(REFIID iid) const override { return iid == IID_ICalvixObjClassFactory; }
};

using GatedClassObject = CComCalvixObjClassFactory<COneTimePadPolicy>;

}  // namespace calvix::gate
