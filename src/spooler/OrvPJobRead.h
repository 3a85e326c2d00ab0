#pragma once
// One print job of a spooler snapshot. Its status text is the spooler's own, never made
// from the status bits.
#include <cstdint>
#include <string>

#include "spooler/SpoolerItem.h"

namespace calvix::spooler {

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

}  // namespace calvix::spooler
