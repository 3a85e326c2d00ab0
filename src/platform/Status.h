#pragma once
// Status codes made from system error numbers, and early-return helpers. Each failure they make
// or pass on is recorded with the caller's place (platform/FailureTrace.h).
#include <windows.h>
#include <oleauto.h>

#include <source_location>

#include "platform/FailureTrace.h"

namespace calvix {

namespace status_detail {
constexpr HRESULT FromWin32(LONG code) {
  return code <= 0 ? static_cast<HRESULT>(code)
                   : static_cast<HRESULT>(0x80070000u | (static_cast<unsigned long>(code) & 0xFFFFu));
}
}  // namespace status_detail

// 0 and negative values pass unchanged; a positive system error becomes a Win32-facility failure.
inline HRESULT StatusFromWin32(LONG code, const std::source_location& where = std::source_location::current()) {
  const HRESULT status = status_detail::FromWin32(code);
  return FAILED(status) ? RecordFailure(status, where) : status;
}

// For a call that has failed: its last error as a status, and E_FAIL when the call left none,
// so that a failure can never come back as success.
inline HRESULT StatusFromLastError(const std::source_location& where = std::source_location::current()) {
  const HRESULT status = status_detail::FromWin32(static_cast<LONG>(::GetLastError()));
  return RecordFailure(FAILED(status) ? status : E_FAIL, where);
}

}  // namespace calvix

#define CALVIX_RETURN_IF_FAILED(expr)                                   \
  do {                                                                  \
    const HRESULT calvix_hr_ = (expr);                                  \
    if (FAILED(calvix_hr_)) return ::calvix::RecordFailure(calvix_hr_); \
  } while (0)

#define CALVIX_RETURN_IF_NULL(ptr)                \
  do {                                            \
    if (!(ptr)) return ::calvix::Fail(E_POINTER); \
  } while (0)
