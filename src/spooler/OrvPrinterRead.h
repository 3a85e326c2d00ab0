#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPrinterRead : public ObjectRoot<>,
    public DispatchImpl<IOrvPrinterRead>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPrinterRead>, Also<IObjectWithSite>>;

  STDMETHODIMP get_PrinterName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PortName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DriverName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_ProcessorName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_NumberOfJobs(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Comment(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
