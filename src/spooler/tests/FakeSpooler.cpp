/*
 * Answers the spooler calls from the records a test sets in the public fields, and writes down
 * what each call asked so the test can check it afterwards. The enumerations share Deliver, which
 * runs a fill function twice through a Packer: first to measure, then to write into the caller's
 * buffer. Queue handles are positions in handles_, so the job, delete and abort calls need an
 * earlier OpenPrinter whose handle they turn back into a name. The members that change something
 * only record their arguments and leave the records as they were.
 */
#include "FakeSpooler.h"

#include <cstdio>
#include <cstring>

namespace calvix::test {

namespace {

// The handle AddPrinter hands out; the opened queues count from 1.
constexpr ULONG_PTR kAddedHandle = 0x10000;

// Lays texts and device modes out behind the record array. With no base it only measures.
class Packer {
 public:
  // Both passes must start from the same recordBytes, or the measured size would not match what
  // the writing pass uses.
  Packer(BYTE* base, std::size_t recordBytes) : base_(base), used_(recordBytes) {}

  // The terminator is part of the size: "Laser" takes 6 bytes and an empty text 1, while a null
  // text takes none. The type is qualified because the member of the same name hides it here.
  char* Text(const calvix::test::Text& text) { return text ? Raw(*text + '\0') : nullptr; }
  // Copies by length, so zeros inside the bytes survive. While measuring it returns null but still
  // advances used_.
  char* Raw(const std::string& bytes) {
    char* at = base_ ? reinterpret_cast<char*>(base_ + used_) : nullptr;
    if (at) std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    return at;
  }
  DEVMODEA* DevMode(const std::optional<WORD>& driverVersion) {
    if (!driverVersion) return nullptr;
    // Rounds the offset up to a multiple of 8, so 61 becomes 64. This comes before the base check
    // so that both passes count the same gap.
    used_ = (used_ + 7) & ~std::size_t{7};
    auto* mode = base_ ? reinterpret_cast<DEVMODEA*>(base_ + used_) : nullptr;
    if (mode) {
      *mode = DEVMODEA{};
      mode->dmSize = sizeof(DEVMODEA);
      mode->dmDriverVersion = *driverVersion;
    }
    used_ += sizeof(DEVMODEA);
    return mode;
  }
  std::size_t Used() const { return used_; }

 private:
  BYTE* base_;
  std::size_t used_;
};

// One enumeration answered the spooler's way: the size needed, then the records.
template <class Record, class Source, class Fill>
BOOL Deliver(const std::vector<Source>& sources, Fill fill, CallFault& fault, std::vector<DWORD>& offered,
             LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  offered.push_back(buffer ? size : 0);
  const std::size_t recordBytes = sources.size() * sizeof(Record);
  // For example, with 8-byte pointers two MONITOR_INFO_1A records named "A" and "BC" measure 16 +
  // 2 + 3 = 21 bytes, the texts starting at offsets 16 and 18.
  Packer measure(nullptr, recordBytes);
  for (const Source& source : sources) {
    Record record{};
    fill(measure, source, record);
  }
  const DWORD total = (sources.empty() ? 0 : static_cast<DWORD>(measure.Used())) + fault.unusedBytes + fault.grown;
  // Raised after total is computed, so the first call sees no growth. With a growthPerCall of 10
  // and a need of 100, the calls ask for 100, 110, 120: a buffer sized from the previous answer
  // stays 10 bytes short.
  fault.grown += fault.growthPerCall;
  *needed = total;
  *returned = 0;
  // A null buffer fails even when the list is empty and 0 bytes are needed.
  if (!buffer || size < total) {
    if (fault.shortCallReportsZero) *needed = 0;
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Checked after the size, so a sizing call still gets its normal answer and only the call with a
  // large enough buffer fails.
  if (fault.fittingCallFails) {
    ::SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  Packer write(buffer, recordBytes);
  auto* records = reinterpret_cast<Record*>(buffer);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // The buffer holds whatever the caller left there, and fill sets only some fields; the others
    // must read as zero.
    records[i] = Record{};
    fill(write, sources[i], records[i]);
  }
  *returned = static_cast<DWORD>(sources.size());
  return TRUE;
}

// Used for both passes, so what it packs may depend on nothing but source.
void FillPrinter(Packer& pack, const FakePrinter& source, PRINTER_INFO_2A& record) {
  record.pPrinterName = pack.Text(source.name);
  record.pPortName = pack.Text(source.port);
  record.pDriverName = pack.Text(source.driver);
  record.pPrintProcessor = pack.Text(source.processor);
  record.pComment = pack.Text(source.comment);
  record.pDevMode = pack.DevMode(source.driverVersion);
  record.cJobs = source.jobs;
}

}  // namespace

BOOL FakeSpooler::EnumPrinters(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                               LPDWORD returned) {
  // Runs before the flags are recorded, so a test can block the calling thread here.
  if (beforeEnumPrinters) beforeEnumPrinters();
  printerFlags.push_back(flags);
  if (level != 2) return FALSE;
  // An exact comparison: PRINTER_ENUM_DEFAULT combined with another flag lists printers instead.
  const auto& listed = flags == PRINTER_ENUM_DEFAULT ? defaultRecords : printers;
  return Deliver<PRINTER_INFO_2A>(listed, FillPrinter, faults[Enumeration::Printers], offered[Enumeration::Printers],
                                  buffer, size, needed, returned);
}

BOOL FakeSpooler::OpenPrinter(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) {
  const std::string name = printerName ? printerName : "";
  // Recorded before the lookup, so failed opens show up too.
  opened.push_back(name);
  if (defaults) openAccess.push_back(defaults->DesiredAccess);
  if (!queues.count(name)) {
    ::SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Pushing first makes the first handle 1, keeping 0 invalid. Entries are not removed, so opening
  // one name twice gives two handles. They stay distinct from kAddedHandle while fewer than 65,536
  // opens are made.
  handles_.push_back(name);
  *printer = reinterpret_cast<HANDLE>(handles_.size());
  ++openQueues;
  return TRUE;
}

BOOL FakeSpooler::EnumJobs(HANDLE printer, DWORD, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                           LPDWORD returned) {
  jobCountsAsked.push_back(count);
  const auto index = reinterpret_cast<std::size_t>(printer);
  if (level != 2 || index == 0 || index > handles_.size()) return FALSE;
  // A copy, so cutting it to count leaves the test's queue whole.
  std::vector<FakeJob> jobs = queues[handles_[index - 1]];
  if (jobs.size() > count) jobs.resize(count);
  auto fill = [](Packer& pack, const FakeJob& source, JOB_INFO_2A& record) {
    record.pPrinterName = pack.Text(source.printer);
    record.pUserName = pack.Text(source.user);
    record.pDocument = pack.Text(source.document);
    record.pStatus = pack.Text(source.status);
    record.Status = source.statusBits;
    record.JobId = source.id;
  };
  return Deliver<JOB_INFO_2A>(jobs, fill, faults[Enumeration::Jobs], offered[Enumeration::Jobs], buffer, size, needed,
                              returned);
}

// Only counts: more closes than opens leave a negative number, and the name stays in handles_ so
// that other handles keep their positions.
BOOL FakeSpooler::ClosePrinter(HANDLE printer) {
  if (reinterpret_cast<ULONG_PTR>(printer) == kAddedHandle) {
    --addedHandlesOpen;
    return TRUE;
  }
  --openQueues;
  return TRUE;
}

// The pointer holds only until the next OpenPrinter, which may reallocate handles_.
const std::string* FakeSpooler::NameOf(HANDLE printer) const {
  const auto index = reinterpret_cast<std::size_t>(printer);
  return index == 0 || index > handles_.size() ? nullptr : &handles_[index - 1];
}

BOOL FakeSpooler::DeletePrinter(HANDLE printer) {
  const std::string* name = NameOf(printer);
  if (!name) return FALSE;
  // A refused deletion is not added to deleted.
  if (deleteError) {
    ::SetLastError(deleteError);
    return FALSE;
  }
  deleted.push_back(*name);
  return TRUE;
}

BOOL FakeSpooler::AbortPrinter(HANDLE printer) {
  const std::string* name = NameOf(printer);
  if (!name) return FALSE;
  aborted.push_back(*name);
  return TRUE;
}

HANDLE FakeSpooler::AddPrinter(LPSTR serverName, DWORD level, LPBYTE printer) {
  const auto& info = *reinterpret_cast<const PRINTER_INFO_2A*>(printer);
  // Keeps a null pointer distinguishable from an empty name.
  auto text = [](const char* t) { return t ? std::string(t) : std::string("<null>"); };
  PRINTER_INFO_2A rest = info;
  // With the four recorded names nulled, any difference from a blank record comes from a field the
  // caller was not expected to fill, pServerName included.
  rest.pPrinterName = rest.pPortName = rest.pDriverName = rest.pPrintProcessor = nullptr;
  const PRINTER_INFO_2A blank{};
  // Recorded before the refusal check, so refused additions can be examined as well.
  added.push_back({text(serverName), text(info.pPrinterName), text(info.pPortName), text(info.pDriverName),
                   text(info.pPrintProcessor), level, std::memcmp(&rest, &blank, sizeof rest) == 0});
  if (addRefused) {
    ::SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  ++addedHandlesOpen;
  return reinterpret_cast<HANDLE>(kAddedHandle);
}

BOOL FakeSpooler::SetDefaultPrinter(LPCSTR printerName) {
  defaultsSet.push_back(printerName ? printerName : "<null>");
  return TRUE;
}

BOOL FakeSpooler::WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  // All three strings must be non-null.
  profileWrites.push_back(std::string(section) + "|" + key + "|" + value);
  return TRUE;
}

BOOL FakeSpooler::SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[64];
  // The section is appended outside the fixed array, so its length is not limited. HWND_BROADCAST
  // with WM_SETTINGCHANGE and "Windows" gives "0xffff 0x1a 0 Windows".
  std::snprintf(line, sizeof line, "%#lx %#x %u ", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)),
                message, static_cast<unsigned>(wParam));
  broadcasts.push_back(line + std::string(lParam ? reinterpret_cast<const char*>(lParam) : "<null>"));
  return TRUE;
}

BOOL FakeSpooler::EnumPrinterDrivers(LPSTR, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                     LPDWORD returned) {
  if (level != 3) return FALSE;
  auto fill = [](Packer& pack, const FakeDriver& source, DRIVER_INFO_3A& record) {
    record.cVersion = 3;
    record.pName = pack.Text(source.name);
    record.pEnvironment = pack.Text(source.environment);
    record.pDriverPath = pack.Text(source.path);
    record.pDataFile = pack.Text(source.dataFile);
    record.pConfigFile = pack.Text(source.configFile);
    record.pHelpFile = pack.Text(source.helpFile);
    // Raw, because the list carries its own terminators: "a.dll\0b.dll\0\0" takes exactly 13
    // bytes, where Text would add a fourteenth.
    record.pDependentFiles = source.dependentFiles ? pack.Raw(*source.dependentFiles) : nullptr;
    record.pMonitorName = pack.Text(source.monitor);
    record.pDefaultDataType = pack.Text(source.defaultDataType);
  };
  return Deliver<DRIVER_INFO_3A>(drivers, fill, faults[Enumeration::Drivers], offered[Enumeration::Drivers], buffer,
                                 size, needed, returned);
}

BOOL FakeSpooler::EnumMonitors(LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  monitorLevels.push_back(level);
  // Both levels share this fault and one offered list, so growth from level 1 calls carries over
  // into level 2 calls.
  CallFault& fault = faults[Enumeration::Monitors];
  if (level == 1) {
    auto fill = [](Packer& pack, const FakeMonitor& source, MONITOR_INFO_1A& record) {
      record.pName = pack.Text(source.name);
    };
    return Deliver<MONITOR_INFO_1A>(monitors, fill, fault, offered[Enumeration::Monitors], buffer, size, needed,
                                    returned);
  }
  // Reached for every level other than 1.
  auto fill = [](Packer& pack, const FakeMonitor& source, MONITOR_INFO_2A& record) {
    record.pName = pack.Text(source.name);
    record.pEnvironment = pack.Text(std::string("Windows NT x86"));
    record.pDLLName = pack.Text(source.library);
  };
  return Deliver<MONITOR_INFO_2A>(monitors, fill, fault, offered[Enumeration::Monitors], buffer, size, needed,
                                  returned);
}

BOOL FakeSpooler::EnumPorts(LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (level != 2) return FALSE;
  auto fill = [](Packer& pack, const FakePort& source, PORT_INFO_2A& record) {
    record.pPortName = pack.Text(source.name);
    record.pMonitorName = pack.Text(source.monitor);
    record.pDescription = pack.Text(source.description);
    record.fPortType = source.type;
  };
  return Deliver<PORT_INFO_2A>(ports, fill, faults[Enumeration::Ports], offered[Enumeration::Ports], buffer, size,
                               needed, returned);
}

BOOL FakeSpooler::EnumPrintProcessors(LPSTR, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                      LPDWORD returned) {
  if (level != 1) return FALSE;
  auto fill = [](Packer& pack, const Text& source, PRINTPROCESSOR_INFO_1A& record) {
    record.pName = pack.Text(source);
  };
  return Deliver<PRINTPROCESSOR_INFO_1A>(processors, fill, faults[Enumeration::Processors],
                                         offered[Enumeration::Processors], buffer, size, needed, returned);
}

BOOL FakeSpooler::GetPrinterDriverDirectory(LPSTR, LPSTR, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed) {
  // Without a directory the call fails and leaves needed unwritten.
  if (!driverDirectory) return FALSE;
  *needed = static_cast<DWORD>(driverDirectory->size() + 1);
  if (size < *needed) return FALSE;
  std::memcpy(buffer, driverDirectory->c_str(), *needed);
  return TRUE;
}

BOOL FakeSpooler::GetDefaultPrinter(LPSTR buffer, LPDWORD size) {
  if (!defaultName) {
    *size = 0;
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Size is in and out and counts the terminator: for "Laser" a buffer of 5 fails and reports 6. A
  // missing default reports 0 with another error code, so callers can tell the two failures apart.
  const DWORD wanted = static_cast<DWORD>(defaultName->size() + 1);
  if (!buffer || *size < wanted) {
    *size = wanted;
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, defaultName->c_str(), wanted);
  *size = wanted;
  return TRUE;
}

}  // namespace calvix::test
