/*
 * Serves one print job's stored fields, texts through ReadTextField and numbers through
 * ReadNumberField, from the record CreateJobItem moves into the item.
 */
#include "spooler/OrvPJobRead.h"

namespace calvix::spooler {

STDMETHODIMP COrvPJobRead::get_PrinterName(BSTR* pVal) { return ReadTextField(ItemFields().printerName, pVal); }
STDMETHODIMP COrvPJobRead::get_UserName(BSTR* pVal) { return ReadTextField(ItemFields().userName, pVal); }
STDMETHODIMP COrvPJobRead::get_DocumentName(BSTR* pVal) { return ReadTextField(ItemFields().documentName, pVal); }
STDMETHODIMP COrvPJobRead::get_StatusText(BSTR* pVal) { return ReadTextField(ItemFields().statusText, pVal); }
// The field is unsigned 32-bit and the out type a signed LONG, so a value with the top bit set,
// such as 0x80000000, has no equal in LONG.
STDMETHODIMP COrvPJobRead::get_StatusValue(LONG* pVal) { return ReadNumberField(ItemFields().statusValue, pVal); }
STDMETHODIMP COrvPJobRead::get_JobId(LONG* pVal) { return ReadNumberField(ItemFields().jobId, pVal); }

HRESULT CreateJobItem(JobItemFields fields, ComPtr<IOrvPJobRead>& out) {
  return CreateSpoolerItem<COrvPJobRead>(std::move(fields), out);
}

}  // namespace calvix::spooler
