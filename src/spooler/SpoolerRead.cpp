#include "spooler/SpoolerRead.h"

#include "platform/FailureTrace.h"
#include "platform/Strings.h"
#include "platform/Trace.h"

namespace calvix::spooler {

namespace {

template <class Interface>
HRESULT HandOut(const ComPtr<Interface>& field, Interface** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  if (!field) return OLE_E_BLANK;
  return field.CopyTo(out);
}

}  // namespace

// The resets are explicit because plain member destruction runs in reverse order of declaration
// and would release the default printer first.
void CSpoolerRead::FinalRelease() {
  snapshot_.printers.Reset();
  snapshot_.jobs.Reset();
  snapshot_.drivers.Reset();
  snapshot_.monitors.Reset();
  snapshot_.ports.Reset();
  snapshot_.printProcessors.Reset();
  snapshot_.defaultPrinter.Reset();
}

STDMETHODIMP CSpoolerRead::get_Printers(IOrvPrintersCollection** pVal) {
  const HRESULT hr = HandOut(snapshot_.printers, pVal);
  // Only success proves that printers is not null. The count serves the trace alone, and its
  // status never changes hr.
  if (SUCCEEDED(hr)) {
    LONG count = 0;
    snapshot_.printers->get_Count(&count);
    TraceFormat("Printers stored=%d\r\n", static_cast<int>(count));
  }
  return hr;
}

STDMETHODIMP CSpoolerRead::get_Jobs(IOrvPJobsCollection** pVal) { return HandOut(snapshot_.jobs, pVal); }
STDMETHODIMP CSpoolerRead::get_Drivers(IOrvPDriversCollection** pVal) { return HandOut(snapshot_.drivers, pVal); }
STDMETHODIMP CSpoolerRead::get_Monitors(IOrvPMonitorsCollection** pVal) { return HandOut(snapshot_.monitors, pVal); }
STDMETHODIMP CSpoolerRead::get_Ports(IOrvPPortsCollection** pVal) { return HandOut(snapshot_.ports, pVal); }
STDMETHODIMP CSpoolerRead::get_PrintProcessors(IOrvPProcessorsCollection** pVal) {
  return HandOut(snapshot_.printProcessors, pVal);
}
STDMETHODIMP CSpoolerRead::GetDefaultPrinter(IOrvPrinterRead** ppVal) {
  return HandOut(snapshot_.defaultPrinter, ppVal);
}

// A blank root has an empty directory text, which is converted like any other instead of giving
// OLE_E_BLANK.
STDMETHODIMP CSpoolerRead::GetPrinterDriverDirectory(BSTR* pVal) {
  return ToAutomationString(snapshot_.driverDirectory, pVal);
}

STDMETHODIMP CSpoolerRead::GetDeviceCapabilities(VARIANT, VARIANT*) { return Fail(E_NOTIMPL); }

}  // namespace calvix::spooler

template class calvix::com::ComObject<calvix::spooler::CSpoolerRead, calvix::com::ModuleLocked>;
