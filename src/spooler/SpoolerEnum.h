#pragma once
// The scripts' entry to the print spooler: snapshots of printers, jobs, drivers, monitors,
// ports and print processors. Only the synchronous snapshot is served so far; the
// asynchronous one with its events and the administration members answer E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"
#include "spooler/SpoolerQuery.h"

namespace calvix {

class CSpoolerEnum : public ObjectRoot<MultiThreadedCount>,
                     public ICalvixObjDispatchImpl<IOrvSpoolerEnum>,
                     public ObjectWithSiteImpl,
                     private SnapshotOwner {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvSpoolerEnum>, Also<IObjectWithSite>>;

  STDMETHODIMP GetSnapshotAsync() override { return E_NOTIMPL; }
  STDMETHODIMP GetSnapshot(IOrvSpoolerRead** SpoolerRead) override;
  STDMETHODIMP SetDefaultPrinter(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP RemovePrinter(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP AddPrinter(BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearPrintQueue(VARIANT) override { return E_NOTIMPL; }

 private:
  // No event sinks can connect yet, so progress reaches no one.
  HRESULT RaiseSpoolerEvent(const VARIANT&) override { return S_OK; }
  // Synchronous runs stay on the caller's thread and never park.
  void WaitForApartment() override {}
};

}  // namespace calvix
