#pragma once
// Status codes made from system error numbers, and early-return helpers.
#include <windows.h>
#include <oleauto.h>

namespace calvix {

// 0 and negative values pass unchanged; a positive system error becomes a Win32-facility failure.
constexpr HRESULT StatusFromWin32(LONG code) {
  return code <= 0 ? static_cast<HRESULT>(code)
                   : static_cast<HRESULT>(0x80070000u | (static_cast<unsigned long>(code) & 0xFFFFu));
}

// For a call that has failed: its last error as a status, and E_FAIL when the call left none,
// so that a failure can never come back as success.
inline HRESULT StatusFromLastError() {
  const HRESULT hr = StatusFromWin32(static_cast<LONG>(::GetLastError()));
  return FAILED(hr) ? hr : E_FAIL;
}

}  // namespace calvix

#define CALVIX_RETURN_IF_FAILED(expr)          \
  do {                                         \
    const HRESULT calvix_hr_ = (expr);         \
    if (FAILED(calvix_hr_)) return calvix_hr_; \
  } while (0)

#define CALVIX_RETURN_IF_NULL(ptr) \
  do {                             \
    if (!(ptr)) return E_POINTER;  \
  } while (0)
