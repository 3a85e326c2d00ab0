/*
 * Serves a printer's stored fields, including the driver version that lies outside
 * IOrvPrinterRead, from the record CreatePrinterItem moves into the item.
 */
#include "spooler/OrvPrinterRead.h"

namespace calvix::spooler {

STDMETHODIMP COrvPrinterRead::get_PrinterName(BSTR* pVal) { return ReadTextField(ItemFields().printerName, pVal); }
STDMETHODIMP COrvPrinterRead::get_PortName(BSTR* pVal) { return ReadTextField(ItemFields().portName, pVal); }
STDMETHODIMP COrvPrinterRead::get_DriverName(BSTR* pVal) { return ReadTextField(ItemFields().driverName, pVal); }
STDMETHODIMP COrvPrinterRead::get_ProcessorName(BSTR* pVal) {
  return ReadTextField(ItemFields().processorName, pVal);
}
STDMETHODIMP COrvPrinterRead::get_NumberOfJobs(LONG* pVal) { return ReadNumberField(ItemFields().numberOfJobs, pVal); }
STDMETHODIMP COrvPrinterRead::get_Comment(BSTR* pVal) { return ReadTextField(ItemFields().comment, pVal); }
STDMETHODIMP COrvPrinterRead::get_DriverVersion(BSTR* pVal) {
  return ReadTextField(ItemFields().driverVersion, pVal);
}

// Hands the item out as IOrvPrinterRead, the base of IOrvPrinterReadVersion: get_DriverVersion
// cannot be called through this pointer type, although the object implements it.
HRESULT CreatePrinterItem(PrinterItemFields fields, ComPtr<IOrvPrinterRead>& out) {
  return CreateSpoolerItem<COrvPrinterRead>(std::move(fields), out);
}

}  // namespace calvix::spooler
