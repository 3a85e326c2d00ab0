/*
 * Records the events a spooler object raises, so that tests can examine them. Connect attaches a
 * sink to the object's connection point and returns the cookie Disconnect needs. Invoke turns each
 * call into a ReceivedEvent, appends it to the shared log and then calls onEvent. PumpUntil keeps
 * messages moving while a test waits, and ProgressOf and SnapshotsOf pick one sink's entries out
 * of the log by label.
 */
#include "EventSink.h"

#include <ocidl.h>

#include <new>

namespace calvix::test {

ComPtr<EventSink> EventSink::Make(std::string label, EventLog& log) {
  return ComPtr<EventSink>(new EventSink(std::move(label), log));
}

// With the free-threaded marshaler, other apartments of the process get a direct pointer, so
// Invoke runs on the raising thread. If the marshaler can't be made, the result is empty.
ComPtr<EventSink> EventSink::MakeFreeThreaded(std::string label, EventLog& log) {
  ComPtr<EventSink> sink = Make(std::move(label), log);
  if (FAILED(::CoCreateFreeThreadedMarshaler(static_cast<IDispatch*>(sink.Get()), sink->marshaler_.Put()))) return {};
  return sink;
}

STDMETHODIMP EventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A sink without the marshaler falls through to E_NOINTERFACE, and COM then uses standard
  // marshalling.
  if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, out);
  // The event interface is a dispinterface, called only through IDispatch, so one pointer serves
  // all three identifiers.
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IOrvSpoolerEnumEvents) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) EventSink::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&count_)); }

STDMETHODIMP_(ULONG) EventSink::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const LONG count = ::InterlockedDecrement(&count_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP EventSink::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP EventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP EventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  ReceivedEvent event;
  event.sink = label_;
  event.id = id;
  event.flags = flags;
  event.arguments = params ? params->cArgs : 0;
  if (event.arguments > 0) {
    // DISPPARAMS stores arguments in reverse, so index 0 is the last one, or the only one.
    const VARIANT& argument = params->rgvarg[0];
    event.type = V_VT(&argument);
    if (event.type == VT_I4) event.percent = V_I4(&argument);
    // The ComPtr takes its own reference, since the argument belongs to the caller and may be
    // cleared after the call.
    if (event.type == VT_DISPATCH) event.snapshot = ComPtr<IDispatch>(V_DISPATCH(&argument));
  }
  {
    // The lock covers only the append; onEvent runs after it is released, so a slow handler does
    // not hold up other threads' entries.
    CriticalSectionLock lock(logLock_);
    log_.push_back(event);
  }
  if (onEvent) onEvent(event);
  return S_OK;
}

// Calls into a single-threaded apartment arrive as window messages, so a plain wait on such a
// thread would block the very events awaited.
void PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // A message just dispatched may have met the condition; checking here avoids a needless wait
    // of up to 20 ms.
    if (done()) return;
    // The timeout only makes the loop look at done() again.
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

namespace {

ComPtr<IConnectionPoint> PointOf(IDispatch* spooler) {
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(spooler->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())))
    container->FindConnectionPoint(DIID__IOrvSpoolerEnumEvents, point.Put());
  return point;
}

}  // namespace

// A cookie of 0 means no connection was made, whether the point was not found or Advise failed.
DWORD Connect(IDispatch* spooler, IUnknown* sink) {
  DWORD cookie = 0;
  if (ComPtr<IConnectionPoint> point = PointOf(spooler)) point->Advise(sink, &cookie);
  return cookie;
}

HRESULT Disconnect(IDispatch* spooler, DWORD cookie) {
  ComPtr<IConnectionPoint> point = PointOf(spooler);
  return point ? point->Unadvise(cookie) : E_NOINTERFACE;
}

std::vector<LONG> ProgressOf(const EventLog& log, const std::string& sink) {
  std::vector<LONG> values;
  for (const ReceivedEvent& event : log)
    if (event.sink == sink && event.type == VT_I4) values.push_back(event.percent);
  return values;
}

// The copies hold their own references, so the snapshots stay alive even if the log is cleared.
std::vector<ComPtr<IDispatch>> SnapshotsOf(const EventLog& log, const std::string& sink) {
  std::vector<ComPtr<IDispatch>> snapshots;
  for (const ReceivedEvent& event : log)
    if (event.sink == sink && event.type == VT_DISPATCH) snapshots.push_back(event.snapshot);
  return snapshots;
}

}  // namespace calvix::test
