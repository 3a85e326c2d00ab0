#pragma once
// The collections of a spooler snapshot: each says how its items are found by name and
// filtered, and the framework in SpoolerCollection.h does the rest.
#include <string>
#include <vector>

#include "spooler/SpoolerCollection.h"
#include "spooler/SpoolerItems.h"

namespace calvix::spooler {

// The printers of a spooler snapshot, looked up by printer name.
struct PrinterNameKey {
  using Item = IOrvPrinterRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_PrinterName, key); }
  static HRESULT Blank(ComPtr<Item>& out) { return CreatePrinterItem({}, out); }
};

class COrvPrintersCollection : public ItemCollection<COrvPrintersCollection, IOrvPrintersCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPrinterRead** ppVal) override { return FindByName<PrinterNameKey>(Name, ppVal); }
};

// The print jobs of all printers of a spooler snapshot, filtered by printer.
struct JobPrinterKey {
  using Item = IOrvPJobRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_PrinterName, key); }
};

class COrvPJobsCollection : public ItemCollection<COrvPJobsCollection, IOrvPJobsCollection> {
 public:
  STDMETHODIMP FindForPrinter(VARIANT Printer, IOrvPJobsCollection** ppVal) override {
    return FilterBy<JobPrinterKey>(Printer, ppVal);
  }
};

// The installed printer drivers of a spooler snapshot, looked up by name, filtered by monitor.
struct DriverNameKey {
  using Item = IOrvPDriverRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_DriverName, key); }
  static HRESULT Blank(ComPtr<Item>& out) { return CreateDriverItem({}, out); }
};

struct DriverMonitorKey {
  using Item = IOrvPDriverRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_MonitorName, key); }
};

class COrvPDriversCollection : public ItemCollection<COrvPDriversCollection, IOrvPDriversCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPDriverRead** ppVal) override { return FindByName<DriverNameKey>(Name, ppVal); }
  STDMETHODIMP FindForMonitor(VARIANT Monitor, IOrvPDriversCollection** ppVal) override {
    return FilterBy<DriverMonitorKey>(Monitor, ppVal);
  }
};

// The port monitors of a spooler snapshot, looked up by name.
struct MonitorNameKey {
  using Item = IOrvPMonitorRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_MonitorName, key); }
  static HRESULT Blank(ComPtr<Item>& out) { return CreateMonitorItem({}, out); }
};

class COrvPMonitorsCollection : public ItemCollection<COrvPMonitorsCollection, IOrvPMonitorsCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPMonitorRead** ppVal) override { return FindByName<MonitorNameKey>(Name, ppVal); }
};

// The ports of a spooler snapshot, looked up by name, filtered by monitor.
struct PortNameKey {
  using Item = IOrvPPortRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_PortName, key); }
  static HRESULT Blank(ComPtr<Item>& out) { return CreatePortItem(PORT_INFO_2A{}, out); }
};

struct PortMonitorKey {
  using Item = IOrvPPortRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_MonitorName, key); }
};

class COrvPPortsCollection : public ItemCollection<COrvPPortsCollection, IOrvPPortsCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPPortRead** ppVal) override { return FindByName<PortNameKey>(Name, ppVal); }
  STDMETHODIMP FindForMonitor(VARIANT Monitor, IOrvPPortsCollection** ppVal) override {
    return FilterBy<PortMonitorKey>(Monitor, ppVal);
  }
};

// The print-processor names of a spooler snapshot. Its enumerator walks the collection's
// own list and keeps the collection alive.
class COrvPProcessorsCollection : public com::FreeThreadedRoot,
                                  public com::DispatchImpl<IOrvPProcessorsCollection>,
                                  public com::ObjectWithSiteImpl {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvPProcessorsCollection>, com::Also<IObjectWithSite>>;

  STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
  STDMETHODIMP get_Item(LONG Index, BSTR* pVal) override;
  STDMETHODIMP get_Count(LONG* pVal) override;

  HRESULT AddProcessorName(const std::string& name);

 private:
  std::vector<Bstr> names_;
};

}  // namespace calvix::spooler
