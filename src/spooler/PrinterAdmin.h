#pragma once
// The administration members of the spooler root, on the live spooler: make a printer the
// default, remove one, cancel what one is printing, add one. They keep no state between
// calls and report bare statuses, no error records. A name that holds a zero character or is
// longer than its limit (spooler/SpoolerLimits.h) is refused with E_INVALIDARG before any
// spooler call, by every member.
#include <windows.h>
#include <oaidl.h>

#include <string>

#include "platform/Bstr.h"
#include "spooler/SpoolerApi.h"
#include "spooler/SpoolerLimits.h"

namespace calvix::spooler {

// The printer an argument names: a string or a printer object of any snapshot, whose
// PrinterName is taken. Any other variant type, by-reference forms included, is E_INVALIDARG;
// an object that is no printer fails with the status of that query.
HRESULT PrinterTextOf(const VARIANT& printer, Bstr& text);
// A printer name as the spooler calls take it, in the system's ANSI code page (not the
// thread's): a name holding a zero character or longer than kPrinterNameMaxBytes is E_INVALIDARG.
HRESULT SpoolerPrinterName(BSTR text, std::string& name);
// Both steps: the name an argument gives the spooler.
HRESULT ResolvePrinterName(const VARIANT& printer, std::string& name);

HRESULT SetDefaultPrinterOn(SpoolerApi& spooler, const VARIANT& printer);
HRESULT RemovePrinterOn(SpoolerApi& spooler, const VARIANT& printer);
HRESULT ClearPrintQueueOn(SpoolerApi& spooler, const VARIANT& printer);
HRESULT AddPrinterOn(SpoolerApi& spooler, BSTR printerName, BSTR portName, BSTR driverName, BSTR processorName);

}  // namespace calvix::spooler
