#pragma once
// Which failures a dispatched call describes with the system's own message text when the member
// left no error record of its own. Portable: the rule reads the status's bits alone.
#include <cstdint>

namespace calvix {

namespace error_report_detail {
constexpr std::uint32_t kFacilityNull = 0;      // E_FAIL, E_NOTIMPL, E_POINTER: COM's generic failures
constexpr std::uint32_t kFacilityDispatch = 2;  // the dispatcher's own, before a member runs
constexpr std::uint32_t kFacilityItf = 4;       // each interface's own meaning, this library's included
constexpr std::uint32_t kFacilityControl = 10;  // the script engines' own error numbers
constexpr std::uint32_t kOutOfMemory = 0x8007000Eu;
constexpr std::uint32_t kInvalidArgument = 0x80070057u;
}  // namespace error_report_detail

// A failure made from a system error (a Win32 error number, a storage, security or setup status)
// except two that members make themselves: E_OUTOFMEMORY, which leaves no memory for a record,
// and E_INVALIDARG, a member's refusal of an argument, which script engines name on their own.
constexpr bool DescribedBySystemText(std::uint32_t status) {
  using namespace error_report_detail;
  if ((status & 0x80000000u) == 0) return false;
  if (status == kOutOfMemory || status == kInvalidArgument) return false;
  const std::uint32_t facility = (status >> 16) & 0x1FFFu;
  return facility != kFacilityNull && facility != kFacilityDispatch && facility != kFacilityItf &&
         facility != kFacilityControl;
}

}  // namespace calvix
