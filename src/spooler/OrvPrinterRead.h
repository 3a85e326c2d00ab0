#pragma once
// One printer of a spooler snapshot.
#include <cstdint>
#include <string>

#include "spooler/SpoolerItem.h"

namespace calvix::spooler {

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

}  // namespace calvix::spooler
