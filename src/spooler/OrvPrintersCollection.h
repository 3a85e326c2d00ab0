#pragma once
// The printers of a spooler snapshot, looked up by printer name.
#include "spooler/OrvPrinterRead.h"
#include "spooler/SpoolerCollection.h"

namespace calvix::spooler {

struct PrinterNameKey {
  using Item = IOrvPrinterRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_PrinterName, key); }
  static HRESULT Blank(ComPtr<Item>& out) { return CreatePrinterItem({}, out); }
};

class COrvPrintersCollection : public ItemCollection<COrvPrintersCollection, IOrvPrintersCollection> {
 public:
  STDMETHODIMP Find(BSTR Name, IOrvPrinterRead** ppVal) override { return FindByName<PrinterNameKey>(Name, ppVal); }
};

}  // namespace calvix::spooler
