#include "spooler/SpoolerApi.h"

#include <mutex>

#include "platform/ProcAddress.h"
#include "platform/RegistryOpen.h"
#include "platform/SystemLibrary.h"

namespace calvix::spooler {

namespace {

using EnumPrintersFn = BOOL(WINAPI*)(DWORD, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using OpenPrinterFn = BOOL(WINAPI*)(LPSTR, LPHANDLE, LPPRINTER_DEFAULTSA);
using EnumJobsFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using ClosePrinterFn = BOOL(WINAPI*)(HANDLE);
using EnumWithEnvironmentFn = BOOL(WINAPI*)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using EnumPlainFn = BOOL(WINAPI*)(LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using DriverDirectoryFn = BOOL(WINAPI*)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD);
using DefaultPrinterFn = BOOL(WINAPI*)(LPSTR, LPDWORD);
using PrinterHandleFn = BOOL(WINAPI*)(HANDLE);
using AddPrinterFn = HANDLE(WINAPI*)(LPSTR, DWORD, LPBYTE);
using SetDefaultPrinterFn = BOOL(WINAPI*)(LPCSTR);

// These two entry points are looked up by export number, not by name.
constexpr WORD kDefaultPrinterOrdinal = 201;
constexpr WORD kSetDefaultPrinterOrdinal = 202;

// Where the NT family keeps a key for every local printer, and one for every printer
// connection of the user.
constexpr char kLocalPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr char kPrinterConnectionsKey[] = "Printers\\Connections";

// The entry points of winspool.drv, resolved once. A missing library or entry point leaves
// its slot empty and the call fails as the spooler would, with a last error. The library
// stays loaded for the rest of the process: freeing it would fall into our own unload,
// under the loader lock, where FreeLibrary must not be called.
struct WinspoolEntries {
  // Null marks a missing entry point, which Forward and AddPrinter test for. The initial value
  // matters because LoadEntries writes no slot at all when the library cannot be loaded.
  EnumPrintersFn enumPrinters = nullptr;
  OpenPrinterFn openPrinter = nullptr;
  EnumJobsFn enumJobs = nullptr;
  ClosePrinterFn closePrinter = nullptr;
  EnumWithEnvironmentFn enumPrinterDrivers = nullptr;
  EnumPlainFn enumMonitors = nullptr;
  EnumPlainFn enumPorts = nullptr;
  EnumWithEnvironmentFn enumPrintProcessors = nullptr;
  DriverDirectoryFn driverDirectory = nullptr;
  DefaultPrinterFn defaultPrinter = nullptr;
  PrinterHandleFn deletePrinter = nullptr;
  PrinterHandleFn abortPrinter = nullptr;
  AddPrinterFn addPrinter = nullptr;
  SetDefaultPrinterFn setDefaultPrinter = nullptr;
};

// Fn is deduced from the slot, so the address takes the signature the slot was declared with.
// Nothing checks that signature against the library: a wrong parameter list or calling convention
// would show only when the call is made.
template <class Fn>
void Resolve(HMODULE library, LPCSTR name, Fn& slot) {
  slot = ProcAddress<Fn>(library, name);
}

// Loaded with the thread's redirection on: a file-utility object may have switched it off here.
void LoadEntries(WinspoolEntries& entries) {
  const HMODULE library = LoadSystemLibrary("winspool.drv");
  if (!library) return;
  Resolve(library, "EnumPrintersA", entries.enumPrinters);
  Resolve(library, "OpenPrinterA", entries.openPrinter);
  Resolve(library, "EnumJobsA", entries.enumJobs);
  Resolve(library, "ClosePrinter", entries.closePrinter);
  Resolve(library, "EnumPrinterDriversA", entries.enumPrinterDrivers);
  Resolve(library, "EnumMonitorsA", entries.enumMonitors);
  Resolve(library, "EnumPortsA", entries.enumPorts);
  Resolve(library, "EnumPrintProcessorsA", entries.enumPrintProcessors);
  Resolve(library, "GetPrinterDriverDirectoryA", entries.driverDirectory);
  // MAKEINTRESOURCEA puts the ordinal in the low word of the name pointer, the form in which the
  // export lookup tells a number from a name: 201 travels as the pointer value 0xC9.
  Resolve(library, MAKEINTRESOURCEA(kDefaultPrinterOrdinal), entries.defaultPrinter);
  Resolve(library, "DeletePrinter", entries.deletePrinter);
  Resolve(library, "AbortPrinter", entries.abortPrinter);
  Resolve(library, "AddPrinterA", entries.addPrinter);
  Resolve(library, MAKEINTRESOURCEA(kSetDefaultPrinterOrdinal), entries.setDefaultPrinter);
}

// Sets a last error so that a caller reading it after the FALSE does not act on a value left by an
// earlier call. It differs from ERROR_INSUFFICIENT_BUFFER, which the enumerations take as a
// request for a larger buffer.
BOOL Unavailable() {
  ::SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

// The number of subkeys of root\path; 0 when the key cannot be read.
DWORD SubkeyCount(HKEY root, const char* path) {
  UniqueHkey key;
  DWORD subkeys = 0;
  if (OpenKeyForReading(root, path, key) != ERROR_SUCCESS ||
      ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  return subkeys;
}

// Calls the entry point when it could be resolved.
template <class Fn, class... Args>
BOOL Forward(Fn fn, Args... args) {
  // Nothing runs after the entry point returns, so its last error reaches the caller intact. With
  // an empty slot the output parameters are not written, so callers must give them a value
  // beforehand.
  return fn ? fn(args...) : Unavailable();
}

class WinspoolSpooler final : public SpoolerApi {
 public:
  BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                    LPDWORD returned) override {
    return Forward(Entries().enumPrinters, flags, name, level, buffer, size, needed, returned);
  }
  BOOL OpenPrinter(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) override {
    return Forward(Entries().openPrinter, printerName, printer, defaults);
  }
  BOOL EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                LPDWORD returned) override {
    return Forward(Entries().enumJobs, printer, firstJob, count, level, buffer, size, needed, returned);
  }
  BOOL ClosePrinter(HANDLE printer) override { return Forward(Entries().closePrinter, printer); }
  BOOL EnumPrinterDrivers(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned) override {
    return Forward(Entries().enumPrinterDrivers, name, environment, level, buffer, size, needed, returned);
  }
  BOOL EnumMonitors(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) override {
    return Forward(Entries().enumMonitors, name, level, buffer, size, needed, returned);
  }
  BOOL EnumPorts(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) override {
    return Forward(Entries().enumPorts, name, level, buffer, size, needed, returned);
  }
  BOOL EnumPrintProcessors(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                           LPDWORD returned) override {
    return Forward(Entries().enumPrintProcessors, name, environment, level, buffer, size, needed, returned);
  }
  BOOL GetPrinterDriverDirectory(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed) override {
    return Forward(Entries().driverDirectory, name, environment, level, buffer, size, needed);
  }
  BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size) override {
    return Forward(Entries().defaultPrinter, buffer, size);
  }
  BOOL DeletePrinter(HANDLE printer) override { return Forward(Entries().deletePrinter, printer); }
  BOOL AbortPrinter(HANDLE printer) override { return Forward(Entries().abortPrinter, printer); }
  HANDLE AddPrinter(LPSTR serverName, DWORD level, LPBYTE printer) override {
    if (const AddPrinterFn add = Entries().addPrinter) return add(serverName, level, printer);
    Unavailable();
    return nullptr;
  }
  BOOL SetDefaultPrinter(LPCSTR printerName) override { return Forward(Entries().setDefaultPrinter, printerName); }
  BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) override {
    return ::WriteProfileStringA(section, key, value);
  }
  BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::SendNotifyMessageA(window, message, wParam, lParam);
  }
  bool IsNtPlatform() override {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    return ::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  }
  DWORD RegisteredPrinterCount() override {
    return SubkeyCount(HKEY_LOCAL_MACHINE, kLocalPrintersKey) + SubkeyCount(HKEY_CURRENT_USER, kPrinterConnectionsKey);
  }

 private:
  // Snapshots may run on several threads at once; the library is loaded by the first.
  const WinspoolEntries& Entries() {
    // Other threads wait here until the first has filled the table; after that it is not written
    // again, so the reference can be read without a lock. A failed load also uses up the flag: the
    // slots then stay empty for the life of the process.
    std::call_once(loaded_, [this] { LoadEntries(entries_); });
    return entries_;
  }

  std::once_flag loaded_;
  WinspoolEntries entries_;
};

}  // namespace

SpoolerApi& SystemSpooler() {
  // Constructed on the first call, which the language makes thread-safe. Construction does not
  // load the library; that waits for Entries().
  static WinspoolSpooler spooler;
  return spooler;
}

}  // namespace calvix::spooler
