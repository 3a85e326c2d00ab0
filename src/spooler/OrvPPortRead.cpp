/*
 * Serves a port's stored fields, which CreatePortItem takes from a spooler record.
 */
#include "spooler/OrvPPortRead.h"

namespace calvix::spooler {

STDMETHODIMP COrvPPortRead::get_PortName(BSTR* pVal) { return ReadTextField(ItemFields().portName, pVal); }
STDMETHODIMP COrvPPortRead::get_PortType(LONG* pVal) { return ReadNumberField(ItemFields().portType, pVal); }
STDMETHODIMP COrvPPortRead::get_MonitorName(BSTR* pVal) { return ReadTextField(ItemFields().monitorName, pVal); }
STDMETHODIMP COrvPPortRead::get_PortDescription(BSTR* pVal) { return ReadTextField(ItemFields().description, pVal); }

HRESULT CreatePortItem(const PORT_INFO_2A& record, ComPtr<IOrvPPortRead>& out) {
  // The braces follow the declared order of PortItemFields: name, monitor, description, then type.
  // The texts become std::string members, so the item keeps no pointer into the record.
  PortItemFields fields{RecordText(record.pPortName), RecordText(record.pMonitorName),
                        RecordText(record.pDescription), record.fPortType};
  return CreateSpoolerItem<COrvPPortRead>(std::move(fields), out);
}

}  // namespace calvix::spooler
