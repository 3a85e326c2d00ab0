#pragma once
// The administration members of the spooler root, on the live spooler: make a printer the
// default, remove one, cancel what one is printing, add one. They keep no state between
// calls and report bare statuses, no error records.
#include <windows.h>
#include <oaidl.h>

#include <string>

#include "spooler/SpoolerApi.h"

namespace calvix {

// The printer an argument names: a string (converted with the system's ANSI code page) or a
// printer object of any snapshot. Any other variant type, by-reference forms included, is
// E_INVALIDARG; an object that is no printer fails with the status of that query.
HRESULT ResolvePrinterName(const VARIANT& printer, std::string& name);

// The arguments of AddPrinter are converted into buffers of this size, terminator included.
inline constexpr std::size_t kPrinterFieldBytes = 512;

HRESULT SetDefaultPrinterOn(SpoolerApi& spooler, const VARIANT& printer);
HRESULT RemovePrinterOn(SpoolerApi& spooler, const VARIANT& printer);
HRESULT ClearPrintQueueOn(SpoolerApi& spooler, const VARIANT& printer);
HRESULT AddPrinterOn(SpoolerApi& spooler, BSTR printerName, BSTR portName, BSTR driverName, BSTR processorName);

}  // namespace calvix
