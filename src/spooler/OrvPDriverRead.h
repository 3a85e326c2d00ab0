#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPDriverRead : public ObjectRoot<>,
    public DispatchImpl<IOrvPDriverRead>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPDriverRead>, Also<IObjectWithSite>>;

  STDMETHODIMP get_DriverName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DriverPath(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_MonitorName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Environment(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DataFile(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_ConfigFile(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_HelpFile(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DependentFiles(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DefaultDataType(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
