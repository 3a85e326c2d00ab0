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

inline HRESULT StatusFromLastError() { return StatusFromWin32(static_cast<LONG>(::GetLastError())); }

}  // namespace calvix

#define CALVIX_RETURN_IF_FAILED(expr)        \
  do {                                       \
    const HRESULT calvix_hr_ = (expr);       \
    if (FAILED(calvix_hr_)) return calvix_hr_; \
  } while (0)

#define CALVIX_RETURN_IF_NULL(ptr) \
  do {                             \
    if (!(ptr)) return E_POINTER;  \
  } while (0)
