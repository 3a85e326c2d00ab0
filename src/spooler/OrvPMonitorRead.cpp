/*
 * Serves a port monitor's two stored texts through ReadTextField, and builds such an item from a
 * record that CreateMonitorItem moves into it.
 */
#include "spooler/OrvPMonitorRead.h"

namespace calvix::spooler {

STDMETHODIMP COrvPMonitorRead::get_MonitorName(BSTR* pVal) { return ReadTextField(ItemFields().monitorName, pVal); }
STDMETHODIMP COrvPMonitorRead::get_MonitorDLL(BSTR* pVal) { return ReadTextField(ItemFields().monitorLibrary, pVal); }

HRESULT CreateMonitorItem(MonitorItemFields fields, ComPtr<IOrvPMonitorRead>& out) {
  return CreateSpoolerItem<COrvPMonitorRead>(std::move(fields), out);
}

}  // namespace calvix::spooler
