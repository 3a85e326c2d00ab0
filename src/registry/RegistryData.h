#pragma once
// Decoding the data of registry values as the registry utilities read them. The data is the
// ANSI form the registry hands out, so every length here is a byte count.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace calvix::registry {

using RegistryBytes = std::span<const std::uint8_t>;

// A string value's text: up to its first zero byte or to the end of its data.
std::string_view StringValueText(RegistryBytes data);

// A multi-string value's entries in stored order; the list ends at the first empty entry.
// A last entry without its terminating zero is kept.
std::vector<std::string_view> MultiStringEntries(RegistryBytes data);

// A 32-bit number from its little-endian data; data shorter than four bytes is zero-filled
// rather than read past its end.
std::uint32_t NumberValue(RegistryBytes data);

}  // namespace calvix::registry
