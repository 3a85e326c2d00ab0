/*
 * Provides a connectable object whose events are fired by hand, from C++ or from a script. Advise
 * fills a slot in sinks_ and registers the sink in the global interface table. Raise calls the
 * slots on the caller's thread, while RaiseFromWorker gives a new thread just the table cookies,
 * from which it fetches its own pointers. Unadvise empties a slot but keeps it, so that later
 * connection cookies still match. Destruction pumps until the workers have signalled, joins them
 * and then revokes the remaining table entries.
 */
#include "host/tests/FakeEventSource.h"

#include "Calvix_h.h"
#include "host/MessagePump.h"
#include "platform/Bstr.h"
#include "platform/Status.h"

namespace calvix::test {
using namespace calvix::host;

namespace {

enum FakeId : DISPID { kRaise = 1, kRaiseFromWorker, kWorkerDone, kSinkCount };
constexpr DispatchMember kMembers[] = {{L"Raise", kRaise},
                                       {L"RaiseFromWorker", kRaiseFromWorker},
                                       {L"WorkerDone", kWorkerDone},
                                       {L"SinkCount", kSinkCount}};

HRESULT InvokeEvent(IDispatch* sink, DISPID id, const VARIANT& argument) {
  // A bitwise copy that takes no reference, so the caller keeps ownership and must keep the value
  // alive during the call.
  VARIANT args[1] = {argument};
  DISPPARAMS params{args, nullptr, 1, 0};
  return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

}  // namespace

FakeEventSource::FakeEventSource(ClassInfoKind kind) : kind_(kind) {
  ::CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     table_.PutVoid());
}

FakeEventSource::~FakeEventSource() {
  // A worker may still wait for this apartment to take its call.
  for (const UniqueHandle& done : workerDone_) PumpMessagesUntil(done.Get(), INFINITE);
  // Joining before pumping could deadlock, as a worker's call may need this thread. It can't be
  // left out either: destroying a joinable std::thread ends the process, and the workers use
  // table_ through a raw pointer.
  for (std::thread& worker : workers_) worker.join();
  for (Sink& sink : sinks_)
    if (sink.globalCookie) table_->RevokeInterfaceFromGlobal(sink.globalCookie);
}

HRESULT FakeEventSource::Raise(DISPID id, const VARIANT& argument) {
  // Stays S_OK when no sink is connected.
  HRESULT hr = S_OK;
  const std::vector<Sink> sinks = sinks_;  // a handler may unadvise
  // The copy holds its own references, so a sink that an earlier handler unadvised in this round
  // is still called.
  for (const Sink& sink : sinks)
    if (sink.sink) hr = InvokeEvent(sink.sink.Get(), id, argument);
  return hr;
}

HANDLE FakeEventSource::RaiseFromWorker(DISPID id, LONG argument) {
  // Cookies cross to the worker instead of pointers, because an interface pointer of one apartment
  // must not be used directly in another.
  std::vector<DWORD> cookies;
  for (const Sink& sink : sinks_)
    if (sink.sink) cookies.push_back(sink.globalCookie);
  // Manual reset, so the event stays set for every later wait: the caller's, the WorkerDone poll
  // and the destructor's. workerDone_ owns the handle; callers must not close it.
  workerDone_.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HANDLE done = workerDone_.back().Get();
  IGlobalInterfaceTable* table = table_.Get();
  workers_.emplace_back([table, cookies, id, argument, done] {
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (DWORD cookie : cookies) {
      ComPtr<IDispatch> sink;
      // A sink that was unadvised before the worker got here has no table entry any more and is
      // skipped.
      if (FAILED(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, sink.PutVoid()))) continue;
      VARIANT value;
      V_VT(&value) = VT_I4;
      V_I4(&value) = argument;
      // For a sink in a single-threaded apartment this blocks until that thread pumps messages.
      InvokeEvent(sink.Get(), id, value);
    }
    ::SetEvent(done);
    ::CoUninitialize();
  });
  return done;
}

// The index counts Advise calls from 0. It equals the connection's cookie minus 1, since both
// lists grow together.
HRESULT FakeEventSource::RaiseToFormerSink(std::size_t index, DISPID id, const VARIANT& argument) {
  return index < formerSinks_.size() ? InvokeEvent(formerSinks_[index].Get(), id, argument) : E_INVALIDARG;
}

std::size_t FakeEventSource::SinkCount() const {
  std::size_t count = 0;
  for (const Sink& sink : sinks_) count += sink.sink ? 1 : 0;
  return count;
}

STDMETHODIMP FakeEventSource::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FakeEventSource::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  CALVIX_RETURN_IF_NULL(out);
  *out = nullptr;
  if (iid != DIID__IOrvSpoolerEnumEvents) return CONNECT_E_NOCONNECTION;
  *out = this;
  // The object is its own connection point. The cast picks one of several COM bases; the reference
  // belongs to the caller.
  static_cast<IDispatch*>(this)->AddRef();
  return S_OK;
}

STDMETHODIMP FakeEventSource::GetConnectionInterface(IID* iid) {
  CALVIX_RETURN_IF_NULL(iid);
  *iid = DIID__IOrvSpoolerEnumEvents;
  return S_OK;
}

STDMETHODIMP FakeEventSource::GetConnectionPointContainer(IConnectionPointContainer** out) {
  CALVIX_RETURN_IF_NULL(out);
  *out = this;
  static_cast<IDispatch*>(this)->AddRef();
  return S_OK;
}

STDMETHODIMP FakeEventSource::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  // As a real point does: the sink must answer the event interface.
  Sink entry;
  if (FAILED(sink->QueryInterface(DIID__IOrvSpoolerEnumEvents, entry.sink.PutVoid()))) return CONNECT_E_CANNOTCONNECT;
  if (table_) table_->RegisterInterfaceInGlobal(entry.sink.Get(), IID_IDispatch, &entry.globalCookie);
  // This reference lasts as long as the source, so RaiseToFormerSink can call the sink after
  // Unadvise.
  formerSinks_.push_back(entry.sink);
  sinks_.push_back(entry);
  *cookie = static_cast<DWORD>(sinks_.size());
  return S_OK;
}

STDMETHODIMP FakeEventSource::Unadvise(DWORD cookie) {
  // Refuses 0, cookies never given out and a second Unadvise of the same cookie.
  if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1].sink) return CONNECT_E_NOCONNECTION;
  Sink& sink = sinks_[cookie - 1];
  if (sink.globalCookie) table_->RevokeInterfaceFromGlobal(sink.globalCookie);
  // Erasing would shift the rest: with cookies 1 and 2, removing the first slot would leave cookie
  // 2 pointing past the end.
  sink = Sink{};
  return S_OK;
}

STDMETHODIMP FakeEventSource::EnumConnections(IEnumConnections** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FakeEventSource::GetClassInfo(ITypeInfo** out) {
  CALVIX_RETURN_IF_NULL(out);
  *out = nullptr;
  ComPtr<ITypeLib> library;
  // Fails unless the type library is registered on the machine.
  CALVIX_RETURN_IF_FAILED(::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, library.Put()));
  return library->GetTypeInfoOfGuid(CLSID_SpoolerEnum, out);
}

STDMETHODIMP FakeEventSource::GetGUID(DWORD kind, GUID* out) {
  CALVIX_RETURN_IF_NULL(out);
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *out = DIID__IOrvSpoolerEnumEvents;
  return S_OK;
}

std::span<const DispatchMember> FakeEventSource::Members() const { return kMembers; }

HRESULT FakeEventSource::InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO*) {
  switch (id) {
    case kRaise:
    case kRaiseFromWorker: {
      LONG event = 0, value = 0;
      if (args.Count() != 2) return DISP_E_BADPARAMCOUNT;
      CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(0), &event));
      CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(1), &value));
      if (id == kRaiseFromWorker) {
        // The returned handle can be dropped, as workerDone_ owns it; a script polls WorkerDone
        // instead.
        RaiseFromWorker(event, value);
        return S_OK;
      }
      VARIANT argument;
      V_VT(&argument) = VT_I4;
      V_I4(&argument) = value;
      Raise(event, argument);
      return S_OK;
    }
    case kWorkerDone: {
      // True when no worker was ever started; with several, all must have finished. The zero
      // timeout polls without blocking.
      bool done = true;
      for (const UniqueHandle& handle : workerDone_)
        done = done && ::WaitForSingleObject(handle.Get(), 0) == WAIT_OBJECT_0;
      if (result) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = done ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    case kSinkCount:
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(SinkCount());
      }
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace calvix::test
