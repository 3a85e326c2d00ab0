#pragma once
// How the profile functions hand back text: lists of zero-ended names in a caller's buffer,
// and single values that may have been cut to fit it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvix::ini {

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

// Reads a zero-ended list (names, or the lines of a section) into a buffer of the given size,
// doubling it while the list comes back cut (length = size - 2). The size is the file's, which
// bounds the list unless the profile functions read another file than the one measured (a bare
// name is looked for elsewhere) or the file grew since. Returns the list's names in order.
using ProfileListReader = std::function<size_t(char* buffer, size_t size)>;
std::vector<std::string> ReadGrowingProfileList(const ProfileListReader& read, size_t size);

// The same reading with storage kept from one list to the next: a file's sections are read one
// after another, and allocating and clearing a buffer per section would cost more than the
// reading. Only the bytes the profile function reports filling are ever read, so the storage is
// neither cleared nor shrunk between reads.
class ProfileListBuffer {
 public:
  std::vector<std::string> Read(const ProfileListReader& read, size_t size);

 private:
  std::string bytes_;
};

}  // namespace calvix::ini
