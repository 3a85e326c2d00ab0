#pragma once
// The XML text of an INI file: one element per section, one "add" element per entry line.
// Portable: the caller reads the file; this only builds the text.
#include <string>
#include <string_view>
#include <vector>

namespace calvix::ini {

struct IniSectionLines {
  std::string name;
  std::vector<std::string> lines;  // entry lines as the profile functions return them, "key=value"
};

// Key and value of an entry line, split at its first "="; a line without "=" is all key
// and carries the value text "(null)".
struct IniEntry {
  std::string_view key;
  std::string_view value;
};
IniEntry SplitEntryLine(std::string_view line);

// Appends text for use inside a double-quoted attribute value.
void AppendAttributeText(std::string& out, std::string_view text);

// The whole document text, LF line ends, TAB indents. Section names are used as element
// names unchanged: a name that is not an XML name makes the text malformed.
std::string BuildIniXmlText(std::string_view filePath, const std::vector<IniSectionLines>& sections);

}  // namespace calvix::ini
