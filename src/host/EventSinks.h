#pragma once
// Event sinking as a Windows script host does it: the object's default source interface is
// found from its class information, a dispatch sink is advised on the matching connection
// point, and every event becomes a call of the script procedure named prefix + event name.
#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostObject.h"
#include "host/NamedDispatch.h"
#include "platform/ComPtr.h"

namespace calvix::host {

// Where the events go: the script's own procedures, called by name.
class EventProcedures {
 public:
  // args are the event's, as the source sent them (last argument first).
  virtual void CallProcedure(std::wstring_view name, DISPPARAMS* args) = 0;

 protected:
  ~EventProcedures() = default;
};

// The dispatch interface an object raises its events on, with the type information that names
// its members.
struct EventSource {
  IID iid = IID_NULL;
  ComPtr<ITypeInfo> typeInfo;
};

// IProvideClassInfo2's default source IID when the object has it, else the [default, source]
// interface of the coclass that IProvideClassInfo describes. E_NOINTERFACE when the object
// describes no events.
HRESULT FindDefaultEventSource(IUnknown* object, EventSource* out);

// Calls the procedure name of a script's dispatch object. S_FALSE when the script has no
// procedure of that name: an event without a handler is not an error.
HRESULT CallScriptProcedure(IDispatch* script, std::wstring_view name, DISPPARAMS* args, EXCEPINFO* exception);

class EventSink : public com::ObjectRoot<com::MultiThreadedCount>, public UntypedDispatch {
 public:
  // Answers the source interface as well as IDispatch, as a connection point asks for it.
  struct SourceEntry {
    template <class T>
    static IUnknown* Unknown(T* self) {
      return static_cast<IDispatch*>(self);
    }
    template <class T>
    static void* Find(T* self, REFIID iid) {
      return iid == self->SourceIid() ? static_cast<IDispatch*>(self) : nullptr;
    }
  };
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>, SourceEntry>;

  EventSink(EventSource source, std::wstring prefix, EventProcedures* target)
      : source_(std::move(source)), prefix_(std::move(prefix)), target_(target) {}

  const IID& SourceIid() const { return source_.iid; }
  // Later events are dropped: a call already on its way may still arrive after Unadvise.
  void Detach() { target_ = nullptr; }

  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

 protected:
  virtual ~EventSink() = default;

 private:
  EventSource source_;
  std::wstring prefix_;
  EventProcedures* target_;  // not owned; cleared by Detach before the target goes
};

// The sinks a script has connected; each is unadvised when it is disconnected or the list goes.
class EventConnections {
 public:
  EventConnections() = default;
  EventConnections(const EventConnections&) = delete;
  EventConnections& operator=(const EventConnections&) = delete;
  ~EventConnections() { DisconnectAll(); }

  // The failing step's status: E_NOINTERFACE (no events described or no connection points),
  // CONNECT_E_NOCONNECTION (no point for the source), or Advise's.
  HRESULT Connect(IUnknown* object, std::wstring_view prefix, EventProcedures* target);
  // Every connection of that object (compared by identity); S_FALSE when there was none.
  HRESULT Disconnect(IUnknown* object);
  void DisconnectAll();
  std::size_t Count() const { return connections_.size(); }

 private:
  struct Connection {
    ComPtr<IUnknown> identity;
    ComPtr<IConnectionPoint> point;
    ComPtr<HostObject<EventSink>> sink;
    DWORD cookie = 0;
  };
  static void Close(Connection& connection);
  std::vector<Connection> connections_;
};

}  // namespace calvix::host
