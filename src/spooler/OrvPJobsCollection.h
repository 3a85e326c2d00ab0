#pragma once
// The print jobs of all printers of a spooler snapshot, filtered by printer.
#include "spooler/OrvPJobRead.h"
#include "spooler/SpoolerCollection.h"

namespace calvix::spooler {

struct JobPrinterKey {
  using Item = IOrvPJobRead;
  static HRESULT Read(Item* item, std::string& key) { return ReadKey(item, &Item::get_PrinterName, key); }
};

class COrvPJobsCollection : public ItemCollection<COrvPJobsCollection, IOrvPJobsCollection> {
 public:
  STDMETHODIMP FindForPrinter(VARIANT Printer, IOrvPJobsCollection** ppVal) override {
    return FilterBy<JobPrinterKey>(Printer, ppVal);
  }
};

}  // namespace calvix::spooler
