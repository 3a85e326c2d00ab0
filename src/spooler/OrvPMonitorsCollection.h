#pragma once
// The port monitors of a spooler snapshot, looked up by name.
#include "spooler/OrvPMonitorRead.h"
#include "spooler/SpoolerCollection.h"

namespace calvix::spooler {

struct MonitorNameKey {
  using Item = IOrvPMonitorRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_MonitorName, key); }
  static HRESULT Blank(ComPtr<Item>& out) { return CreateMonitorItem({}, out); }
};

class COrvPMonitorsCollection : public ItemCollection<COrvPMonitorsCollection, IOrvPMonitorsCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPMonitorRead** ppVal) override { return FindByName<MonitorNameKey>(Name, ppVal); }
};

}  // namespace calvix::spooler
