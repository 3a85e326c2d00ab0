#pragma once
// One snapshot run: the builder that creates a snapshot root and fills it from the spooler
// in a fixed order, telling its owner the progress before and between the steps. It runs
// inline for a synchronous snapshot or on the object's worker for an asynchronous one, and
// never waits for anything but the sinks' handlers.
#include <windows.h>
#include <oaidl.h>

#include "calvix/Contract.h"
#include "platform/ComPtr.h"
#include "spooler/SpoolerApi.h"

namespace calvix::spooler {

// What a run needs from the object it serves.
class SnapshotOwner {
 public:
  // Progress as a VT_I4 percentage; for an asynchronous run, finally the root as VT_DISPATCH.
  virtual HRESULT RaiseSpoolerEvent(const VARIANT& value) = 0;

 protected:
  ~SnapshotOwner() = default;
};

struct SnapshotRequest {
  SnapshotOwner* owner = nullptr;
  bool async = false;
  ComPtr<IOrvSpoolerRead> result;  // a synchronous run's root
  SpoolerApi* spooler = &SystemSpooler();
};

// The progress values raised before and between the build steps.
inline constexpr LONG kSnapshotProgress[] = {0, 15, 29, 44, 58, 72, 86, 100};

// Result codes of a run.
inline constexpr int kSnapshotComplete = 0;
inline constexpr int kSnapshotNoRoot = -1;
inline constexpr int kSnapshotBuildError = -2;

// One run. A thread in no apartment joins the multithreaded one for the run, so that the
// events can reach sinks of other apartments, and leaves it again before returning.
int SpoolerQueryThread(SnapshotRequest& request);

}  // namespace calvix::spooler
