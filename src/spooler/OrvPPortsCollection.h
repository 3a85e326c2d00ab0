/*
 * Matches ports by the text that a key type reads from each item: the port name for Find, the
 * monitor name for FindForMonitor. Both hand their arguments unchanged to the base templates.
 */
#pragma once
// The ports of a spooler snapshot, looked up by name, filtered by monitor.
#include "spooler/OrvPPortRead.h"
#include "spooler/SpoolerCollection.h"

namespace calvix::spooler {

struct PortNameKey {
  using Item = IOrvPPortRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_PortName, key); }
  // PORT_INFO_2A{} has null pointers and a zero fPortType, so the blank port has empty texts and
  // type 0.
  static HRESULT Blank(ComPtr<Item>& out) { return CreatePortItem(PORT_INFO_2A{}, out); }
};

struct PortMonitorKey {
  using Item = IOrvPPortRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_MonitorName, key); }
};

class COrvPPortsCollection : public ItemCollection<COrvPPortsCollection, IOrvPPortsCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPPortRead** ppVal) override { return FindByName<PortNameKey>(Name, ppVal); }
  STDMETHODIMP FindForMonitor(VARIANT Monitor, IOrvPPortsCollection** ppVal) override {
    return FilterBy<PortMonitorKey>(Monitor, ppVal);
  }
};

}  // namespace calvix::spooler
