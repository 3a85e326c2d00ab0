#pragma once
// One port of a spooler snapshot.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <string>

#include "spooler/SpoolerItem.h"

namespace calvix::spooler {

struct PortItemFields {
  std::string portName;
  std::string monitorName;
  std::string description;
  std::uint32_t portType = 0;
};

class COrvPPortRead : public SpoolerItem<PortItemFields, IOrvPPortRead> {
 public:
  using SpoolerItem::SpoolerItem;

  STDMETHODIMP get_PortName(BSTR* pVal) override;
  STDMETHODIMP get_PortType(LONG* pVal) override;
  STDMETHODIMP get_MonitorName(BSTR* pVal) override;
  STDMETHODIMP get_PortDescription(BSTR* pVal) override;
};

// The port's texts (null ones empty) and type, taken from the spooler's record.
HRESULT CreatePortItem(const PORT_INFO_2A& record, ComPtr<IOrvPPortRead>& out);

}  // namespace calvix::spooler
