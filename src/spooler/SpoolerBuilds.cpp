#include "spooler/SpoolerBuilds.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "platform/Bstr.h"
#include "platform/FailureTrace.h"
#include "platform/Invariant.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/Trace.h"
#include "spooler/SpoolerCollections.h"
#include "spooler/SpoolerLimits.h"
#include "spooler/SpoolerText.h"

namespace calvix::spooler {

namespace {

// In bytes, terminating NUL included. The directory query is made once with this size and is not
// repeated with a larger buffer.
constexpr DWORD kDriverDirectorySize = 512;

// The records of one enumeration, in the buffer that also holds their texts.
class RecordBuffer {
 public:
  RecordBuffer() = default;
  // Moving the owner does not move the bytes, so the text pointers inside the records, which point
  // into this same buffer, stay valid.
  RecordBuffer(std::unique_ptr<BYTE[]> bytes, DWORD size, DWORD count)
      : bytes_(std::move(bytes)), size_(size), count_(count) {}

  // Never more records than the buffer can hold, whatever count the spooler reported.
  template <class Record>
  std::span<const Record> Records() const {
    if (!bytes_) return {};
    const DWORD fitting = size_ / sizeof(Record);
    const DWORD count = std::min(count_, fitting);
    CALVIX_ASSERT(std::uint64_t{count} * sizeof(Record) <= size_);
    return {reinterpret_cast<const Record*>(bytes_.get()), count};
  }

  // The bytes from text to the end of the buffer; the reading limit for text outside it.
  std::size_t BytesFrom(const char* text) const {
    // In a 4096-byte buffer, a text at offset 4000 may be read for 96 bytes. A null pointer fails
    // the range test and gets the fixed limit.
    const auto* at = reinterpret_cast<const BYTE*>(text);
    const BYTE* begin = bytes_.get();
    if (begin && at >= begin && at < begin + size_) return static_cast<std::size_t>(begin + size_ - at);
    return kDependentFilesLimit;
  }

 private:
  std::unique_ptr<BYTE[]> bytes_;
  DWORD size_ = 0;
  DWORD count_ = 0;
};

// Returns null instead of throwing when memory runs out, which Enumerate turns into no records.
// The bytes are left uninitialised, so only what the spooler reports as written may be read.
std::unique_ptr<BYTE[]> BufferOf(DWORD size) { return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[size]); }

// call(buffer, size, needed, returned) is one spooler enumeration. Under a spooler with many
// printers each call costs as much as building every record, and a sizing call costs as much as
// the real one: so the first call already brings a buffer as large as the last enumeration of
// this kind needed, or the expected bytes, or a generous guess, and only a too-small buffer is
// grown, once, to the size the spooler reports. Any other failure, and a second failure, leave
// no records.
template <class Call>
RecordBuffer Enumerate(SpoolerKind kind, Call call, std::uint64_t expected = 0) {
  EnumerationSizes& sizes = SnapshotEnumerationSizes();
  DWORD size = sizes.FirstTry(kind, expected);
  std::unique_ptr<BYTE[]> bytes = BufferOf(size);
  if (!bytes) return {};
  DWORD needed = 0;
  DWORD returned = 0;
  if (call(bytes.get(), size, &needed, &returned)) {
    sizes.Remember(kind, needed);
    return RecordBuffer(std::move(bytes), size, returned);
  }
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return {};
  sizes.Remember(kind, needed);
  CALVIX_ASSERT(needed > size);  // the one second call brings a larger buffer
  size = needed;
  bytes = BufferOf(size);
  if (!bytes) return {};
  returned = 0;
  if (!call(bytes.get(), size, &needed, &returned)) return {};
  return RecordBuffer(std::move(bytes), size, returned);
}

// Gives two pointers to one object: the concrete one lets the build add items, the interface one
// goes to the caller. When creation fails, out is already empty; when a build fails later, out
// keeps the partly filled collection.
template <class Collection, class Interface>
HRESULT CreateCollection(ComPtr<com::ComObject<Collection>>& collection, ComPtr<Interface>& out) {
  out.Reset();
  CALVIX_RETURN_IF_FAILED(com::MakeObject<Collection>(collection));
  out = ComPtr<Interface>(static_cast<Interface*>(collection.Get()));
  return S_OK;
}

// A printer without a device mode has no driver version to read, so that field becomes empty text
// instead of following a null pointer.
PrinterItemFields PrinterFieldsOf(const PRINTER_INFO_2A& record) {
  return PrinterItemFields{RecordText(record.pPrinterName),
                           RecordText(record.pPortName),
                           RecordText(record.pDriverName),
                           record.pDevMode ? DriverVersionText(record.pDevMode->dmDriverVersion) : std::string(),
                           RecordText(record.pPrintProcessor),
                           RecordText(record.pComment),
                           record.cJobs};
}

RecordBuffer EnumeratePrinters(SpoolerApi& spooler, DWORD flags, std::uint64_t expected) {
  const SpoolerKind kind = flags == PRINTER_ENUM_DEFAULT ? SpoolerKind::DefaultPrinter : SpoolerKind::Printers;
  return Enumerate(
      kind,
      [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return spooler.EnumPrinters(flags, nullptr, 2, buffer, size, needed, returned);
      },
      expected);
}

// What the printers' records may take, from the count the registry gives without the spooler:
// so that even a process's first enumeration of many printers is one call (a sizing call, or a
// cheaper level, would cost the spooler a pass over every printer as well).
std::uint64_t ExpectedPrinterBytes(SpoolerApi& spooler) {
  return std::uint64_t{spooler.RegisteredPrinterCount()} * kPrinterRecordAllowance;
}

HRESULT BlankPrinter(ComPtr<IOrvPrinterRead>& out) { return CreatePrinterItem({}, out); }

// Gets the name in two calls, then returns the collection's item of that name. The first call's
// result is ignored because size alone decides: it stays 0 when there is nothing to report, and
// for a name such as "Laser" it becomes 6, NUL included. No default, a failed second call or no
// collection gives a blank printer, while a failed lookup returns its own status.
HRESULT DefaultPrinterByQuery(SpoolerApi& spooler, ComPtr<IOrvPrinterRead>& out, IOrvPrintersCollection* printers) {
  DWORD size = 0;
  spooler.GetDefaultPrinter(nullptr, &size);
  if (size == 0) return BlankPrinter(out);
  std::vector<char> name(size, '\0');
  if (!spooler.GetDefaultPrinter(name.data(), &size) || !printers) return BlankPrinter(out);
  Bstr wanted;
  // strnlen drops the terminating NUL and whatever follows it, which would otherwise become part
  // of the lookup key; it also stays within the buffer if no NUL was written.
  CALVIX_RETURN_IF_FAILED(
      ToAutomationString(std::string(name.data(), ::strnlen(name.data(), name.size())), wanted.Put()));
  return printers->Find(wanted.Get(), out.Put());
}

HRESULT DefaultPrinterByEnumeration(SpoolerApi& spooler, ComPtr<IOrvPrinterRead>& out) {
  const RecordBuffer records = EnumeratePrinters(spooler, PRINTER_ENUM_DEFAULT, 0);
  const auto printers = records.Records<PRINTER_INFO_2A>();
  if (printers.empty()) return BlankPrinter(out);
  if (printers.size() > 1) Trace("Hmmm...strange...more than one default printer?\r\n");
  return CreatePrinterItem(PrinterFieldsOf(printers.front()), out);
}

// The printer's queue, open for the jobs build and closed through the same spooler.
class PrinterQueue {
 public:
  // The name is copied because OpenPrinter takes a writable string. After a failed open the handle
  // is forced to null, so the destructor never closes a value the failed call may have left
  // behind.
  PrinterQueue(SpoolerApi& spooler, std::string name) : spooler_(spooler), name_(std::move(name)) {
    if (!spooler_.OpenPrinter(name_.data(), &handle_, nullptr)) handle_ = nullptr;
  }
  ~PrinterQueue() {
    if (handle_) spooler_.ClosePrinter(handle_);
  }
  PrinterQueue(const PrinterQueue&) = delete;
  PrinterQueue& operator=(const PrinterQueue&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  SpoolerApi& spooler_;
  std::string name_;
  HANDLE handle_ = nullptr;
};

}  // namespace

DWORD EnumerationSizes::FirstTry(SpoolerKind kind, std::uint64_t expected) const {
  const DWORD last = last_[static_cast<std::size_t>(kind)].load(std::memory_order_relaxed);
  // A little room above the last size, so that a printer or a job added since fits as well.
  const std::uint64_t roomy = std::uint64_t{last} + last / 8 + 4096;
  const std::uint64_t wanted = std::max(roomy, expected);
  return static_cast<DWORD>(
      std::max<std::uint64_t>(kFirstEnumerationBytes, std::min<std::uint64_t>(wanted, kLargestRememberedBytes)));
}

// Relaxed order is enough because the sizes are independent hints that guard no other data; an
// outdated one costs at most a second spooler call or some spare memory.
void EnumerationSizes::Remember(SpoolerKind kind, DWORD needed) {
  last_[static_cast<std::size_t>(kind)].store(needed, std::memory_order_relaxed);
}

// Zero puts every kind back to the state before its first enumeration.
void EnumerationSizes::Forget() {
  for (std::atomic<DWORD>& last : last_) last.store(0, std::memory_order_relaxed);
}

EnumerationSizes& SnapshotEnumerationSizes() {
  static EnumerationSizes sizes;
  return sizes;
}

HRESULT BuildPrintersCollection(SpoolerApi& spooler, ComPtr<IOrvPrintersCollection>& out, PrinterCensus& census,
                                bool isNtPlatform) {
  census = PrinterCensus{};
  ComPtr<com::ComObject<COrvPrintersCollection>> collection;
  CALVIX_RETURN_IF_FAILED(CreateCollection(collection, out));
  const DWORD flags = isNtPlatform ? PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS : PRINTER_ENUM_LOCAL;
  const RecordBuffer records = EnumeratePrinters(spooler, flags, ExpectedPrinterBytes(spooler));
  for (const PRINTER_INFO_2A& record : records.Records<PRINTER_INFO_2A>()) {
    census.jobTotal += record.cJobs;
    if (record.cJobs != 0) census.queuesWithJobs.push_back(RecordText(record.pPrinterName));
    ComPtr<IOrvPrinterRead> item;
    if (SUCCEEDED(CreatePrinterItem(PrinterFieldsOf(record), item))) collection->AddItem(item.Get());
  }
  CALVIX_ASSERT(census.queuesWithJobs.size() <= records.Records<PRINTER_INFO_2A>().size());
  return S_OK;
}

HRESULT BuildDefaultPrinter(SpoolerApi& spooler, ComPtr<IOrvPrinterRead>& out, IOrvPrintersCollection* printers,
                            bool isNtPlatform) {
  out.Reset();
  try {
    return isNtPlatform ? DefaultPrinterByQuery(spooler, out, printers) : DefaultPrinterByEnumeration(spooler, out);
  } catch (const std::bad_alloc&) {
    out.Reset();
    return Fail(E_FAIL);
  }
}

HRESULT BuildJobsCollection(SpoolerApi& spooler, ComPtr<IOrvPJobsCollection>& out, const PrinterCensus& census,
                            bool /*isNtPlatform*/) {
  ComPtr<com::ComObject<COrvPJobsCollection>> collection;
  CALVIX_RETURN_IF_FAILED(CreateCollection(collection, out));
  if (census.jobTotal == 0) return S_OK;
  CALVIX_ASSERT(!census.queuesWithJobs.empty());  // a total above 0 has a printer that reported jobs
  for (const std::string& printerName : census.queuesWithJobs) {
    const PrinterQueue queue(spooler, printerName);
    if (!queue.Handle()) continue;
    const RecordBuffer records =
        Enumerate(SpoolerKind::Jobs, [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
          return spooler.EnumJobs(queue.Handle(), 0, census.jobTotal, 2, buffer, size, needed, returned);
        });
    for (const JOB_INFO_2A& record : records.Records<JOB_INFO_2A>()) {
      JobItemFields fields{RecordText(record.pPrinterName),
                           RecordText(record.pUserName),
                           RecordText(record.pDocument),
                           RecordText(record.pStatus),
                           record.Status,
                           record.JobId};
      ComPtr<IOrvPJobRead> item;
      if (SUCCEEDED(CreateJobItem(std::move(fields), item))) collection->AddItem(item.Get());
    }
  }
  return S_OK;
}

HRESULT BuildDriversCollection(SpoolerApi& spooler, ComPtr<IOrvPDriversCollection>& out, bool /*isNtPlatform*/) {
  ComPtr<com::ComObject<COrvPDriversCollection>> collection;
  CALVIX_RETURN_IF_FAILED(CreateCollection(collection, out));
  const RecordBuffer records =
      Enumerate(SpoolerKind::Drivers, [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return spooler.EnumPrinterDrivers(nullptr, nullptr, 3, buffer, size, needed, returned);
      });
  for (const DRIVER_INFO_3A& record : records.Records<DRIVER_INFO_3A>()) {
    // The dependent files are a list of several NUL-terminated strings, not one text, so the join
    // also gets the number of bytes it may read.
    DriverItemFields fields{RecordText(record.pName),
                            RecordText(record.pDriverPath),
                            RecordText(record.pMonitorName),
                            RecordText(record.pEnvironment),
                            RecordText(record.pDataFile),
                            RecordText(record.pConfigFile),
                            RecordText(record.pHelpFile),
                            JoinDependentFiles(record.pDependentFiles, records.BytesFrom(record.pDependentFiles)),
                            RecordText(record.pDefaultDataType)};
    ComPtr<IOrvPDriverRead> item;
    // An item that cannot be created ends the build with its status, unlike in the printers and
    // jobs builds, which skip it. A failed add is only traced.
    CALVIX_RETURN_IF_FAILED(CreateDriverItem(std::move(fields), item));
    if (FAILED(collection->AddItem(item.Get()))) Trace("Unable to assign content\n");
  }
  return S_OK;
}

HRESULT BuildMonitorsCollection(SpoolerApi& spooler, ComPtr<IOrvPMonitorsCollection>& out, bool isNtPlatform) {
  ComPtr<com::ComObject<COrvPMonitorsCollection>> collection;
  CALVIX_RETURN_IF_FAILED(CreateCollection(collection, out));
  // Outside the NT family only level 1 exists, which names no library.
  const DWORD level = isNtPlatform ? 2 : 1;
  const RecordBuffer records =
      Enumerate(SpoolerKind::Monitors, [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return spooler.EnumMonitors(nullptr, level, buffer, size, needed, returned);
      });
  auto add = [&](MonitorItemFields fields) {
    ComPtr<IOrvPMonitorRead> item;
    CALVIX_RETURN_IF_FAILED(CreateMonitorItem(std::move(fields), item));
    collection->AddItem(item.Get());
    return S_OK;
  };
  // The record type must match the level that was requested, because the two records differ in
  // size and a wrong one would misread every entry after the first.
  if (level == 2) {
    for (const MONITOR_INFO_2A& record : records.Records<MONITOR_INFO_2A>())
      CALVIX_RETURN_IF_FAILED(add({RecordText(record.pName), RecordText(record.pDLLName)}));
  } else {
    // A single space stands in for the library name.
    for (const MONITOR_INFO_1A& record : records.Records<MONITOR_INFO_1A>())
      CALVIX_RETURN_IF_FAILED(add({RecordText(record.pName), " "}));
  }
  return S_OK;
}

// Asks for level 2 on every platform. A port whose item cannot be created ends the build, and the
// ports added so far stay in out.
HRESULT BuildPortsCollection(SpoolerApi& spooler, ComPtr<IOrvPPortsCollection>& out, bool /*isNtPlatform*/) {
  ComPtr<com::ComObject<COrvPPortsCollection>> collection;
  CALVIX_RETURN_IF_FAILED(CreateCollection(collection, out));
  const RecordBuffer records =
      Enumerate(SpoolerKind::Ports, [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return spooler.EnumPorts(nullptr, 2, buffer, size, needed, returned);
      });
  for (const PORT_INFO_2A& record : records.Records<PORT_INFO_2A>()) {
    ComPtr<IOrvPPortRead> item;
    CALVIX_RETURN_IF_FAILED(CreatePortItem(record, item));
    collection->AddItem(item.Get());
  }
  return S_OK;
}

// Level 1 holds just the name, so the collection takes the text directly and no item objects are
// made.
HRESULT BuildProcessorsCollection(SpoolerApi& spooler, ComPtr<IOrvPProcessorsCollection>& out, bool /*isNtPlatform*/) {
  ComPtr<com::ComObject<COrvPProcessorsCollection>> collection;
  CALVIX_RETURN_IF_FAILED(CreateCollection(collection, out));
  const RecordBuffer records =
      Enumerate(SpoolerKind::Processors, [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return spooler.EnumPrintProcessors(nullptr, nullptr, 1, buffer, size, needed, returned);
      });
  for (const PRINTPROCESSOR_INFO_1A& record : records.Records<PRINTPROCESSOR_INFO_1A>())
    collection->AddProcessorName(RecordText(record.pName));
  return S_OK;
}

std::string ReadPrinterDriverDirectory(SpoolerApi& spooler) {
  char directory[kDriverDirectorySize] = {};
  DWORD needed = 0;
  // A path that does not fit the buffer fails like any other error and gives empty text.
  if (!spooler.GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), kDriverDirectorySize,
                                         &needed))
    return std::string();
  return std::string(directory, ::strnlen(directory, kDriverDirectorySize));
}

}  // namespace calvix::spooler
