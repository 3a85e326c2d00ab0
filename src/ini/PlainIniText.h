#pragma once
// A file's sections read from its text in one pass, in place of one profile call per section
// (which searches the file from its start each time). Only for text so plain that the profile
// functions of any system list it alike: printable ASCII lines ended by CR LF or LF, each empty,
// a header "[name]" or an entry "key=value", with no blank at either end of a name, key or value,
// no quote around a value, no comment, nothing before the first header, no two sections (or two
// keys of a section) whose names differ only in case. Any other text gives nothing, and the
// caller asks the profile functions. Portable.
#include <optional>
#include <string_view>
#include <vector>

#include "ini/IniXmlText.h"

namespace calvix::ini {

// The sections in file order with their entry lines ("key=value", as the section listing hands
// them back); the element names are left empty.
std::optional<std::vector<IniSectionLines>> ReadPlainIniText(std::string_view text);

}  // namespace calvix::ini
