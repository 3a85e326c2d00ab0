#pragma once
// The root of one spooler snapshot. Its builder fills the fields once, before anyone else
// sees the root; afterwards every member answers from them and nothing asks the spooler.
#include <string>

#include "calvix/Contract.h"
#include "com/DispatchImpl.h"
#include "com/ComObject.h"
#include "com/ObjectWithSite.h"
#include "platform/ComPtr.h"

namespace calvix::spooler {

// Fields in release order: Printers first, DefaultPrinter last.
struct SpoolerSnapshot {
  ComPtr<IOrvPrintersCollection> printers;
  ComPtr<IOrvPJobsCollection> jobs;
  ComPtr<IOrvPDriversCollection> drivers;
  ComPtr<IOrvPMonitorsCollection> monitors;
  ComPtr<IOrvPPortsCollection> ports;
  ComPtr<IOrvPProcessorsCollection> printProcessors;
  ComPtr<IOrvPrinterRead> defaultPrinter;
  std::string driverDirectory;
};

// A field that holds nothing (a root made through its class factory, or a build that stopped
// early) is answered with OLE_E_BLANK and a null result.
class CSpoolerRead : public com::FreeThreadedRoot,
                     public com::DispatchImpl<IOrvSpoolerRead>,
                     public com::ObjectWithSiteImpl {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvSpoolerRead>, com::Also<IObjectWithSite>>;

  void FinalRelease();

  STDMETHODIMP get_Printers(IOrvPrintersCollection** pVal) override;
  STDMETHODIMP get_Jobs(IOrvPJobsCollection** pVal) override;
  STDMETHODIMP get_Drivers(IOrvPDriversCollection** pVal) override;
  STDMETHODIMP get_Monitors(IOrvPMonitorsCollection** pVal) override;
  STDMETHODIMP get_Ports(IOrvPPortsCollection** pVal) override;
  STDMETHODIMP get_PrintProcessors(IOrvPProcessorsCollection** pVal) override;
  STDMETHODIMP GetDefaultPrinter(IOrvPrinterRead** ppVal) override;
  STDMETHODIMP GetPrinterDriverDirectory(BSTR* pVal) override;
  STDMETHODIMP GetDeviceCapabilities(VARIANT DevCapParam, VARIANT* pVal) override;

  // For the builder only, while the root is private to it.
  SpoolerSnapshot& Snapshot() { return snapshot_; }

 private:
  SpoolerSnapshot snapshot_;
};

}  // namespace calvix::spooler

// Made in one unit only: the object's several interface thunks, emitted by every unit that
// makes one, otherwise clash in the linker's link-once sections under LTO.
extern template class calvix::com::ComObject<calvix::spooler::CSpoolerRead, calvix::com::ModuleLocked>;
