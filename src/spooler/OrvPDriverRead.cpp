/*
 * Answers each property of a driver item by handing one stored string and the caller's out pointer
 * to ReadTextField, so the result code comes from that helper alone. CreateDriverItem builds the
 * item these getters read from.
 */
#include "spooler/OrvPDriverRead.h"

namespace calvix::spooler {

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

// Takes the record by value and moves it on, so a caller passing a temporary copies no strings on
// the way in. An empty {} gives a driver whose texts are all empty.
HRESULT CreateDriverItem(DriverItemFields fields, ComPtr<IOrvPDriverRead>& out) {
  return CreateSpoolerItem<COrvPDriverRead>(std::move(fields), out);
}

}  // namespace calvix::spooler
