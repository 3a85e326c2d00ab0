/*
 * Connects the default events of COM objects to procedures named by a prefix plus the event's
 * name. Connect finds the event interface and its type information, builds a sink on them and
 * advises it at the object's connection point. When an event fires, Invoke turns its DISPID into a
 * name through that type information and passes the call to the target. The open connections sit
 * in connections_, and both ways of disconnecting move entries out of it before closing them.
 */
#include "host/EventSinks.h"

#include <algorithm>
#include <iterator>

#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"

namespace calvix::host {

namespace {

// The source interface's own type information, from the library that holds the coclass.
HRESULT SourceTypeInfo(ITypeInfo* coclass, REFIID iid, ComPtr<ITypeInfo>* out) {
  ComPtr<ITypeLib> library;
  UINT index = 0;
  CALVIX_RETURN_IF_FAILED(coclass->GetContainingTypeLib(library.Put(), &index));
  return library->GetTypeInfoOfGuid(iid, out->Put());
}

// The [default, source] entry of the coclass.
HRESULT DefaultSourceOfCoclass(ITypeInfo* coclass, EventSource* out) {
  TypeAttributes attributes;
  CALVIX_RETURN_IF_FAILED(attributes.Load(coclass));
  if (attributes->typekind != TKIND_COCLASS) return E_NOINTERFACE;
  for (UINT i = 0; i < attributes->cImplTypes; ++i) {
    INT flags = 0;
    if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
    // Both flags must be set: with FDEFAULT 1 and FSOURCE 2, an entry flagged 2 is a further event
    // interface and is passed over, while 3 matches, as does 7 with an additional flag.
    if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
      continue;
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> source;
    CALVIX_RETURN_IF_FAILED(coclass->GetRefTypeOfImplType(i, &reference));
    CALVIX_RETURN_IF_FAILED(coclass->GetRefTypeInfo(reference, source.Put()));
    TypeAttributes sourceAttributes;
    CALVIX_RETURN_IF_FAILED(sourceAttributes.Load(source.Get()));
    // Written only after every lookup has succeeded, so a failure leaves the caller's structure
    // untouched.
    out->iid = sourceAttributes->guid;
    out->typeInfo = source;
    return S_OK;
  }
  return E_NOINTERFACE;
}

}  // namespace

HRESULT FindDefaultEventSource(IUnknown* object, EventSource* out) {
  if (!object || !out) return E_POINTER;
  ComPtr<IProvideClassInfo> classInfo;
  if (FAILED(object->QueryInterface(IID_IProvideClassInfo, classInfo.PutVoid())) || !classInfo) return E_NOINTERFACE;
  ComPtr<ITypeInfo> coclass;
  CALVIX_RETURN_IF_FAILED(classInfo->GetClassInfo(coclass.Put()));
  if (!coclass) return E_NOINTERFACE;

  ComPtr<IProvideClassInfo2> classInfo2;
  GUID iid = IID_NULL;
  // The object's own statement of its default event interface comes first. If it gives none, or
  // the coclass's library does not describe that interface, the search falls back to the coclass
  // entries.
  if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo2, classInfo2.PutVoid())) && classInfo2 &&
      SUCCEEDED(classInfo2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid)) && iid != IID_NULL) {
    EventSource source;
    source.iid = iid;
    if (SUCCEEDED(SourceTypeInfo(coclass.Get(), iid, &source.typeInfo))) {
      *out = std::move(source);
      return S_OK;
    }
  }
  return DefaultSourceOfCoclass(coclass.Get(), out);
}

// Returns S_FALSE when the script has no procedure of that name, which lets a caller tell a
// missing handler from one that failed. A value the procedure returns is discarded.
HRESULT CallScriptProcedure(IDispatch* script, std::wstring_view name, DISPPARAMS* args, EXCEPINFO* exception) {
  CALVIX_RETURN_IF_NULL(script);
  Bstr text(name);
  LPOLESTR names[] = {text.Get()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (found == DISP_E_UNKNOWNNAME || found == DISP_E_MEMBERNOTFOUND) return S_FALSE;
  CALVIX_RETURN_IF_FAILED(found);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant result;
  UINT argumentError = 0;
  return script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, args ? args : &none, result.Get(),
                        exception, &argumentError);
}

STDMETHODIMP EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
  // Cleared before any return, so the event source finds an empty result on every path.
  if (result) ::VariantInit(result);
  EventProcedures* target = target_;
  if (!target) return S_OK;
  return NoThrow([&]() -> HRESULT {
    Bstr name;
    UINT found = 0;
    if (FAILED(source_.typeInfo->GetNames(id, name.Put(), 1, &found)) || found == 0) return DISP_E_MEMBERNOTFOUND;
    // The object stays alive while its handler runs, even if the handler disconnects it.
    ComPtr<EventSink> self(this);
    // With the prefix "Drive_" an event named "Done" calls "Drive_Done". The source gets S_OK once
    // the call returns, whatever came of the procedure.
    std::wstring procedure = prefix_;
    procedure += name.View();
    target->CallProcedure(procedure, params);
    return S_OK;
  });
}

HRESULT EventConnections::Connect(IUnknown* object, std::wstring_view prefix, EventProcedures* target) {
  CALVIX_RETURN_IF_NULL(object);
  return NoThrow([&]() -> HRESULT {
    // COM gives the same IUnknown pointer for an object whichever interface is asked, so this
    // pointer is what Disconnect can later compare.
    Connection connection;
    CALVIX_RETURN_IF_FAILED(object->QueryInterface(IID_IUnknown, connection.identity.PutVoid()));
    EventSource source;
    CALVIX_RETURN_IF_FAILED(FindDefaultEventSource(object, &source));
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())) || !container)
      return E_NOINTERFACE;
    const IID iid = source.iid;
    CALVIX_RETURN_IF_FAILED(container->FindConnectionPoint(iid, connection.point.Put()));
    if (!connection.point) return CONNECT_E_NOCONNECTION;
    connection.sink = MakeHostObject<EventSink>(std::move(source), std::wstring(prefix), target);
    if (!connection.sink) return E_OUTOFMEMORY;
    connections_.reserve(connections_.size() + 1);  // nothing can fail once advised
    const HRESULT advised =
        connection.point->Advise(static_cast<IDispatch*>(connection.sink.Get()), &connection.cookie);
    if (FAILED(advised)) {
      // The sink is cut off from its target here too, in case the connection point kept a
      // reference to it despite the failure.
      connection.sink->Detach();
      return advised;
    }
    connections_.push_back(std::move(connection));
    return S_OK;
  });
}

void EventConnections::Close(Connection& connection) {
  // Detaching comes first, so the sink is cut off even if Unadvise fails; its result is ignored.
  connection.sink->Detach();
  connection.point->Unadvise(connection.cookie);
}

HRESULT EventConnections::Disconnect(IUnknown* object) {
  CALVIX_RETURN_IF_NULL(object);
  ComPtr<IUnknown> identity;
  CALVIX_RETURN_IF_FAILED(object->QueryInterface(IID_IUnknown, identity.PutVoid()));
  // Taken out of the list first: an Unadvise may run a handler that connects or disconnects.
  std::vector<Connection> closing;
  // Connections of other objects keep their order in front. For objects A, B, A and a disconnect
  // of A, B stays and both A entries are closed; with no match the answer is S_FALSE.
  auto kept = std::stable_partition(connections_.begin(), connections_.end(),
                                    [&](const Connection& c) { return c.identity.Get() != identity.Get(); });
  std::move(kept, connections_.end(), std::back_inserter(closing));
  connections_.erase(kept, connections_.end());
  for (Connection& connection : closing) Close(connection);
  return closing.empty() ? S_FALSE : S_OK;
}

void EventConnections::DisconnectAll() {
  std::vector<Connection> closing = std::move(connections_);
  // A moved-from vector has no promised content, so it is emptied explicitly. The loop runs over
  // the local list, which a handler that connects or disconnects cannot change.
  connections_.clear();
  for (Connection& connection : closing) Close(connection);
}

}  // namespace calvix::host
