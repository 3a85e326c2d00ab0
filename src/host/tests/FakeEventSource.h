#pragma once
// A connectable object for the sink tests: it describes its events with the SpoolerEnum
// coclass of the registered type library (oncomplete is DISPID 1, onprogress 2) and raises
// them on request, on the caller's thread or from a worker in the multithreaded apartment.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <thread>
#include <vector>

#include "host/HostObject.h"
#include "host/NamedDispatch.h"
#include "platform/Handles.h"

namespace calvix::test {
using namespace calvix::host;

enum class ClassInfoKind { Version2, Version1Only, None };

class FakeEventSource : public com::ObjectRoot<com::MultiThreadedCount>,
                        public NamedDispatch,
                        public IConnectionPointContainer,
                        public IConnectionPoint,
                        public IProvideClassInfo2 {
 public:
  // IProvideClassInfo and IProvideClassInfo2 as the kind says.
  struct ClassInfoEntry {
    template <class T>
    static IUnknown* Unknown(T* self) {
      return static_cast<IProvideClassInfo2*>(self);
    }
    template <class T>
    static void* Find(T* self, REFIID iid) {
      if (iid == IID_IProvideClassInfo && self->kind_ != ClassInfoKind::None)
        return static_cast<IProvideClassInfo2*>(self);
      if (iid == IID_IProvideClassInfo2 && self->kind_ == ClassInfoKind::Version2)
        return static_cast<IProvideClassInfo2*>(self);
      return nullptr;
    }
  };
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>, com::Also<IConnectionPointContainer>,
                                       com::Also<IConnectionPoint>, ClassInfoEntry>;

  explicit FakeEventSource(ClassInfoKind kind);

  // Calls every advised sink with the event and one argument; the last sink's status.
  HRESULT Raise(DISPID id, const VARIANT& argument);
  // The same from a new thread in the multithreaded apartment, through the global interface
  // table; the returned event is set when the worker has raised it.
  HANDLE RaiseFromWorker(DISPID id, LONG argument);
  // Raises to a sink that was advised once, even after it was unadvised (a call on its way).
  HRESULT RaiseToFormerSink(std::size_t index, DISPID id, const VARIANT& argument);

  std::size_t SinkCount() const;
  std::size_t AdviseCount() const { return formerSinks_.size(); }

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;
  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** out) override;
  STDMETHODIMP GetGUID(DWORD kind, GUID* out) override;

 protected:
  ~FakeEventSource() override;
  // Script view: Raise(id, value), RaiseFromWorker(id, value), WorkerDone, SinkCount.
  std::span<const DispatchMember> Members() const override;
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) override;

 private:
  struct Sink {
    ComPtr<IDispatch> sink;
    DWORD globalCookie = 0;  // in the global interface table
  };
  ClassInfoKind kind_;
  ComPtr<IGlobalInterfaceTable> table_;
  std::vector<Sink> sinks_;  // slot = cookie - 1; an empty slot was unadvised
  std::vector<ComPtr<IDispatch>> formerSinks_;
  std::vector<std::thread> workers_;
  std::vector<UniqueHandle> workerDone_;
};

}  // namespace calvix::test
