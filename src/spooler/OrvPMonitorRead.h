#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPMonitorRead : public ObjectRoot<>,
    public DispatchImpl<IOrvPMonitorRead>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPMonitorRead>, Also<IObjectWithSite>>;

  STDMETHODIMP get_MonitorName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_MonitorDLL(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
