#pragma once
// The event side of a SpoolerEnum object: its connected sinks, their entries in the global
// interface table, the owner lock and the wait event that parks asynchronous workers.
//
// It lives apart from the object because workers hold no reference to the object yet keep
// raising events and waiting after it may have gone. Each worker shares ownership of this
// part instead; when the object is released it closes it: the sinks are let go, no later
// event reaches anyone, and every parked worker is released.
#include <windows.h>
#include <objidl.h>
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ComPtr.h"
#include "platform/Handles.h"
#include "spooler/SpoolerQuery.h"

namespace calvix {

// A connected sink as the connection enumeration hands it out.
struct SpoolerConnection {
  ComPtr<IUnknown> sink;
  DWORD cookie = 0;
};

class SpoolerEventSource final : public SnapshotOwner {
 public:
  // Made on the owner's thread, which becomes the creator thread.
  static HRESULT Create(std::shared_ptr<SpoolerEventSource>& out);
  SpoolerEventSource(const SpoolerEventSource&) = delete;
  SpoolerEventSource& operator=(const SpoolerEventSource&) = delete;
  ~SpoolerEventSource();

  HRESULT Advise(IUnknown* sink, DWORD* cookie);
  HRESULT Unadvise(DWORD cookie);
  HRESULT Connections(std::vector<SpoolerConnection>& out);

  // Calls every sink's DISPID 1 with value. The owner lock is held only to read a slot.
  HRESULT RaiseSpoolerEvent(const VARIANT& value) override;
  // On any thread but the creator's: parks until the owner is gone.
  void WaitForApartment() override;

  // The owner is gone.
  void Close();

 private:
  struct Slot {
    ComPtr<IUnknown> sink;
    DWORD tableCookie = 0;
    bool inTable = false;
    DWORD adviseThread = 0;  // the apartment thread that connected the sink
  };

  SpoolerEventSource();
  // The sink of slot index as the calling thread may call it; empty when there is none.
  ComPtr<IUnknown> Fetch(std::size_t index);
  HRESULT TakeSlot(Slot slot, DWORD* cookie);
  void Revoke(IGlobalInterfaceTable* table, const Slot& slot);

  const DWORD creatorThread_;
  UniqueHandle waitEvent_;
  CriticalSection lock_;  // the owner lock: guards slots_ and table_
  std::vector<Slot> slots_;
  ComPtr<IGlobalInterfaceTable> table_;
  std::atomic<bool> closed_{false};
};

}  // namespace calvix
