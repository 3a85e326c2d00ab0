#pragma once
// A spooler made of records a test writes down. Each enumeration lays out its records the
// way the real spooler does, texts in the same buffer behind the record array, and can be
// told to report 0 bytes on its sizing call or to fail its second call.
#include <windows.h>
#include <winspool.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "spooler/SpoolerApi.h"

namespace calvix::test {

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
  bool sizingReportsZero = false;
  bool secondCallFails = false;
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

  // What the builds asked for.
  std::vector<DWORD> printerFlags;
  std::vector<DWORD> monitorLevels;
  std::vector<DWORD> jobCountsAsked;
  std::vector<std::string> opened;
  int openQueues = 0;

  BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                    LPDWORD returned) override;
  BOOL OpenPrinter(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) override;
  BOOL EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                LPDWORD needed, LPDWORD returned) override;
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
  bool IsNtPlatform() override { return nt; }

 private:
  std::vector<std::string> handles_;  // handle value n names handles_[n - 1]
};

}  // namespace calvix::test
