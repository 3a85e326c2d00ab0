#pragma once
// The enumerators of the connection-point container: its points, and the connections of a
// point, each over a copy taken when the enumerator was made.
#include <windows.h>
#include <ocidl.h>

#include "com/Enumerator.h"
#include "spooler/SpoolerEvents.h"

namespace calvix::spooler {

inline HRESULT CopyOut(const SpoolerConnection& connection, CONNECTDATA* element) {
  element->dwCookie = connection.cookie;
  return connection.sink.CopyTo(&element->pUnk);
}

using ConnectionPointEnumerator = com::Enumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>>;
using ConnectionEnumerator = com::Enumerator<IEnumConnections, CONNECTDATA, SpoolerConnection>;

}  // namespace calvix::spooler
