#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPMonitorsCollection : public ObjectRoot<>,
    public DispatchImpl<IOrvPMonitorsCollection>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPMonitorsCollection>, Also<IObjectWithSite>>;

  STDMETHODIMP get__NewEnum(IUnknown **) override { return E_NOTIMPL; }
  STDMETHODIMP get_Item(LONG, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Count(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP Find(BSTR, IOrvPMonitorRead **) override { return E_NOTIMPL; }
};

}  // namespace calvix
