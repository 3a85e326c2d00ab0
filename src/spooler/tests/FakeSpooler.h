#pragma once
// A spooler made of records a test writes down. Each enumeration lays out its records the
// way the real spooler does, texts in the same buffer behind the record array, and can be
// told to need more room than its records take, to report 0 bytes when a buffer is too small,
// to need more on every call, or to fail a call whose buffer fits.
#include <windows.h>
#include <winspool.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "spooler/SpoolerApi.h"

namespace calvix::test {
using namespace calvix::spooler;

using Text = std::optional<std::string>;  // nullopt: the record's text is null

struct FakePrinter {
  Text name, port, driver, processor, comment;
  std::optional<WORD> driverVersion;  // nullopt: the record has no device mode
  DWORD jobs = 0;
};

struct FakeJob {
  Text printer, user, document, status;
  DWORD statusBits = 0;
  DWORD id = 0;
};

struct FakeDriver {
  Text name, path, monitor, environment, dataFile, configFile, helpFile;
  std::optional<std::string> dependentFiles;  // the raw list, NULs and final empty name included
  Text defaultDataType;
};

struct FakeMonitor {
  Text name, library;
};

struct FakePort {
  Text name, monitor, description;
  DWORD type = 0;
};

enum class Enumeration { Printers, Jobs, Drivers, Monitors, Ports, Processors };

struct CallFault {
  bool shortCallReportsZero = false;  // a too-small buffer is answered with 0 bytes needed
  bool fittingCallFails = false;      // a call whose buffer fits fails with ERROR_INVALID_DATA
  DWORD unusedBytes = 0;              // needed beyond what the records take
  DWORD growthPerCall = 0;            // added to the need after every call
  DWORD grown = 0;                    // what the calls so far have added
};

class FakeSpooler final : public SpoolerApi {
 public:
  bool nt = true;
  std::vector<FakePrinter> printers;
  std::vector<FakePrinter> defaultRecords;  // what PRINTER_ENUM_DEFAULT lists
  Text defaultName;                         // what the default-printer query answers
  std::map<std::string, std::vector<FakeJob>> queues;
  std::vector<FakeDriver> drivers;
  std::vector<FakeMonitor> monitors;
  std::vector<FakePort> ports;
  std::vector<Text> processors;
  Text driverDirectory;
  std::map<Enumeration, CallFault> faults;
  std::map<Enumeration, std::vector<DWORD>> offered;  // the buffer size of every call, null buffer as 0
  std::function<void()> beforeEnumPrinters;           // runs at the start of every printer enumeration
  std::optional<DWORD> registeredPrinters;            // what the registry counts; nullopt: the printers

  // What the builds asked for.
  std::vector<DWORD> printerFlags;
  std::vector<DWORD> monitorLevels;
  std::vector<DWORD> jobCountsAsked;
  std::vector<std::string> opened;
  std::vector<DWORD> openAccess;  // the desired access of each open with defaults
  int openQueues = 0;

  // What the administration members did.
  DWORD deleteError = 0;  // nonzero: the spooler refuses deletions with this error
  std::vector<std::string> deleted;
  std::vector<std::string> aborted;
  struct AddedPrinter {
    std::string server, name, port, driver, processor;
    DWORD level = 0;
    bool restIsBlank = false;  // every other field of the record null or zero
  };
  std::vector<AddedPrinter> added;
  bool addRefused = false;
  int addedHandlesOpen = 0;
  std::vector<std::string> defaultsSet;
  std::vector<std::string> profileWrites;  // "section|key|value"
  std::vector<std::string> broadcasts;     // "window message wParam section"

  BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                    LPDWORD returned) override;
  BOOL OpenPrinter(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) override;
  BOOL EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                LPDWORD returned) override;
  BOOL ClosePrinter(HANDLE printer) override;
  BOOL EnumPrinterDrivers(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned) override;
  BOOL EnumMonitors(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) override;
  BOOL EnumPorts(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) override;
  BOOL EnumPrintProcessors(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                           LPDWORD returned) override;
  BOOL GetPrinterDriverDirectory(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed) override;
  BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size) override;
  BOOL DeletePrinter(HANDLE printer) override;
  BOOL AbortPrinter(HANDLE printer) override;
  HANDLE AddPrinter(LPSTR serverName, DWORD level, LPBYTE printer) override;
  BOOL SetDefaultPrinter(LPCSTR printerName) override;
  BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) override;
  BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool IsNtPlatform() override { return nt; }
  DWORD RegisteredPrinterCount() override { return registeredPrinters.value_or(static_cast<DWORD>(printers.size())); }

 private:
  const std::string* NameOf(HANDLE printer) const;

  std::vector<std::string> handles_;  // handle value n names handles_[n - 1]
};

}  // namespace calvix::test
