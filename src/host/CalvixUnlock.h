#pragma once
// The unlock of Calvix's extended members for this process, as a trusted host makes it.
#include <windows.h>

#include "calvix/CalvixObjClassFactory.h"
#include "platform/ComPtr.h"

namespace calvix::host {

// Holds the gated class object and the instance made with the answer: while they live,
// Calvix.dll stays loaded and the process unlocked (an unload would lock it again).
class CalvixUnlock {
 public:
  // Through the class object of Vandrel.OrvLogicalDriveInfo with the key configured on the
  // machine. Call on a single-threaded apartment thread. Whether the answer was right cannot be
  // seen here: with a key that differs from the server's, extended members stay refused.
  HRESULT Unlock();
  // The step that failed, for the message.
  const wchar_t* FailedStep() const { return failedStep_; }

 private:
  HRESULT Fail(const wchar_t* step, HRESULT status) {
    failedStep_ = step;
    return status;
  }
  ComPtr<ICalvixObjClassFactory> factory_;
  ComPtr<IUnknown> instance_;
  const wchar_t* failedStep_ = L"";
};

}  // namespace calvix::host
