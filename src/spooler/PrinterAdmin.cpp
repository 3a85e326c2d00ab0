#include "spooler/PrinterAdmin.h"

#include <array>

#include "contract/Contract.h"
#include "platform/Bstr.h"
#include "platform/Status.h"
#include "platform/ComPtr.h"
#include "platform/Trace.h"

namespace calvix {

namespace {

// Printer names go to the spooler in the process's ANSI code page, whatever the calling
// thread's locale says.
HRESULT ToSystemAnsi(BSTR text, std::string& out) {
  out.clear();
  const int length = static_cast<int>(::SysStringLen(text));
  if (length == 0) return S_OK;
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return E_INVALIDARG;
  out.resize(static_cast<std::size_t>(bytes));
  ::WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
  return S_OK;
}

HRESULT NameOfPrinterObject(IDispatch* object, std::string& name) {
  if (!object) return E_INVALIDARG;
  ComPtr<IOrvPrinterRead> printer;
  const HRESULT hr = object->QueryInterface(IID_IOrvPrinterRead, printer.PutVoid());
  if (FAILED(hr)) return hr;
  Bstr text;
  CALVIX_RETURN_IF_FAILED(printer->get_PrinterName(text.Put()));
  return ToSystemAnsi(text.Get(), name);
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

HRESULT OpenPrinterFromVariant(SpoolerApi& spooler, const VARIANT& printer, OpenedPrinter& opened) {
  std::string name;
  CALVIX_RETURN_IF_FAILED(ResolvePrinterName(printer, name));
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!spooler.OpenPrinter(name.data(), opened.Put(), &defaults)) {
    *opened.Put() = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

using PrinterField = std::array<char, kPrinterFieldBytes>;

// Text that does not fit the field is refused rather than cut: a shortened name would add
// some other printer than the one asked for.
HRESULT FillField(BSTR text, PrinterField& field) {
  std::string converted;
  CALVIX_RETURN_IF_FAILED(ToSystemAnsi(text, converted));
  if (converted.size() >= field.size()) return E_INVALIDARG;
  field.fill('\0');
  converted.copy(field.data(), converted.size());
  return S_OK;
}

}  // namespace

HRESULT ResolvePrinterName(const VARIANT& printer, std::string& name) {
  name.clear();
  switch (V_VT(&printer)) {
    case VT_BSTR:
      return ToSystemAnsi(V_BSTR(&printer), name);
    case VT_DISPATCH:
      return NameOfPrinterObject(V_DISPATCH(&printer), name);
    default:
      return E_INVALIDARG;
  }
}

HRESULT SetDefaultPrinterOn(SpoolerApi& spooler, const VARIANT& printer) {
  std::string name;
  CALVIX_RETURN_IF_FAILED(ResolvePrinterName(printer, name));
  if (spooler.IsNtPlatform()) {
    spooler.SetDefaultPrinter(name.c_str());
  } else {
    static const char kSection[] = "Windows";
    spooler.WriteProfileString(kSection, "Device", name.c_str());
    spooler.SendNotifyMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kSection));
  }
  return S_OK;
}

HRESULT RemovePrinterOn(SpoolerApi& spooler, const VARIANT& printer) {
  OpenedPrinter opened(spooler);
  if (FAILED(OpenPrinterFromVariant(spooler, printer, opened))) return E_FAIL;
  if (!spooler.DeletePrinter(opened.Get())) TraceFormat("Delete Error = %d\r\n", static_cast<int>(::GetLastError()));
  return S_OK;
}

HRESULT ClearPrintQueueOn(SpoolerApi& spooler, const VARIANT& printer) {
  OpenedPrinter opened(spooler);
  if (SUCCEEDED(OpenPrinterFromVariant(spooler, printer, opened))) spooler.AbortPrinter(opened.Get());
  return S_OK;
}

HRESULT AddPrinterOn(SpoolerApi& spooler, BSTR printerName, BSTR portName, BSTR driverName, BSTR processorName) {
  PrinterField name, port, driver, processor;
  CALVIX_RETURN_IF_FAILED(FillField(printerName, name));
  CALVIX_RETURN_IF_FAILED(FillField(portName, port));
  CALVIX_RETURN_IF_FAILED(FillField(driverName, driver));
  CALVIX_RETURN_IF_FAILED(FillField(processorName, processor));
  PRINTER_INFO_2A info{};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = driver.data();
  info.pPrintProcessor = processor.data();
  OpenedPrinter added(spooler);
  *added.Put() = spooler.AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  return S_OK;
}

}  // namespace calvix
