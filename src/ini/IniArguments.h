#pragma once
// The rules an INI argument must meet before it reaches the profile functions. Portable: the
// caller converts the text and asks the system for the lengths these rules weigh.
#include <cstddef>
#include <string_view>
#include <vector>

namespace calvix::ini {

// A name without a folder, which the profile functions look for in the Windows folder: no
// backslash, no slash and no drive ("C:x.ini" is relative to the drive's current folder).
bool IsBareIniFileName(std::string_view file);

// The length of the full path the profile functions make of a bare name (in characters).
std::size_t BareIniFullPathLength(std::size_t windowsFolderLength, std::size_t nameLength);

// The names under which the system may look a file up among those whose sections it maps to the
// registry: the last part of the path, and where that holds a ":" (a drive, a stream) the parts
// before its first and after its last one; each without the dots and blanks a path loses at its
// end. A file is treated as mapped when any of them is.
std::vector<std::string_view> IniFileMappingNames(std::string_view file);

// Whether a full path of that many characters fits the profile functions' path buffer.
bool IniFullPathFits(std::size_t fullPathLength);

// A section, key or value is written as part of one line: a CR or LF in it would start lines
// of its own (a new section, another key).
bool IsOneLineProfileText(std::string_view text);

// A section name the file format reads back as written in "[section]": one holding "]" would
// end the header early (section "x]y" is written as "[x]y]").
bool IsPlainSectionName(std::string_view section);

// A key the file format reads back as written in "key=value": one holding "=" would end the key
// early, and one starting with "[" or ";" (after the blanks the profile functions skip) would be
// read as a section header or a comment.
bool IsPlainKeyName(std::string_view key);

}  // namespace calvix::ini
