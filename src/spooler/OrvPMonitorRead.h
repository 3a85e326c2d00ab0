/*
 * Holds a monitor's texts in a plain record and exposes them through a COM object made by the
 * factory.
 */
#pragma once
// One port monitor of a spooler snapshot.
#include <string>

#include "spooler/SpoolerItem.h"

namespace calvix::spooler {

// Both are strings, so a braced list must give the name first.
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

}  // namespace calvix::spooler
