#include "spooler/SinkApartment.h"

#include <objbase.h>

#include <map>
#include <utility>

#include "calvix/Contract.h"
#include "com/ComObject.h"
#include "platform/Status.h"

namespace calvix::spooler {

namespace {

// The apartments that have sinks connected, by their thread. An apartment leaves as it ends,
// so a thread that joins a new apartment later gets a new entry.
struct ApartmentTable {
  CriticalSection lock;
  std::map<DWORD, std::weak_ptr<SinkApartment>> byThread;
};

ApartmentTable& Apartments() {
  static ApartmentTable table;
  return table;
}

bool InSingleThreadedApartment() {
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  return SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

// Told of the uninitialisations of the thread it is registered on.
class UninitializeSpy : public IInitializeSpy, public com::ObjectRoot<com::MultiThreadedCount> {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IInitializeSpy>>;
  explicit UninitializeSpy(std::shared_ptr<SinkApartment> apartment) : apartment_(std::move(apartment)) {}

  STDMETHODIMP PreInitialize(DWORD, DWORD) override { return S_OK; }
  STDMETHODIMP PostInitialize(HRESULT initialized, DWORD, DWORD) override { return initialized; }
  STDMETHODIMP PreUninitialize(DWORD references) override {
    // The spy may be revoked, and so destroyed, inside Ending: nothing of it is used after.
    if (references == 1) std::shared_ptr<SinkApartment>(apartment_)->Ending();
    return S_OK;
  }
  STDMETHODIMP PostUninitialize(DWORD) override { return S_OK; }

 private:
  std::shared_ptr<SinkApartment> apartment_;
};

// A sink's stand-in in the sink's own apartment: every call goes on to the sink, and the
// relay's end, on the apartment's thread, may revoke the apartment's spy.
class SinkRelay : public IDispatch, public com::ObjectRoot<com::MultiThreadedCount> {
 public:
  struct EventInterface {
    template <class T>
    static IUnknown* Unknown(T* self) {
      return static_cast<IDispatch*>(self);
    }
    template <class T>
    static void* Find(T* self, REFIID iid) {
      return iid == IID_IDispatch || iid == DIID__IOrvSpoolerEnumEvents ? static_cast<IDispatch*>(self) : nullptr;
    }
  };
  using Interfaces = com::InterfaceMap<EventInterface>;

  SinkRelay(std::shared_ptr<SinkApartment> apartment, ComPtr<IDispatch> sink)
      : apartment_(std::move(apartment)), sink_(std::move(sink)) {}
  HRESULT FinalConstruct() { return apartment_->RelayMade(); }
  void FinalRelease() {
    sink_.Reset();
    apartment_->RelayGone();
  }

  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return sink_->GetTypeInfoCount(count); }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override {
    return sink_->GetTypeInfo(index, locale, out);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return sink_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    return sink_->Invoke(id, iid, locale, flags, params, result, exception, argError);
  }

 private:
  std::shared_ptr<SinkApartment> apartment_;
  ComPtr<IDispatch> sink_;
};

}  // namespace

bool AnyApartmentMayCall(IUnknown* sink) {
  constexpr CLSID kInProcFreeMarshaler = {0x0000033A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  ComPtr<IMarshal> marshal;
  if (!sink || FAILED(sink->QueryInterface(IID_IMarshal, marshal.PutVoid())) || !marshal) return false;
  CLSID reader{};
  return SUCCEEDED(
             marshal->GetUnmarshalClass(IID_IUnknown, sink, MSHCTX_INPROC, nullptr, MSHLFLAGS_TABLESTRONG, &reader)) &&
         reader == kInProcFreeMarshaler;
}

bool IsProxy(IUnknown* sink) {
  ComPtr<IClientSecurity> security;
  return sink && SUCCEEDED(sink->QueryInterface(IID_IClientSecurity, security.PutVoid())) && security;
}

std::shared_ptr<SinkApartment> SinkApartment::OfThisThread() {
  if (!InSingleThreadedApartment()) return {};
  const DWORD thread = ::GetCurrentThreadId();
  ApartmentTable& table = Apartments();
  CriticalSectionLock lock(table.lock);
  if (std::shared_ptr<SinkApartment> known = table.byThread[thread].lock()) return known;
  // Entries of apartments whose sinks have all gone go with the next new one.
  std::erase_if(table.byThread, [](const auto& entry) { return entry.second.expired(); });
  auto made = std::make_shared<SinkApartment>(thread);
  table.byThread[thread] = made;
  return made;
}

SinkApartment::SinkApartment(DWORD thread)
    : thread_(thread), noCallInFlight_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

HRESULT SinkApartment::MakeRelay(IUnknown* sink, ComPtr<IUnknown>& relay) {
  relay.Reset();
  ComPtr<IDispatch> dispatch;
  CALVIX_RETURN_IF_FAILED(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid()));
  ComPtr<com::ComObject<SinkRelay>> made;
  CALVIX_RETURN_IF_FAILED(com::MakeObject<SinkRelay>(made, shared_from_this(), std::move(dispatch)));
  relay = ComPtr<IUnknown>(made->Unknown());
  return S_OK;
}

bool SinkApartment::BeginCall() {
  CriticalSectionLock lock(lock_);
  if (ending_) return false;
  if (callsInFlight_++ == 0) ::ResetEvent(noCallInFlight_.Get());
  return true;
}

void SinkApartment::EndCall() {
  CriticalSectionLock lock(lock_);
  if (--callsInFlight_ == 0) ::SetEvent(noCallInFlight_.Get());
}

HRESULT SinkApartment::RelayMade() {
  {
    CriticalSectionLock lock(lock_);
    ++relays_;
    if (ending_) return S_OK;
  }
  if (spyRegistered_) return S_OK;
  ComPtr<com::ComObject<UninitializeSpy>> spy;
  // Without the spy the relay still works; only the end of the apartment is not seen.
  if (SUCCEEDED(com::MakeObject<UninitializeSpy>(spy, shared_from_this())))
    spyRegistered_ = SUCCEEDED(::CoRegisterInitializeSpy(spy.Get(), &spyCookie_));
  return S_OK;
}

void SinkApartment::RelayGone() {
  bool last = false;
  {
    CriticalSectionLock lock(lock_);
    last = --relays_ == 0;
  }
  // No run can reach the apartment any more; elsewhere the spy waits for the apartment's end.
  if (last && ::GetCurrentThreadId() == thread_) RevokeSpy();
}

void SinkApartment::Ending() {
  const std::shared_ptr<SinkApartment> self = shared_from_this();
  {
    CriticalSectionLock lock(lock_);
    ending_ = true;
  }
  // Lets in the calls that runs have begun, as the end of an apartment does on Windows.
  HANDLE drained = noCallInFlight_.Get();
  DWORD index = 0;
  if (drained) ::CoWaitForMultipleHandles(0, INFINITE, 1, &drained, &index);
  RevokeSpy();
  ApartmentTable& table = Apartments();
  CriticalSectionLock lock(table.lock);
  const auto entry = table.byThread.find(thread_);
  if (entry != table.byThread.end() && entry->second.lock() == self) table.byThread.erase(entry);
}

void SinkApartment::RevokeSpy() {
  if (!std::exchange(spyRegistered_, false)) return;
  ::CoRevokeInitializeSpy(spyCookie_);
}

}  // namespace calvix::spooler
