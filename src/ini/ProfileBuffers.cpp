/*
 * Each reader calls the supplied function and judges by the length it reports whether the text was
 * cut; a cut text is read again into a buffer twice as large, up to a limit. Lists then go through
 * SplitZeroEndedList.
 */
#include "ini/ProfileBuffers.h"

#include <algorithm>

namespace calvix::ini {

std::vector<std::string> SplitZeroEndedList(std::string_view filled) {
  std::vector<std::string> names;
  while (!filled.empty()) {
    // Without a zero, find gives npos, so the rest becomes the last name.
    const size_t end = std::min(filled.find('\0'), filled.size());
    if (end == 0) break;  // the empty name that ends the list
    names.emplace_back(filled.substr(0, end));
    filled.remove_prefix(std::min(end + 1, filled.size()));
  }
  return names;
}

std::string ReadGrowingProfileValue(const ProfileValueReader& read) {
  std::string buffer;
  size_t size = kFirstValueBufferSize;
  size_t length = 0;
  for (int reads = 1;; ++reads, size *= 2) {
    buffer.assign(size, '\0');
    length = std::min(read(buffer.data(), size), size - 1);
    if (length < size - 1 || reads == kMaxValueReads) break;
  }
  buffer.resize(length);
  return buffer;
}

std::vector<std::string> ReadGrowingProfileList(const ProfileListReader& read, size_t size) {
  return ProfileListBuffer().Read(read, size);
}

std::vector<std::string> ProfileListBuffer::Read(const ProfileListReader& read, size_t size) {
  constexpr size_t kLargestBuffer = size_t{1} << 30;
  size = std::max<size_t>(size, 2);
  for (;;) {
    if (bytes_.size() < size) bytes_.resize(size);
    const size_t filled = std::min(read(bytes_.data(), size), size);
    // An empty list in 2 bytes also looks cut (0 + 2 == 2) and is read again into 4.
    const bool cut = filled + 2 == size;
    if (!cut || size >= kLargestBuffer) return SplitZeroEndedList(std::string_view(bytes_.data(), filled));
    size *= 2;
  }
}

}  // namespace calvix::ini
