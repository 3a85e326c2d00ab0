#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPPortRead : public ObjectRoot<>,
    public DispatchImpl<IOrvPPortRead>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPPortRead>, Also<IObjectWithSite>>;

  STDMETHODIMP get_PortName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PortType(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_MonitorName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PortDescription(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
