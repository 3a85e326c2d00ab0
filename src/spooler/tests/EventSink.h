#pragma once
// A native event sink for SpoolerEnum objects: an IDispatch in the test's single-threaded
// apartment that writes down every call it receives, and a message pump to let the calls in.
// A free-threaded sink instead takes its calls on the raising thread itself, unmarshalled.
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Handles.h"

namespace calvix::test {

struct ReceivedEvent {
  std::string sink;  // the receiving sink's label
  DISPID id = 0;
  WORD flags = 0;
  UINT arguments = 0;
  VARTYPE type = VT_EMPTY;
  LONG percent = -1;           // VT_I4 argument
  ComPtr<IDispatch> snapshot;  // VT_DISPATCH argument
};

// Every sink of a test writes into one log, so the order between sinks shows.
using EventLog = std::vector<ReceivedEvent>;

class EventSink final : public IDispatch {
 public:
  // A new sink with one reference, owned by the returned pointer.
  static ComPtr<EventSink> Make(std::string label, EventLog& log);
  // The same, aggregating the free-threaded marshaler: any apartment calls it directly, from
  // any thread. Read its log only once no event can arrive any more.
  static ComPtr<EventSink> MakeFreeThreaded(std::string label, EventLog& log);

  // Runs inside the handler, after the event was written down (on the raising thread for a
  // free-threaded sink).
  std::function<void(const ReceivedEvent&)> onEvent;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

 private:
  EventSink(std::string label, EventLog& log) : label_(std::move(label)), log_(log) {}
  ~EventSink() = default;

  LONG count_ = 0;
  std::string label_;
  EventLog& log_;
  CriticalSection logLock_;     // a free-threaded sink may be called from several threads
  ComPtr<IUnknown> marshaler_;  // the free-threaded marshaler, when aggregated
};

// Dispatches this thread's messages until done() holds.
void PumpUntil(const std::function<bool()>& done);

// Connects sink to spooler's connection point; returns the cookie (0 on failure).
DWORD Connect(IDispatch* spooler, IUnknown* sink);
HRESULT Disconnect(IDispatch* spooler, DWORD cookie);

// The progress values of the events in the log received by sink, and the snapshots.
std::vector<LONG> ProgressOf(const EventLog& log, const std::string& sink);
std::vector<ComPtr<IDispatch>> SnapshotsOf(const EventLog& log, const std::string& sink);

}  // namespace calvix::test
