#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPJobRead : public ObjectRoot<>,
    public DispatchImpl<IOrvPJobRead>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPJobRead>, Also<IObjectWithSite>>;

  STDMETHODIMP get_PrinterName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_UserName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DocumentName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusText(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusValue(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_JobId(LONG *) override { return E_NOTIMPL; }
};

}  // namespace calvix
