#pragma once
// The print spooler as the snapshot builds and the administration members see it: the ANSI
// enumeration calls, the queue handle calls, the driver-directory and default-printer
// queries, the calls that change printers, the profile entry and broadcast by which older
// platforms learn the default printer, the platform family, and the count of printers the
// registry lists.
// Each member passes the spooler's own result, records and last error straight through;
// everything the system decides about them happens in front of this interface, so tests
// can stand in their own records.
#include <windows.h>
#include <winspool.h>

namespace calvix::spooler {

class SpoolerApi {
 public:
  virtual ~SpoolerApi() = default;

  virtual BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned) = 0;
  virtual BOOL OpenPrinter(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) = 0;
  virtual BOOL EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                        LPDWORD needed, LPDWORD returned) = 0;
  virtual BOOL ClosePrinter(HANDLE printer) = 0;
  virtual BOOL EnumPrinterDrivers(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                  LPDWORD returned) = 0;
  virtual BOOL EnumMonitors(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) = 0;
  virtual BOOL EnumPorts(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) = 0;
  virtual BOOL EnumPrintProcessors(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                   LPDWORD needed, LPDWORD returned) = 0;
  virtual BOOL GetPrinterDriverDirectory(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                         LPDWORD needed) = 0;
  // The spooler library's default-printer query (its export 201): size in characters, NUL included.
  virtual BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size) = 0;
  virtual BOOL DeletePrinter(HANDLE printer) = 0;
  virtual BOOL AbortPrinter(HANDLE printer) = 0;
  virtual HANDLE AddPrinter(LPSTR serverName, DWORD level, LPBYTE printer) = 0;
  // The spooler library's default-printer setter (its export 202).
  virtual BOOL SetDefaultPrinter(LPCSTR printerName) = 0;
  virtual BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) = 0;
  virtual BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // True on the NT platform family, as the version query reports it.
  virtual bool IsNtPlatform() = 0;
  // The printers the registry lists, without asking the spooler: the subkeys of the local
  // printers' key and of the user's printer connections. 0 where neither can be read.
  virtual DWORD RegisteredPrinterCount() = 0;
};

// The real spooler. Its library is loaded on the first call that needs it, never at the
// server's own load: loading it is expensive on a machine with many printers, and most
// scripts never touch the spooler.
SpoolerApi& SystemSpooler();

}  // namespace calvix::spooler
