#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class CSpoolerRead : public ObjectRoot<>,
    public DispatchImpl<IOrvSpoolerRead>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvSpoolerRead>, Also<IObjectWithSite>>;

  STDMETHODIMP get_Printers(IOrvPrintersCollection **) override { return E_NOTIMPL; }
  STDMETHODIMP get_Jobs(IOrvPJobsCollection **) override { return E_NOTIMPL; }
  STDMETHODIMP get_Drivers(IOrvPDriversCollection **) override { return E_NOTIMPL; }
  STDMETHODIMP get_Monitors(IOrvPMonitorsCollection **) override { return E_NOTIMPL; }
  STDMETHODIMP get_Ports(IOrvPPortsCollection **) override { return E_NOTIMPL; }
  STDMETHODIMP get_PrintProcessors(IOrvPProcessorsCollection **) override { return E_NOTIMPL; }
  STDMETHODIMP GetDefaultPrinter(IOrvPrinterRead **) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrinterDriverDirectory(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP GetDeviceCapabilities(VARIANT, VARIANT *) override { return E_NOTIMPL; }
};

}  // namespace calvix
