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

// The longest document text the export hands to the XML parser, in bytes (no byte converts to
// more than one UTF-16 character). Wine's parser takes some 14 bytes of memory per character
// loaded: the document of a 67 MB file (95 million characters) ran the 32-bit process out of
// memory, which left an empty document or crashed the parser. At this limit the parser's share
// stays near 250 MB. A longer text is refused with ERROR_FILE_TOO_LARGE before it is parsed.
inline constexpr std::size_t kMaxIniXmlTextBytes = std::size_t{16} * 1024 * 1024;

}  // namespace calvix::ini
