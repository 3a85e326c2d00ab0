#include "spooler/SpoolerEnum.h"

#include <memory>
#include <new>
#include <utility>

#include "com/TypeInfoHolder.h"
#include "com/Module.h"
#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "spooler/ConnectionEnumerators.h"
#include "spooler/PrinterAdmin.h"

namespace calvix::spooler {

namespace {

// What the object's asynchronous worker owns: a share of the event side (the object itself
// may go first), and what keeps the server's code loaded until the thread is gone.
struct AsyncWorker {
  std::shared_ptr<SpoolerEventSource> events;
  com::ModuleLockHolder moduleLock;  // DllCanUnloadNow answers S_FALSE while the worker lives
  UniqueLibrary library;             // freed by the worker's very last call
};

// Runs the object's asynchronous snapshots one after another, then stays parked in the
// multithreaded apartment, where the snapshots it delivered live, until the object is gone.
DWORD WINAPI SnapshotWorker(void* parameter) {
  std::unique_ptr<AsyncWorker> worker(static_cast<AsyncWorker*>(parameter));
  const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  int code = kSnapshotComplete;
  while (SpoolerApi* spooler = worker->events->NextRun()) {
    SnapshotRequest request;
    request.owner = worker->events.get();
    request.async = true;
    request.spooler = spooler;
    code = SpoolerQueryThread(request);
  }
  if (SUCCEEDED(joined)) ::CoUninitialize();
  const HMODULE library = worker->library.Release();
  worker.reset();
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

HRESULT StartWorker(const std::shared_ptr<SpoolerEventSource>& events) {
  auto worker = std::make_unique<AsyncWorker>();
  worker->events = events;
  CALVIX_RETURN_IF_FAILED(PinServerCode(worker->library));
  UniqueHandle thread(::CreateThread(nullptr, 0, &SnapshotWorker, worker.get(), 0, nullptr));
  if (!thread) return StatusFromLastError();
  static_cast<void>(worker.release());  // the thread owns it now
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
    bool startWorker = false;
    CALVIX_RETURN_IF_FAILED(events_->QueueRun(*spooler_, startWorker));
    if (!startWorker) return S_OK;
    const HRESULT started = StartWorker(events_);
    if (FAILED(started)) events_->WorkerNotStarted();
    return started;
  });
}

STDMETHODIMP CSpoolerEnum::GetSnapshot(IOrvSpoolerRead** SpoolerRead) {
  if (!SpoolerRead) return Fail(E_POINTER);
  *SpoolerRead = nullptr;
  return NoThrow([&] {
    // A sink may release this object from inside a progress handler. The run therefore holds
    // its own share of the event side and of the server, as the worker does, and reads
    // nothing of the object's once it has begun.
    const std::shared_ptr<SpoolerEventSource> events = events_;
    const com::ModuleLockHolder moduleLock;
    SnapshotRequest request;
    request.owner = events.get();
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
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  return NoThrow([&] {
    auto points = std::make_shared<ConnectionPointEnumerator::Items>();
    points->emplace_back(static_cast<IConnectionPoint*>(this));
    return ConnectionPointEnumerator::Make(std::move(points), out);
  });
}

STDMETHODIMP CSpoolerEnum::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  if (iid != DIID__IOrvSpoolerEnumEvents) return Fail(CONNECT_E_NOCONNECTION);
  return ComPtr<IConnectionPoint>(this).CopyTo(out);
}

STDMETHODIMP CSpoolerEnum::GetConnectionInterface(IID* out) {
  if (!out) return Fail(E_POINTER);
  *out = DIID__IOrvSpoolerEnumEvents;
  return S_OK;
}

STDMETHODIMP CSpoolerEnum::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return Fail(E_POINTER);
  return ComPtr<IConnectionPointContainer>(this).CopyTo(out);
}

STDMETHODIMP CSpoolerEnum::Advise(IUnknown* sink, DWORD* cookie) {
  return NoThrow([&] { return events_->Advise(sink, cookie); });
}

STDMETHODIMP CSpoolerEnum::Unadvise(DWORD cookie) {
  return NoThrow([&] { return events_->Unadvise(cookie); });
}

STDMETHODIMP CSpoolerEnum::EnumConnections(IEnumConnections** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  return NoThrow([&] {
    auto connections = std::make_shared<ConnectionEnumerator::Items>();
    CALVIX_RETURN_IF_FAILED(events_->Connections(*connections));
    return ConnectionEnumerator::Make(std::move(connections), out);
  });
}

STDMETHODIMP CSpoolerEnum::GetClassInfo(ITypeInfo** out) {
  return com::TypeInfoOf<SpoolerEnum>().GetTypeInfo(LOCALE_USER_DEFAULT, out);
}

STDMETHODIMP CSpoolerEnum::GetGUID(DWORD kind, GUID* out) {
  if (!out) return Fail(E_POINTER);
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return Fail(E_FAIL);
  *out = DIID__IOrvSpoolerEnumEvents;
  return S_OK;
}

}  // namespace calvix::spooler
