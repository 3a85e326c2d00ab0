#include "spooler/PrinterAdmin.h"

#include <array>
#include <string_view>
#include <utility>

#include "calvix/Contract.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/Trace.h"

namespace calvix::spooler {

namespace {

// Names go to the spooler in the process's ANSI code page, whatever the calling thread's
// locale says.
HRESULT SpoolerText(BSTR text, std::string& out, std::size_t maxBytes) {
  return ArgumentText(text, out, maxBytes, CP_ACP);
}

HRESULT NameOfPrinterObject(IDispatch* object, Bstr& name) {
  if (!object) return Fail(E_INVALIDARG);
  ComPtr<IOrvPrinterRead> printer;
  const HRESULT hr = object->QueryInterface(IID_IOrvPrinterRead, printer.PutVoid());
  if (FAILED(hr)) return hr;
  return printer->get_PrinterName(name.Put());
}

// An open printer handle, closed through the spooler that opened it.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(SpoolerApi& spooler) : spooler_(spooler) {}
  ~OpenedPrinter() {
    if (handle_) spooler_.ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;

  HANDLE* Put() { return &handle_; }
  HANDLE Get() const { return handle_; }

 private:
  SpoolerApi& spooler_;
  HANDLE handle_ = nullptr;
};

HRESULT OpenPrinterNamed(SpoolerApi& spooler, std::string name, OpenedPrinter& opened) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!spooler.OpenPrinter(name.data(), opened.Put(), &defaults)) {
    *opened.Put() = nullptr;
    return Fail(E_FAIL);
  }
  return S_OK;
}

using PrinterField = std::array<char, kPrinterFieldBytes>;
static_assert(kPrinterNameMaxBytes < kPrinterFieldBytes && kPortNameMaxBytes < kPrinterFieldBytes &&
                  kDriverNameMaxBytes < kPrinterFieldBytes && kPrintProcessorNameMaxBytes < kPrinterFieldBytes,
              "every name fits its field with its terminator");

// Text that does not fit the field is refused rather than cut: a shortened name would add
// some other printer than the one asked for.
HRESULT FillField(BSTR text, std::size_t maxBytes, PrinterField& field) {
  std::string converted;
  CALVIX_RETURN_IF_FAILED(SpoolerText(text, converted, maxBytes));
  field.fill('\0');
  converted.copy(field.data(), converted.size());
  return S_OK;
}

}  // namespace

HRESULT PrinterTextOf(const VARIANT& printer, Bstr& text) {
  text.Reset();
  switch (V_VT(&printer)) {
    case VT_BSTR: {
      // The whole string, zero characters included, so that the name check sees them.
      const BSTR given = V_BSTR(&printer);
      text = Bstr(std::wstring_view(given, ::SysStringLen(given)));
      return text.Get() ? S_OK : E_OUTOFMEMORY;
    }
    case VT_DISPATCH:
      return NameOfPrinterObject(V_DISPATCH(&printer), text);
    default:
      return Fail(E_INVALIDARG);
  }
}

HRESULT SpoolerPrinterName(BSTR text, std::string& name) { return SpoolerText(text, name, kPrinterNameMaxBytes); }

HRESULT ResolvePrinterName(const VARIANT& printer, std::string& name) {
  name.clear();
  Bstr text;
  CALVIX_RETURN_IF_FAILED(PrinterTextOf(printer, text));
  return SpoolerPrinterName(text.Get(), name);
}

HRESULT SetDefaultPrinterOn(SpoolerApi& spooler, const VARIANT& printer) {
  std::string name;
  CALVIX_RETURN_IF_FAILED(ResolvePrinterName(printer, name));
  if (spooler.IsNtPlatform()) {
    spooler.SetDefaultPrinter(name.c_str());
  } else {
    // The profile keeps one entry a line: a line break would write entries of its own.
    if (name.find_first_of("\r\n") != std::string::npos) return Fail(E_INVALIDARG);
    static const char kSection[] = "Windows";
    spooler.WriteProfileString(kSection, "Device", name.c_str());
    spooler.SendNotifyMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kSection));
  }
  return S_OK;
}

// For an argument that names no printer, RemovePrinter answers E_FAIL and ClearPrintQueue
// S_OK; a name the spooler would misread is refused by both.
HRESULT RemovePrinterOn(SpoolerApi& spooler, const VARIANT& printer) {
  Bstr text;
  if (FAILED(PrinterTextOf(printer, text))) return Fail(E_FAIL);
  std::string name;
  CALVIX_RETURN_IF_FAILED(SpoolerPrinterName(text.Get(), name));
  OpenedPrinter opened(spooler);
  if (FAILED(OpenPrinterNamed(spooler, std::move(name), opened))) return Fail(E_FAIL);
  if (!spooler.DeletePrinter(opened.Get())) TraceFormat("Delete Error = %d\r\n", static_cast<int>(::GetLastError()));
  return S_OK;
}

HRESULT ClearPrintQueueOn(SpoolerApi& spooler, const VARIANT& printer) {
  Bstr text;
  if (FAILED(PrinterTextOf(printer, text))) return S_OK;
  std::string name;
  CALVIX_RETURN_IF_FAILED(SpoolerPrinterName(text.Get(), name));
  OpenedPrinter opened(spooler);
  if (SUCCEEDED(OpenPrinterNamed(spooler, std::move(name), opened))) spooler.AbortPrinter(opened.Get());
  return S_OK;
}

HRESULT AddPrinterOn(SpoolerApi& spooler, BSTR printerName, BSTR portName, BSTR driverName, BSTR processorName) {
  PrinterField name, port, driver, processor;
  CALVIX_RETURN_IF_FAILED(FillField(printerName, kPrinterNameMaxBytes, name));
  CALVIX_RETURN_IF_FAILED(FillField(portName, kPortNameMaxBytes, port));
  CALVIX_RETURN_IF_FAILED(FillField(driverName, kDriverNameMaxBytes, driver));
  CALVIX_RETURN_IF_FAILED(FillField(processorName, kPrintProcessorNameMaxBytes, processor));
  PRINTER_INFO_2A info{};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = driver.data();
  info.pPrintProcessor = processor.data();
  OpenedPrinter added(spooler);
  *added.Put() = spooler.AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  return S_OK;
}

}  // namespace calvix::spooler
