/*
 * Tells the ItemCollection templates which getter supplies the text an item is matched by. Find
 * uses the driver name, FindForMonitor the monitor name; the searching itself is left to the base.
 */
#pragma once
// The installed printer drivers of a spooler snapshot, looked up by name, filtered by monitor.
#include "spooler/OrvPDriverRead.h"
#include "spooler/SpoolerCollection.h"

namespace calvix::spooler {

struct DriverNameKey {
  using Item = IOrvPDriverRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_DriverName, key); }
  // A driver with every text empty. DriverMonitorKey has no such function, so code that filters by
  // it cannot ask for a blank.
  static HRESULT Blank(ComPtr<Item>& out) { return CreateDriverItem({}, out); }
};

struct DriverMonitorKey {
  using Item = IOrvPDriverRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_MonitorName, key); }
};

class COrvPDriversCollection : public ItemCollection<COrvPDriversCollection, IOrvPDriversCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPDriverRead** ppVal) override { return FindByName<DriverNameKey>(Name, ppVal); }
  STDMETHODIMP FindForMonitor(VARIANT Monitor, IOrvPDriversCollection** ppVal) override {
    return FilterBy<DriverMonitorKey>(Monitor, ppVal);
  }
};

}  // namespace calvix::spooler
