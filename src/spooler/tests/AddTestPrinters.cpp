// Gives the private Wine prefix a few printers for the tests that read the real spooler.
// Safe to run again: what is already there is left alone. Exit code 0 when every printer
// exists afterwards.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

const char kDriverName[] = "Calvix Test PostScript";

struct TestPrinter {
  const char* name;
  const char* port;
  const char* comment;  // null: the printer has none
};

const TestPrinter kPrinters[] = {
    {"Calvix Test Laser", "LPT1:", "Second floor, by the window"},
    {"Calvix Test File", "FILE:", nullptr},
    {"Calvix Test Serial", "COM1:", "Label printer"},
    // Made the default and removed by the host's administration script; back on every run.
    {"Calvix Test Spare", "FILE:", nullptr},
};

// A new prefix has no printer driver; Wine's PostScript driver serves every test printer.
// A printer can be added only with a driver of the spooler's own environment. A 64-bit
// process installs the driver for 32-bit processes too, as a 64-bit machine's administrator
// does: the 32-bit clients of the same prefix then list the same drivers as the 64-bit ones.
const char* const kDriverEnvironments[] = {
#ifdef _WIN64
    "Windows x64",
#endif
    "Windows NT x86",
};

bool InstallDriver(const char* environmentName) {
  char environment[32];
  std::snprintf(environment, sizeof environment, "%s", environmentName);
  char name[sizeof kDriverName];
  std::snprintf(name, sizeof name, "%s", kDriverName);
  char file[] = "wineps.drv";
  DRIVER_INFO_3A driver{};
  driver.cVersion = 3;
  driver.pName = name;
  driver.pEnvironment = environment;
  driver.pDriverPath = file;
  driver.pDataFile = file;
  driver.pConfigFile = file;
  if (::AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) return true;
  std::printf("AddPrinterDriverExA(%s) failed: %lu\n", environmentName, error);
  return false;
}

bool PrinterExists(const char* name) {
  HANDLE printer = nullptr;
  if (!::OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) return false;
  ::ClosePrinter(printer);
  return true;
}

bool AddTestPrinter(const TestPrinter& wanted) {
  if (PrinterExists(wanted.name)) return true;
  char processor[] = "winprint";
  char datatype[] = "RAW";  // a printer without a data type cannot be opened
  PRINTER_INFO_2A info{};
  info.pPrinterName = const_cast<char*>(wanted.name);
  info.pPortName = const_cast<char*>(wanted.port);
  info.pDriverName = const_cast<char*>(kDriverName);
  info.pPrintProcessor = processor;
  info.pDatatype = datatype;
  info.pComment = const_cast<char*>(wanted.comment);
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!printer) {
    std::printf("AddPrinterA(%s) failed: %lu\n", wanted.name, ::GetLastError());
    return false;
  }
  ::ClosePrinter(printer);
  return true;
}

// Printers that scripts add have no data type, and Wine opens (so deletes) no such printer:
// what an earlier run added leaves through the registry entries Wine's spooler keeps.
const char* const kLeftovers[] = {"Calvix Host Added"};

void SweepLeftover(const char* name) {
  ::RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                   (std::string("System\\CurrentControlSet\\Control\\Print\\Printers\\") + name).c_str());
  for (const char* list : {"Devices", "PrinterPorts"}) {
    HKEY key = nullptr;
    const std::string path = std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\") + list;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) continue;
    ::RegDeleteValueA(key, name);
    ::RegCloseKey(key);
  }
}

}  // namespace

int main() {
  for (const char* name : kLeftovers) SweepLeftover(name);
  for (const char* environment : kDriverEnvironments)
    if (!InstallDriver(environment)) return 1;
  int failures = 0;
  for (const TestPrinter& printer : kPrinters) failures += AddTestPrinter(printer) ? 0 : 1;
  std::printf("test printers ready: %d of %d\n", static_cast<int>(std::size(kPrinters)) - failures,
              static_cast<int>(std::size(kPrinters)));
  return failures;
}
