#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class CSpoolerEnum : public ObjectRoot<MultiThreadedCount>,
    public ICalvixObjDispatchImpl<IOrvSpoolerEnum>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvSpoolerEnum>, Also<IObjectWithSite>>;

  STDMETHODIMP GetSnapshotAsync() override { return E_NOTIMPL; }
  STDMETHODIMP GetSnapshot(IOrvSpoolerRead **) override { return E_NOTIMPL; }
  STDMETHODIMP SetDefaultPrinter(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP RemovePrinter(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP AddPrinter(BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearPrintQueue(VARIANT) override { return E_NOTIMPL; }
};

}  // namespace calvix
