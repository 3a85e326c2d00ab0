#include "spooler/SpoolerEvents.h"

#include <cstdio>
#include <new>
#include <utility>

#include "calvix/Contract.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/FailureTrace.h"
#include "platform/Invariant.h"
#include "platform/Status.h"
#include "platform/Trace.h"

namespace calvix::spooler {

namespace {

constexpr std::size_t kFirstTableSize = 4;
constexpr DISPID kEventDispid = 1;

}  // namespace

HRESULT SpoolerEventSource::Create(std::shared_ptr<SpoolerEventSource>& out) {
  out.reset();
  std::shared_ptr<SpoolerEventSource> made;
  try {
    made.reset(new SpoolerEventSource());
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY);
  }
  // Without its wait event the worker could neither park nor be woken.
  if (!made->waitEvent_) return StatusFromLastError();
  out = std::move(made);
  return S_OK;
}

SpoolerEventSource::SpoolerEventSource() : creatorThread_(::GetCurrentThreadId()), slots_(kFirstTableSize) {
  char name[64];
  std::snprintf(name, sizeof name, "EVENT_WAIT_%d_%d", static_cast<int>(creatorThread_),
                static_cast<int>(reinterpret_cast<INT_PTR>(this)));
  Trace("Event created:\r\n\t");
  Trace(name);
  Trace("\r\n");
  waitEvent_.Reset(::CreateEventA(nullptr, FALSE, FALSE, name));
  // Without the table every sink is still reached from the apartment that connected it.
  ::CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     table_.PutVoid());
}

SpoolerEventSource::~SpoolerEventSource() { Close(); }

HRESULT SpoolerEventSource::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return Fail(E_POINTER);
  *cookie = 0;
  if (!sink) return Fail(E_POINTER);
  Slot slot;
  if (FAILED(sink->QueryInterface(DIID__IOrvSpoolerEnumEvents, slot.sink.PutVoid())))
    return Fail(CONNECT_E_CANNOTCONNECT);
  slot.adviseThread = ::GetCurrentThreadId();
  ComPtr<IGlobalInterfaceTable> table;
  {
    CriticalSectionLock lock(lock_);
    table = table_;
  }
  if (table) {
    const ComPtr<IUnknown> registered = Registered(slot);
    slot.inTable = SUCCEEDED(table->RegisterInterfaceInGlobal(registered.Get(), IID_IUnknown, &slot.tableCookie));
  }
  if (!slot.inTable) slot.apartment.reset();
  const HRESULT hr = TakeSlot(slot, cookie);
  if (FAILED(hr)) Revoke(table.Get(), slot);
  return hr;
}

HRESULT SpoolerEventSource::TakeSlot(Slot slot, DWORD* cookie) {
  CriticalSectionLock lock(lock_);
  if (closed_) return Fail(CONNECT_E_ADVISELIMIT);
  std::size_t index = 0;
  while (index < slots_.size() && slots_[index].sink) ++index;
  if (index == slots_.size()) {
    try {
      slots_.resize(slots_.empty() ? kFirstTableSize : slots_.size() * 2);
    } catch (const std::bad_alloc&) {
      return Fail(CONNECT_E_ADVISELIMIT);
    }
  }
  CALVIX_ASSERT(!slots_[index].sink);  // a cookie names one connection at a time
  slots_[index] = std::move(slot);
  *cookie = static_cast<DWORD>(index + 1);
  return S_OK;
}

HRESULT SpoolerEventSource::Unadvise(DWORD cookie) {
  Slot gone;
  ComPtr<IGlobalInterfaceTable> table;
  {
    CriticalSectionLock lock(lock_);
    if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1].sink) return Fail(CONNECT_E_NOCONNECTION);
    gone = std::exchange(slots_[cookie - 1], Slot{});
    table = table_;
  }
  // The table entry and the sink go outside the lock: neither may wait for a worker.
  Revoke(table.Get(), gone);
  return S_OK;
}

HRESULT SpoolerEventSource::Connections(std::vector<SpoolerConnection>& out) {
  out.clear();
  try {
    CriticalSectionLock lock(lock_);
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].sink) out.push_back({slots_[i].sink, static_cast<DWORD>(i + 1)});
  } catch (const std::bad_alloc&) {
    out.clear();
    return Fail(E_OUTOFMEMORY);
  }
  return S_OK;
}

void SpoolerEventSource::Revoke(IGlobalInterfaceTable* table, const Slot& slot) {
  if (table && slot.inTable) table->RevokeInterfaceFromGlobal(slot.tableCookie);
}

ComPtr<IUnknown> SpoolerEventSource::Registered(Slot& slot) {
  // A sink that marshals itself within the process is called directly from every apartment;
  // one that is a proxy already leads to an apartment other than the caller's.
  if (AnyApartmentMayCall(slot.sink.Get()) || IsProxy(slot.sink.Get())) return slot.sink;
  slot.apartment = SinkApartment::OfThisThread();
  if (!slot.apartment) return slot.sink;
  ComPtr<IUnknown> relay;
  if (SUCCEEDED(slot.apartment->MakeRelay(slot.sink.Get(), relay))) return relay;
  slot.apartment.reset();
  return slot.sink;
}

bool SpoolerEventSource::Route(std::size_t index, SinkRoute& route) {
  CriticalSectionLock lock(lock_);
  if (index >= slots_.size() || !slots_[index].sink) return false;
  const Slot& slot = slots_[index];
  if (!slot.inTable) {
    // A sink the table does not know can be called only in its own apartment.
    if (slot.adviseThread != ::GetCurrentThreadId()) return false;
    route.direct = slot.sink;
    return true;
  }
  route.table = table_;
  route.tableCookie = slot.tableCookie;
  route.apartment = slot.apartment;
  return static_cast<bool>(route.table);
}

bool SpoolerEventSource::CallSink(const SinkRoute& route, const VARIANT& value, VARIANT* result, HRESULT& status) {
  // The table is read outside the owner lock: unmarshalling may call into the sink's apartment,
  // whose thread may be waiting for that lock in Advise or Unadvise. An entry revoked
  // meanwhile just fails here.
  ComPtr<IUnknown> sink = route.direct;
  if (!sink) route.table->GetInterfaceFromGlobal(route.tableCookie, IID_IUnknown, sink.PutVoid());
  ComPtr<IDispatch> dispatch;
  if (!sink || FAILED(sink.As(dispatch))) return false;
  VARIANT argument = value;  // the caller keeps what it holds
  DISPPARAMS params{&argument, nullptr, 1, 0};
  ExceptionInfo exception;
  UINT argError = static_cast<UINT>(-1);
  status = dispatch->Invoke(kEventDispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &exception,
                            &argError);
  return true;
}

HRESULT SpoolerEventSource::RaiseSpoolerEvent(const VARIANT& value) {
  std::size_t slots = 0;
  {
    CriticalSectionLock lock(lock_);
    slots = slots_.size();
  }
  HRESULT last = S_OK;
  Variant result;
  for (std::size_t i = 0; i < slots; ++i) {
    SinkRoute route;
    if (!Route(i, route)) continue;
    // From fetching the sink to releasing it, the call counts as one into the sink's apartment,
    // which no longer lets new calls begin once it is ending.
    const SinkApartmentCall call(route.apartment.get());
    if (!call.Allowed()) continue;
    result.Clear();
    CallSink(route, value, result.Get(), last);
  }
  return last;
}

HRESULT SpoolerEventSource::QueueRun(SpoolerApi& spooler, bool& startWorker) {
  startWorker = false;
  {
    CriticalSectionLock lock(lock_);
    if (closed_) return Fail(E_UNEXPECTED);
    try {
      pendingRuns_.push_back(&spooler);
    } catch (const std::bad_alloc&) {
      return Fail(E_OUTOFMEMORY);
    }
    startWorker = !std::exchange(workerStarted_, true);
  }
  ::SetEvent(waitEvent_.Get());
  return S_OK;
}

void SpoolerEventSource::WorkerNotStarted() {
  CriticalSectionLock lock(lock_);
  // Lets the next QueueRun ask for a worker again.
  workerStarted_ = false;
  pendingRuns_.clear();
}

SpoolerApi* SpoolerEventSource::NextRun() {
  for (;;) {
    {
      CriticalSectionLock lock(lock_);
      if (closed_) {
        CALVIX_ASSERT(slots_.empty() && pendingRuns_.empty());  // a closed side holds nothing any more
        return nullptr;
      }
      CALVIX_ASSERT(workerStarted_);  // only the one worker asks for runs
      if (!pendingRuns_.empty()) {
        SpoolerApi* const next = pendingRuns_.front();
        pendingRuns_.pop_front();
        return next;
      }
    }
    // A signal that came while the worker was busy only sends it round the loop once more.
    if (::WaitForSingleObject(waitEvent_.Get(), INFINITE) != WAIT_OBJECT_0) return nullptr;
  }
}

void SpoolerEventSource::Close() {
  std::vector<Slot> gone;
  ComPtr<IGlobalInterfaceTable> table;
  {
    CriticalSectionLock lock(lock_);
    // Makes a second call harmless, as when the destructor follows an explicit Close.
    if (closed_.exchange(true)) return;
    // Moved into a local so that the sinks are released after the lock is left.
    gone.swap(slots_);
    table = std::move(table_);
    pendingRuns_.clear();
  }
  ::SetEvent(waitEvent_.Get());
  for (const Slot& slot : gone) Revoke(table.Get(), slot);
}

}  // namespace calvix::spooler
