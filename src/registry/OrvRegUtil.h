#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"
#include "module/SupportErrorInfo.h"

namespace calvix {

class COrvRegUtil : public ObjectRoot<>,
    public ICalvixObjDispatchImpl<IOrvRegUtil>,
    public SupportErrorInfoImpl<IOrvRegUtil> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvRegUtil>, Also<ISupportErrorInfo>>;

  STDMETHODIMP ReadValue(BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP EnumValueNames(BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP EnumSubKeys(BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP SearchSubKeysAndNames(BSTR, BSTR, VARIANT, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP WriteValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP CreateKey(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteRegPath(BSTR) override { return E_NOTIMPL; }
};

}  // namespace calvix
