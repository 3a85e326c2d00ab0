#pragma once
// How the profile functions hand back text: lists of zero-ended names in a caller's buffer,
// and single values that may have been cut to fit it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvix {

// The names of a list "a\0b\0\0" given as the bytes the profile function reported filling
// (the final terminators may be absent when the buffer ran out). Reads nothing beyond filled.
std::vector<std::string> SplitZeroEndedList(std::string_view filled);

// Reads a value into buffers of 255, 510, 1020, 2040 and 4080 bytes, growing while the text
// fills the buffer (length = size - 1, the profile functions' sign of a cut). The reader
// fills the buffer with a zero-ended text and returns its length. At most 4079 bytes result.
using ProfileValueReader = std::function<size_t(char* buffer, size_t size)>;
inline constexpr size_t kFirstValueBufferSize = 255;
inline constexpr int kMaxValueReads = 5;
std::string ReadGrowingProfileValue(const ProfileValueReader& read);

}  // namespace calvix
