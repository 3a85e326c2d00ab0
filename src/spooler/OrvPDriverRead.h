/*
 * Pairs a plain record of driver texts with the COM object that serves them, joined by a factory
 * that hands back the interface, so callers need not name the class.
 */
#pragma once
// One installed printer driver of a spooler snapshot.
#include <string>

#include "spooler/SpoolerItem.h"

namespace calvix::spooler {

// An aggregate of nine strings: a braced list fills them in this order, and a swapped pair would
// still compile.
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

// Adds getters only; the constructors are inherited and no state is declared here.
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

}  // namespace calvix::spooler
