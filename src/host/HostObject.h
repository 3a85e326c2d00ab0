#pragma once
// calvixhost's own COM objects (the WScript object, sinks, the site) are made with the server's
// object template but hold no module: the host is a program. Their classes count with
// com::MultiThreadedCount, because the COM runtime may count a sink from another thread.
#include <utility>

#include "com/ComObject.h"

namespace calvix::host {

template <class T>
using HostObject = com::ComObject<T, com::NotModuleLocked>;

// A new object with one reference, or null when it cannot be made.
template <class T, class... Args>
ComPtr<HostObject<T>> MakeHostObject(Args&&... args) {
  ComPtr<HostObject<T>> object;
  try {
    if (FAILED(com::MakeObject<T>(object, std::forward<Args>(args)...))) return nullptr;
  } catch (...) {
    return nullptr;
  }
  return object;
}

}  // namespace calvix::host
