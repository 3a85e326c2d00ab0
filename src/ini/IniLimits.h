#pragma once
// The longest texts the ANSI profile functions handle. Longer ones overrun their buffers or
// are cut, so every member refuses them before the first call.
#include <cstddef>

namespace calvix::ini {

// The profile functions build the file's full path in a buffer of 260 UTF-16 characters, its
// terminator included: a longer full path overruns it (a bare name) or is replaced by whatever
// the buffer held (a name with a folder). Applies to the full path made of the name, and, in
// bytes, to the name's ANSI text itself (no character converts to less than one byte).
inline constexpr std::size_t kMaxIniPathLength = 259;

// A bare file name (no folder) is looked for in the Windows folder: that folder, a backslash
// and the name share the path buffer above (248 characters with C:\windows).
inline constexpr std::size_t kBareIniNameSeparatorLength = 1;

// Each section, key and value is converted to a counted UTF-16 string of at most 65,535 bytes,
// its terminator included; a longer text crashes the call or is cut modulo 65,536.
inline constexpr std::size_t kMaxProfileTextBytes = 32766;

}  // namespace calvix::ini
