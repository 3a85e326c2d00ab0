#pragma once
// The builds that fill a snapshot's collections from the spooler, one enumeration each:
// usually one call with a buffer sized by the last enumeration of its kind (the printers'
// also by the count of printers the registry lists), and a second call only when the
// spooler reports that buffer too small.
// Each build hands its collection out as soon as it exists, before filling it.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "platform/ComPtr.h"
#include "spooler/SpoolerApi.h"

namespace calvix::spooler {

// The enumerations whose buffer sizes are remembered from one snapshot to the next.
enum class SpoolerKind { Printers, DefaultPrinter, Jobs, Drivers, Monitors, Ports, Processors, Count };

// The bytes the last enumeration of each kind needed, shared by every snapshot of the process
// (snapshots of several objects may run at once: each size is read and written whole).
class EnumerationSizes {
 public:
  // The buffer the first call of an enumeration brings; at least expected bytes, when that is
  // no more than the largest first call.
  DWORD FirstTry(SpoolerKind kind, std::uint64_t expected = 0) const;
  void Remember(SpoolerKind kind, DWORD needed);
  void Forget();

 private:
  std::array<std::atomic<DWORD>, static_cast<std::size_t>(SpoolerKind::Count)> last_{};
};

EnumerationSizes& SnapshotEnumerationSizes();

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
