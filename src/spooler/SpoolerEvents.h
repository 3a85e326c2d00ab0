#pragma once
// The event side of a SpoolerEnum object: its connected sinks, their entries in the global
// interface table, the owner lock, the asynchronous runs waiting for the object's worker and
// the wait event on which that worker parks.
//
// It lives apart from the object because runs hold no reference to the object yet keep
// raising events after it may have gone. The worker, and a synchronous run for the length of
// its call, share ownership of this part instead; when the object is released it closes it:
// the sinks are let go, no later event reaches anyone, the runs not yet begun are dropped and
// the parked worker is released.
//
// One worker serves every asynchronous run of the object, in call order, and stays parked in
// the multithreaded apartment between runs and after the last one: the snapshots it delivered
// live in that apartment, and the caller's proxies to them stay usable while it is there. So
// an object keeps one thread however many snapshots it takes.
#include <windows.h>
#include <objidl.h>
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ComPtr.h"
#include "platform/Handles.h"
#include "spooler/SinkApartment.h"
#include "spooler/SpoolerApi.h"
#include "spooler/SpoolerQuery.h"

namespace calvix::spooler {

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

  // Queues an asynchronous run over spooler for the worker. startWorker comes back true when
  // no worker has been started yet: the caller starts it, or reports that it could not.
  HRESULT QueueRun(SpoolerApi& spooler, bool& startWorker);
  // The worker could not be started: the runs queued for it are dropped.
  void WorkerNotStarted();
  // On the worker: the spooler of the next queued run, parking on the wait event while none is
  // queued; null once the owner is gone.
  SpoolerApi* NextRun();

  // The owner is gone.
  void Close();

 private:
  struct Slot {
    ComPtr<IUnknown> sink;
    DWORD tableCookie = 0;  // of the sink, or of its relay in its apartment
    bool inTable = false;
    DWORD adviseThread = 0;                    // the apartment thread that connected the sink
    std::shared_ptr<SinkApartment> apartment;  // a single-threaded one that the sink is called in
  };
  // How the calling thread reaches the sink of one slot.
  struct SinkRoute {
    ComPtr<IUnknown> direct;  // a sink called on its own thread
    ComPtr<IGlobalInterfaceTable> table;
    DWORD tableCookie = 0;
    std::shared_ptr<SinkApartment> apartment;
  };

  SpoolerEventSource();
  // Whether slot index holds a sink that the calling thread may reach, and how.
  bool Route(std::size_t index, SinkRoute& route);
  // Fetches the sink and calls it; false when it could not be reached.
  static bool CallSink(const SinkRoute& route, const VARIANT& value, VARIANT* result, HRESULT& status);
  // What the global interface table holds for a sink connected on this thread.
  static ComPtr<IUnknown> Registered(Slot& slot);
  HRESULT TakeSlot(Slot slot, DWORD* cookie);
  void Revoke(IGlobalInterfaceTable* table, const Slot& slot);

  const DWORD creatorThread_;
  UniqueHandle waitEvent_;  // auto-reset: a queued run or the owner's end wakes the worker
  CriticalSection lock_;    // the owner lock: guards the sinks, the table and the runs
  std::vector<Slot> slots_;
  ComPtr<IGlobalInterfaceTable> table_;
  std::deque<SpoolerApi*> pendingRuns_;  // in call order
  bool workerStarted_ = false;
  std::atomic<bool> closed_{false};
};

}  // namespace calvix::spooler
