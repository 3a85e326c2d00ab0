#pragma once
// The builds that fill a snapshot's collections from the spooler, one enumeration each:
// a sizing call, then one call with a buffer of exactly the size reported, no retry.
// Each build hands its collection out as soon as it exists, before filling it.
#include <windows.h>

#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "platform/ComPtr.h"
#include "spooler/SpoolerApi.h"

namespace calvix::spooler {

// What the printers build learns for the jobs build: the sum of the printers' queued jobs,
// and, in spooler order, the printers that reported any.
struct PrinterCensus {
  DWORD jobTotal = 0;
  std::vector<std::string> queuesWithJobs;
};

HRESULT BuildPrintersCollection(SpoolerApi& spooler, ComPtr<IOrvPrintersCollection>& out, PrinterCensus& census,
                                bool isNtPlatform);
// On the NT family the default printer is the printers collection's own item; elsewhere a
// separate item. A machine without one gets a blank printer.
HRESULT BuildDefaultPrinter(SpoolerApi& spooler, ComPtr<IOrvPrinterRead>& out, IOrvPrintersCollection* printers,
                            bool isNtPlatform);
HRESULT BuildJobsCollection(SpoolerApi& spooler, ComPtr<IOrvPJobsCollection>& out, const PrinterCensus& census,
                            bool isNtPlatform);
HRESULT BuildDriversCollection(SpoolerApi& spooler, ComPtr<IOrvPDriversCollection>& out, bool isNtPlatform);
HRESULT BuildMonitorsCollection(SpoolerApi& spooler, ComPtr<IOrvPMonitorsCollection>& out, bool isNtPlatform);
HRESULT BuildPortsCollection(SpoolerApi& spooler, ComPtr<IOrvPPortsCollection>& out, bool isNtPlatform);
HRESULT BuildProcessorsCollection(SpoolerApi& spooler, ComPtr<IOrvPProcessorsCollection>& out, bool isNtPlatform);
// The local machine's printer-driver directory, empty when the query fails.
std::string ReadPrinterDriverDirectory(SpoolerApi& spooler);

}  // namespace calvix::spooler
