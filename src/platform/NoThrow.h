#pragma once
// Members run their bodies through this so that no C++ exception crosses the COM boundary. The
// failure an exception becomes is recorded with the member's place.
#include <windows.h>

#include <new>
#include <source_location>

#include "platform/FailureTrace.h"

namespace calvix {

template <class Body>
HRESULT NoThrow(Body&& body, const std::source_location& where = std::source_location::current()) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return RecordFailure(E_OUTOFMEMORY, where);
  } catch (...) {
    return RecordFailure(E_UNEXPECTED, where);
  }
}

}  // namespace calvix
