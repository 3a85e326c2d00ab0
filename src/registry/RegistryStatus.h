#pragma once
// The failure statuses of the registry utilities that do not come from a registry call.
// Portable: the values are written out so that pure code can return them.
#include <cstdint>

namespace calvix::registry::registry_status {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kBadPathname = static_cast<std::int32_t>(0x800700A1u);  // path not understood
constexpr std::int32_t kInvalidData = static_cast<std::int32_t>(0x8007000Du);  // type not convertible
constexpr std::int32_t kDirNotEmpty = static_cast<std::int32_t>(0x80070091u);  // key has subkeys
constexpr std::int32_t kInvalidArg = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t kFileNotFound = static_cast<std::int32_t>(0x80070002u);
constexpr std::int32_t kKeyDeleted = static_cast<std::int32_t>(0x800703FAu);  // a key deleted while open
// An expanded string that does not fit the expansion buffer; refused rather than cut.
constexpr std::int32_t kInsufficientBuffer = static_cast<std::int32_t>(0x8007007Au);
// A key whose names another program changed during every listing the call made: ERROR_RETRY,
// whose text says what to do ("The operation could not be completed. A retry should be
// performed."; Wine's: "Please retry operation.").
constexpr std::int32_t kKeyChangedWhileListed = static_cast<std::int32_t>(0x800704D5u);

// A malformed search expression: the pattern compiler's error number rides in the low bits.
constexpr std::int32_t FromPatternError(int number) {
  return static_cast<std::int32_t>(0x80040000u + static_cast<std::uint32_t>(number));
}

}  // namespace calvix::registry::registry_status
