#pragma once
// The single-threaded apartment of a connected sink, as the runs that call into it see it.
//
// A run's call into a single-threaded apartment waits until that apartment's thread lets calls
// in. When the apartment ends, Windows lets the pending calls in (CoUninitialize runs a modal
// loop) and fails any later call (RPC_E_DISCONNECTED, CO_E_OBJNOTCONNECTED); Wine drops a call
// still pending at that moment, and its caller then waits for ever. So the apartment's thread
// carries a spy on its uninitialisation: as the apartment's last CoUninitialize begins, it lets
// in the calls that runs have begun, as Windows' own loop does, and from then on no run begins
// a call into the apartment. Either way a run whose sinks' apartment is gone goes on and ends.
//
// The runs reach such a sink through a relay that lives in the sink's apartment: the relay's
// calls and its end run on the apartment's thread, which is the only thread that may revoke
// the spy. The spy stays registered while a relay of the apartment lives, and keeps the
// library loaded meanwhile; a relay that goes on another thread (a connection dropped from
// another apartment) leaves it to the apartment's end.
#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "platform/ComPtr.h"
#include "platform/Handles.h"

namespace calvix::spooler {

class SinkApartment final : public std::enable_shared_from_this<SinkApartment> {
 public:
  // The calling thread's apartment when it is single-threaded, made on first use; null in the
  // multithreaded apartment or in none.
  static std::shared_ptr<SinkApartment> OfThisThread();

  explicit SinkApartment(DWORD thread);
  SinkApartment(const SinkApartment&) = delete;
  SinkApartment& operator=(const SinkApartment&) = delete;

  // What a run registers in the global interface table for sink, connected on this apartment's
  // thread: a relay in this apartment that passes every call on.
  HRESULT MakeRelay(IUnknown* sink, ComPtr<IUnknown>& relay);

  // A run's call into the apartment, from fetching the sink to releasing it. Begin answers
  // false once the apartment is ending: no call may begin then.
  bool BeginCall();
  void EndCall();

  // On the apartment's thread: a relay was made or has gone.
  HRESULT RelayMade();
  void RelayGone();

  // From the spy, on the apartment's thread, as the apartment's last CoUninitialize begins.
  void Ending();

 private:
  void RevokeSpy();

  const DWORD thread_;
  CriticalSection lock_;
  UniqueHandle noCallInFlight_;  // manual-reset: set while no run is calling in
  int callsInFlight_ = 0;
  int relays_ = 0;
  bool ending_ = false;
  bool spyRegistered_ = false;  // the remaining fields only on the apartment's thread
  ULARGE_INTEGER spyCookie_{};
};

// Whether sink marshals itself within the process (the free-threaded marshaler), so that every
// apartment calls it directly and no call of a run goes into its apartment.
bool AnyApartmentMayCall(IUnknown* sink);
// Whether sink is COM's proxy for an object of another apartment (proxies answer
// IClientSecurity).
bool IsProxy(IUnknown* sink);

// A run's call into a sink's apartment for the length of a scope; a sink without an apartment
// of its own (null) may always be called.
class SinkApartmentCall {
 public:
  explicit SinkApartmentCall(SinkApartment* apartment)
      : apartment_(apartment), allowed_(!apartment || apartment->BeginCall()) {}
  ~SinkApartmentCall() {
    if (apartment_ && allowed_) apartment_->EndCall();
  }
  SinkApartmentCall(const SinkApartmentCall&) = delete;
  SinkApartmentCall& operator=(const SinkApartmentCall&) = delete;
  bool Allowed() const { return allowed_; }

 private:
  SinkApartment* apartment_;
  bool allowed_;
};

}  // namespace calvix::spooler
