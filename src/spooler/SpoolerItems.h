#pragma once
// The record objects of a spooler snapshot: printers, jobs, drivers, monitors and ports.
// Each is a SpoolerItem over its fields; the Create functions make one for a build.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <string>

#include "spooler/SpoolerItem.h"

namespace calvix::spooler {

// One printer of a spooler snapshot.
struct PrinterItemFields {
  std::string printerName;
  std::string portName;
  std::string driverName;
  std::string driverVersion;
  std::string processorName;
  std::string comment;
  std::uint32_t numberOfJobs = 0;
};

// The printer's vtable goes on after Comment with the driver version, which the type
// library does not describe: only callers bound to the vtable reach it.
struct IOrvPrinterReadVersion : public IOrvPrinterRead {
  virtual HRESULT STDMETHODCALLTYPE get_DriverVersion(BSTR* pVal) = 0;
};

class COrvPrinterRead : public SpoolerItem<PrinterItemFields, IOrvPrinterReadVersion, IOrvPrinterRead> {
 public:
  using SpoolerItem::SpoolerItem;

  STDMETHODIMP get_PrinterName(BSTR* pVal) override;
  STDMETHODIMP get_PortName(BSTR* pVal) override;
  STDMETHODIMP get_DriverName(BSTR* pVal) override;
  STDMETHODIMP get_ProcessorName(BSTR* pVal) override;
  STDMETHODIMP get_NumberOfJobs(LONG* pVal) override;
  STDMETHODIMP get_Comment(BSTR* pVal) override;
  STDMETHODIMP get_DriverVersion(BSTR* pVal) override;
};

HRESULT CreatePrinterItem(PrinterItemFields fields, ComPtr<IOrvPrinterRead>& out);

// One print job of a spooler snapshot. Its status text is the spooler's own, never made
// from the status bits.
struct JobItemFields {
  std::string printerName;
  std::string userName;
  std::string documentName;
  std::string statusText;
  std::uint32_t statusValue = 0;
  std::uint32_t jobId = 0;
};

class COrvPJobRead : public SpoolerItem<JobItemFields, IOrvPJobRead> {
 public:
  using SpoolerItem::SpoolerItem;

  STDMETHODIMP get_PrinterName(BSTR* pVal) override;
  STDMETHODIMP get_UserName(BSTR* pVal) override;
  STDMETHODIMP get_DocumentName(BSTR* pVal) override;
  STDMETHODIMP get_StatusText(BSTR* pVal) override;
  STDMETHODIMP get_StatusValue(LONG* pVal) override;
  STDMETHODIMP get_JobId(LONG* pVal) override;
};

HRESULT CreateJobItem(JobItemFields fields, ComPtr<IOrvPJobRead>& out);

// One installed printer driver of a spooler snapshot.
struct DriverItemFields {
  std::string driverName;
  std::string driverPath;
  std::string monitorName;
  std::string environment;
  std::string dataFile;
  std::string configFile;
  std::string helpFile;
  std::string dependentFiles;
  std::string defaultDataType;
};

class COrvPDriverRead : public SpoolerItem<DriverItemFields, IOrvPDriverRead> {
 public:
  using SpoolerItem::SpoolerItem;

  STDMETHODIMP get_DriverName(BSTR* pVal) override;
  STDMETHODIMP get_DriverPath(BSTR* pVal) override;
  STDMETHODIMP get_MonitorName(BSTR* pVal) override;
  STDMETHODIMP get_Environment(BSTR* pVal) override;
  STDMETHODIMP get_DataFile(BSTR* pVal) override;
  STDMETHODIMP get_ConfigFile(BSTR* pVal) override;
  STDMETHODIMP get_HelpFile(BSTR* pVal) override;
  STDMETHODIMP get_DependentFiles(BSTR* pVal) override;
  STDMETHODIMP get_DefaultDataType(BSTR* pVal) override;
};

HRESULT CreateDriverItem(DriverItemFields fields, ComPtr<IOrvPDriverRead>& out);

// One port monitor of a spooler snapshot.
struct MonitorItemFields {
  std::string monitorName;
  std::string monitorLibrary;
};

class COrvPMonitorRead : public SpoolerItem<MonitorItemFields, IOrvPMonitorRead> {
 public:
  using SpoolerItem::SpoolerItem;

  STDMETHODIMP get_MonitorName(BSTR* pVal) override;
  STDMETHODIMP get_MonitorDLL(BSTR* pVal) override;
};

HRESULT CreateMonitorItem(MonitorItemFields fields, ComPtr<IOrvPMonitorRead>& out);

// One port of a spooler snapshot.
struct PortItemFields {
  std::string portName;
  std::string monitorName;
  std::string description;
  std::uint32_t portType = 0;
};

class COrvPPortRead : public SpoolerItem<PortItemFields, IOrvPPortRead> {
 public:
  using SpoolerItem::SpoolerItem;

  STDMETHODIMP get_PortName(BSTR* pVal) override;
  STDMETHODIMP get_PortType(LONG* pVal) override;
  STDMETHODIMP get_MonitorName(BSTR* pVal) override;
  STDMETHODIMP get_PortDescription(BSTR* pVal) override;
};

// The port's texts (null ones empty) and type, taken from the spooler's record.
HRESULT CreatePortItem(const PORT_INFO_2A& record, ComPtr<IOrvPPortRead>& out);

}  // namespace calvix::spooler
