#include "spooler/SpoolerEnum.h"

#include "platform/NoThrow.h"

namespace calvix {

STDMETHODIMP CSpoolerEnum::GetSnapshot(IOrvSpoolerRead** SpoolerRead) {
  if (!SpoolerRead) return E_POINTER;
  *SpoolerRead = nullptr;
  return NoThrow([&] {
    SnapshotRequest request;
    request.owner = this;
    SpoolerQueryThread(request);
    *SpoolerRead = request.result.Detach();  // null when no root could be made
    return S_OK;
  });
}

}  // namespace calvix
