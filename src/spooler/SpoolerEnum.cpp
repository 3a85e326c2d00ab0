#include "spooler/SpoolerEnum.h"

#include <memory>
#include <new>
#include <utility>

#include "contract/TypeInfoHolder.h"
#include "module/Module.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "spooler/ConnectionEnumerators.h"
#include "spooler/PrinterAdmin.h"

namespace calvix {

namespace {

// What one asynchronous worker owns: its request, a share of the event side (the object
// itself may go first), and what keeps the server's code loaded until the thread is gone.
struct AsyncRun {
  std::shared_ptr<SpoolerEventSource> events;
  SnapshotRequest request;
  ModuleLockHolder moduleLock;  // DllCanUnloadNow answers S_FALSE while the worker runs
  UniqueLibrary library;        // freed by the worker's very last call
};

DWORD WINAPI SnapshotWorker(void* parameter) {
  std::unique_ptr<AsyncRun> run(static_cast<AsyncRun*>(parameter));
  const int code = SpoolerQueryThread(run->request);
  const HMODULE library = run->library.Release();
  run.reset();
  // The code that ends the thread must not be unloaded under it.
  if (library) ::FreeLibraryAndExitThread(library, static_cast<DWORD>(code));
  return static_cast<DWORD>(code);
}

HRESULT PinServerCode(UniqueLibrary& library) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&SnapshotWorker)), &module))
    return StatusFromLastError();
  library.Reset(module);
  return S_OK;
}

}  // namespace

HRESULT CSpoolerEnum::FinalConstruct() { return SpoolerEventSource::Create(events_); }

void CSpoolerEnum::FinalRelease() {
  // Signals the wait event first, then lets the sinks and their table entries go.
  if (events_) events_->Close();
  events_.reset();
}

STDMETHODIMP CSpoolerEnum::GetSnapshotAsync() {
  return NoThrow([&] {
    auto run = std::make_unique<AsyncRun>();
    run->events = events_;
    run->request.owner = events_.get();
    run->request.async = true;
    run->request.spooler = spooler_;
    CALVIX_RETURN_IF_FAILED(PinServerCode(run->library));
    UniqueHandle thread(::CreateThread(nullptr, 0, &SnapshotWorker, run.get(), 0, nullptr));
    if (!thread) return StatusFromLastError();
    static_cast<void>(run.release());  // the worker owns it now
    return S_OK;
  });
}

STDMETHODIMP CSpoolerEnum::GetSnapshot(IOrvSpoolerRead** SpoolerRead) {
  if (!SpoolerRead) return E_POINTER;
  *SpoolerRead = nullptr;
  return NoThrow([&] {
    SnapshotRequest request;
    request.owner = events_.get();
    request.spooler = spooler_;
    SpoolerQueryThread(request);
    *SpoolerRead = request.result.Detach();  // null when no root could be made
    return S_OK;
  });
}

STDMETHODIMP CSpoolerEnum::SetDefaultPrinter(VARIANT Printer) {
  return NoThrow([&] { return SetDefaultPrinterOn(*spooler_, Printer); });
}

STDMETHODIMP CSpoolerEnum::RemovePrinter(VARIANT Printer) {
  return NoThrow([&] { return RemovePrinterOn(*spooler_, Printer); });
}

STDMETHODIMP CSpoolerEnum::AddPrinter(BSTR PrinterName, BSTR PortName, BSTR DriverName, BSTR PrintProcessorName) {
  return NoThrow([&] { return AddPrinterOn(*spooler_, PrinterName, PortName, DriverName, PrintProcessorName); });
}

STDMETHODIMP CSpoolerEnum::ClearPrintQueue(VARIANT Printer) {
  return NoThrow([&] { return ClearPrintQueueOn(*spooler_, Printer); });
}

STDMETHODIMP CSpoolerEnum::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return NoThrow([&] {
    auto points = std::make_shared<ConnectionPointEnumerator::Items>();
    points->emplace_back(static_cast<IConnectionPoint*>(this));
    return ConnectionPointEnumerator::Make(std::move(points), out);
  });
}

STDMETHODIMP CSpoolerEnum::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != DIID__IOrvSpoolerEnumEvents) return CONNECT_E_NOCONNECTION;
  return ComPtr<IConnectionPoint>(this).CopyTo(out);
}

STDMETHODIMP CSpoolerEnum::GetConnectionInterface(IID* out) {
  if (!out) return E_POINTER;
  *out = DIID__IOrvSpoolerEnumEvents;
  return S_OK;
}

STDMETHODIMP CSpoolerEnum::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  return ComPtr<IConnectionPointContainer>(this).CopyTo(out);
}

STDMETHODIMP CSpoolerEnum::Advise(IUnknown* sink, DWORD* cookie) {
  return NoThrow([&] { return events_->Advise(sink, cookie); });
}

STDMETHODIMP CSpoolerEnum::Unadvise(DWORD cookie) {
  return NoThrow([&] { return events_->Unadvise(cookie); });
}

STDMETHODIMP CSpoolerEnum::EnumConnections(IEnumConnections** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return NoThrow([&] {
    auto connections = std::make_shared<ConnectionEnumerator::Items>();
    CALVIX_RETURN_IF_FAILED(events_->Connections(*connections));
    return ConnectionEnumerator::Make(std::move(connections), out);
  });
}

STDMETHODIMP CSpoolerEnum::GetClassInfo(ITypeInfo** out) {
  return TypeInfoOf<SpoolerEnum>().GetTypeInfo(LOCALE_USER_DEFAULT, out);
}

STDMETHODIMP CSpoolerEnum::GetGUID(DWORD kind, GUID* out) {
  if (!out) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_FAIL;
  *out = DIID__IOrvSpoolerEnumEvents;
  return S_OK;
}

}  // namespace calvix
