#pragma once
// Members run their bodies through this so that no C++ exception crosses the COM boundary.
#include <windows.h>

#include <new>

namespace calvix {

template <class Body>
HRESULT NoThrow(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace calvix
