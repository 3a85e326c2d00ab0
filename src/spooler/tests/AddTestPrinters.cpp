// Gives the private Wine prefix a few printers for the tests that read the real spooler.
// Safe to run again: what is already there is left alone. Exit code 0 when every printer
// exists afterwards.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <iterator>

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
};

// A new prefix has no printer driver; Wine's PostScript driver serves every test printer.
bool InstallDriver() {
  char environment[] = "Windows NT x86";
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
  std::printf("AddPrinterDriverExA failed: %lu\n", error);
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

}  // namespace

int main() {
  if (!InstallDriver()) return 1;
  int failures = 0;
  for (const TestPrinter& printer : kPrinters) failures += AddTestPrinter(printer) ? 0 : 1;
  std::printf("test printers ready: %d of %d\n", static_cast<int>(std::size(kPrinters)) - failures,
              static_cast<int>(std::size(kPrinters)));
  return failures;
}
