#pragma once
// The longest texts the registry utilities hand to the system, in bytes of their ANSI form.
// The ANSI registry functions count a name in 16 bits: from 65,536 bytes on the count wraps
// around and a shorter name (one the caller never wrote) is used, so every limit stays well
// below that. Portable: no Windows headers.
#include <cstddef>

namespace calvix::registry {

// The key path below the root (RegOpenKeyExA, RegCreateKeyExA, RegDeleteKeyA). 32,767 bytes
// convert to at most 32,767 UTF-16 characters, the most a counted registry name holds; a
// longer path fails in the system anyway. Paths over 260 characters stay admitted: a search
// reaches such keys from their parents.
constexpr std::size_t kMaxKeyPathBytes = 32767;

// A value name (RegQueryValueExA, RegSetValueExA, RegDeleteValueA). The registry holds names
// of at most 16,383 characters, which take up to two bytes each in a double-byte code page.
constexpr std::size_t kMaxValueNameBytes = 2 * 16383;

// A whole RegPath argument: the longest root name, its separator, a key path, the separator
// before the value name and a value name. Checked before the text is split.
constexpr std::size_t kMaxRegistryPathBytes = 19 + 1 + kMaxKeyPathBytes + 1 + kMaxValueNameBytes;

// The text WriteValue and CreateKey store as a string (RegSetValueExA). The registry keeps it
// as UTF-16 with a terminating zero, which then stays within 1 MiB, the largest value every
// hive format holds.
constexpr std::size_t kMaxStringDataBytes = 524287;

// SearchSubKeysAndNames' expression, compiled by the pattern engine: far longer than any name it
// is matched against (a key name holds at most 255 characters, a value name 16,383), short enough
// that compiling it stays quick and small, as for the file search.
constexpr std::size_t kMaxSearchExpressionBytes = 32766;
// The stored text of an expandable string (ExpandEnvironmentStringsA). The system converts it
// into a counted UTF-16 text that holds 32,766 characters and its zero: from 32,767 bytes on it
// expands a cut text, or none, and still reports success.
constexpr std::size_t kMaxExpansionSourceBytes = 32766;

// The listings of one key (EnumValueNames, EnumSubKeys and each key of a search) made before the
// call fails because another program changed the key's names during every one of them. A key
// changed while listed that often is being rewritten without pause: further listings would race
// the same writer, and each lists the whole key again.
constexpr std::size_t kMaxListingAttempts = 5;

}  // namespace calvix::registry
