#pragma once
// The scripts' entry to the print spooler: snapshots of printers, jobs, drivers, monitors,
// ports and print processors, built on the caller's thread or on a worker that reports
// progress and the finished snapshot through events; and the members that change printers.
#include <memory>

#include "calvix/Contract.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"
#include "com/ObjectWithSite.h"
#include "spooler/SpoolerApi.h"
#include "spooler/SpoolerEvents.h"

namespace calvix::spooler {

class CSpoolerEnum : public IConnectionPointContainer,
                     public IProvideClassInfo2,
                     public IConnectionPoint,
                     public com::ObjectWithSiteImpl,
                     public gate::ICalvixObjDispatchImpl<IOrvSpoolerEnum>,
                     public com::ObjectRoot<com::MultiThreadedCount> {
 public:
  using Interfaces =
      com::InterfaceMap<com::Dual<IOrvSpoolerEnum>, com::Also<IConnectionPointContainer>, com::Also<IConnectionPoint>,
                        com::Also<IProvideClassInfo>, com::Also<IProvideClassInfo2>, com::Also<IObjectWithSite>>;

  HRESULT FinalConstruct();
  void FinalRelease();

  // For tests that stand in their own spooler; it must outlive every run this object starts.
  void UseSpooler(SpoolerApi& spooler) { spooler_ = &spooler; }

  // IOrvSpoolerEnum
  STDMETHODIMP GetSnapshotAsync() override;
  STDMETHODIMP GetSnapshot(IOrvSpoolerRead** SpoolerRead) override;
  STDMETHODIMP SetDefaultPrinter(VARIANT Printer) override;
  STDMETHODIMP RemovePrinter(VARIANT Printer) override;
  STDMETHODIMP AddPrinter(BSTR PrinterName, BSTR PortName, BSTR DriverName, BSTR PrintProcessorName) override;
  STDMETHODIMP ClearPrintQueue(VARIANT Printer) override;

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  // IConnectionPoint, the one point for _IOrvSpoolerEnumEvents
  STDMETHODIMP GetConnectionInterface(IID* out) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;

  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** out) override;
  STDMETHODIMP GetGUID(DWORD kind, GUID* out) override;

 private:
  std::shared_ptr<SpoolerEventSource> events_;
  SpoolerApi* spooler_ = &SystemSpooler();
};

}  // namespace calvix::spooler
