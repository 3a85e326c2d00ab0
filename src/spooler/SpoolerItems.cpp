/*
 * Answers the getters of the printer, job, driver, monitor and port records and makes those
 * objects. A Create function moves a filled fields struct into CreateSpoolerItem, which builds the
 * object and hands back its one reference. From then on the fields are const, so the getters
 * depend on no call order. Texts leave through ReadTextField as new strings, numbers through
 * ReadNumberField by value.
 */
#include "spooler/SpoolerItems.h"

namespace calvix::spooler {

STDMETHODIMP COrvPrinterRead::get_PrinterName(BSTR* pVal) { return ReadTextField(ItemFields().printerName, pVal); }
STDMETHODIMP COrvPrinterRead::get_PortName(BSTR* pVal) { return ReadTextField(ItemFields().portName, pVal); }
STDMETHODIMP COrvPrinterRead::get_DriverName(BSTR* pVal) { return ReadTextField(ItemFields().driverName, pVal); }
STDMETHODIMP COrvPrinterRead::get_ProcessorName(BSTR* pVal) { return ReadTextField(ItemFields().processorName, pVal); }
STDMETHODIMP COrvPrinterRead::get_NumberOfJobs(LONG* pVal) { return ReadNumberField(ItemFields().numberOfJobs, pVal); }
STDMETHODIMP COrvPrinterRead::get_Comment(BSTR* pVal) { return ReadTextField(ItemFields().comment, pVal); }
// Fills the slot that IOrvPrinterReadVersion adds behind the described interface.
// CreatePrinterItem returns the shorter IOrvPrinterRead, so a caller must know of the longer
// vtable to get here.
STDMETHODIMP COrvPrinterRead::get_DriverVersion(BSTR* pVal) { return ReadTextField(ItemFields().driverVersion, pVal); }

HRESULT CreatePrinterItem(PrinterItemFields fields, ComPtr<IOrvPrinterRead>& out) {
  // Only the class is named; the interface type is deduced from out. CreateSpoolerItem resets out
  // first, so a failed creation leaves it null rather than holding an earlier item.
  return CreateSpoolerItem<COrvPrinterRead>(std::move(fields), out);
}

STDMETHODIMP COrvPJobRead::get_PrinterName(BSTR* pVal) { return ReadTextField(ItemFields().printerName, pVal); }
STDMETHODIMP COrvPJobRead::get_UserName(BSTR* pVal) { return ReadTextField(ItemFields().userName, pVal); }
STDMETHODIMP COrvPJobRead::get_DocumentName(BSTR* pVal) { return ReadTextField(ItemFields().documentName, pVal); }
STDMETHODIMP COrvPJobRead::get_StatusText(BSTR* pVal) { return ReadTextField(ItemFields().statusText, pVal); }
// The bits pass unchanged, so a value with the top bit set reads as negative: 0x80000000 becomes
// -2147483648. Callers should test bits, not compare sizes.
STDMETHODIMP COrvPJobRead::get_StatusValue(LONG* pVal) { return ReadNumberField(ItemFields().statusValue, pVal); }
STDMETHODIMP COrvPJobRead::get_JobId(LONG* pVal) { return ReadNumberField(ItemFields().jobId, pVal); }

HRESULT CreateJobItem(JobItemFields fields, ComPtr<IOrvPJobRead>& out) {
  return CreateSpoolerItem<COrvPJobRead>(std::move(fields), out);
}

STDMETHODIMP COrvPDriverRead::get_DriverName(BSTR* pVal) { return ReadTextField(ItemFields().driverName, pVal); }
STDMETHODIMP COrvPDriverRead::get_DriverPath(BSTR* pVal) { return ReadTextField(ItemFields().driverPath, pVal); }
STDMETHODIMP COrvPDriverRead::get_MonitorName(BSTR* pVal) { return ReadTextField(ItemFields().monitorName, pVal); }
STDMETHODIMP COrvPDriverRead::get_Environment(BSTR* pVal) { return ReadTextField(ItemFields().environment, pVal); }
STDMETHODIMP COrvPDriverRead::get_DataFile(BSTR* pVal) { return ReadTextField(ItemFields().dataFile, pVal); }
STDMETHODIMP COrvPDriverRead::get_ConfigFile(BSTR* pVal) { return ReadTextField(ItemFields().configFile, pVal); }
STDMETHODIMP COrvPDriverRead::get_HelpFile(BSTR* pVal) { return ReadTextField(ItemFields().helpFile, pVal); }
STDMETHODIMP COrvPDriverRead::get_DependentFiles(BSTR* pVal) {
  return ReadTextField(ItemFields().dependentFiles, pVal);
}
STDMETHODIMP COrvPDriverRead::get_DefaultDataType(BSTR* pVal) {
  return ReadTextField(ItemFields().defaultDataType, pVal);
}

HRESULT CreateDriverItem(DriverItemFields fields, ComPtr<IOrvPDriverRead>& out) {
  return CreateSpoolerItem<COrvPDriverRead>(std::move(fields), out);
}

STDMETHODIMP COrvPMonitorRead::get_MonitorName(BSTR* pVal) { return ReadTextField(ItemFields().monitorName, pVal); }
STDMETHODIMP COrvPMonitorRead::get_MonitorDLL(BSTR* pVal) { return ReadTextField(ItemFields().monitorLibrary, pVal); }

HRESULT CreateMonitorItem(MonitorItemFields fields, ComPtr<IOrvPMonitorRead>& out) {
  return CreateSpoolerItem<COrvPMonitorRead>(std::move(fields), out);
}

STDMETHODIMP COrvPPortRead::get_PortName(BSTR* pVal) { return ReadTextField(ItemFields().portName, pVal); }
STDMETHODIMP COrvPPortRead::get_PortType(LONG* pVal) { return ReadNumberField(ItemFields().portType, pVal); }
STDMETHODIMP COrvPPortRead::get_MonitorName(BSTR* pVal) { return ReadTextField(ItemFields().monitorName, pVal); }
STDMETHODIMP COrvPPortRead::get_PortDescription(BSTR* pVal) { return ReadTextField(ItemFields().description, pVal); }

// Unlike the other Create functions, this one takes the spooler's record itself. RecordText copies
// each text, so the item keeps no pointer into the record's buffer, which may be freed once this
// returns.
HRESULT CreatePortItem(const PORT_INFO_2A& record, ComPtr<IOrvPPortRead>& out) {
  // The values are matched by position to PortItemFields: port name, monitor name, description,
  // type. The first three are all strings, so a changed order there would still compile and swap
  // the getters' answers.
  PortItemFields fields{RecordText(record.pPortName), RecordText(record.pMonitorName), RecordText(record.pDescription),
                        record.fPortType};
  return CreateSpoolerItem<COrvPPortRead>(std::move(fields), out);
}

}  // namespace calvix::spooler
