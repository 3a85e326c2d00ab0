#pragma once
// The XML text of an INI file: one element per section, one "add" element per entry line.
// Portable: the caller reads the file and names the sections' elements; this builds the text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace calvix::ini {

struct IniSectionLines {
  std::string name;                // as the profile functions list it
  std::string element;             // the element name standing for it (EncodeXmlElementName)
  std::vector<std::string> lines;  // entry lines as the profile functions return them, "key=value"
};

// Key and value of an entry line, split at its first "=". A line without "=" is all key and
// carries the value text "(null)": it holds no value the export could read as a string (the
// profile functions hand over a mapped registry value that is not a string as such a line).
// Such a line, and one whose key the file format would read as structure, is kept: the import
// leaves it as it is in the file.
struct IniEntry {
  std::string_view key;
  std::string_view value;
  bool kept = false;
};
IniEntry SplitEntryLine(std::string_view line);

// The attribute that marks a kept entry; the import writes no entry carrying it.
inline constexpr char kKeptAttribute[] = "readonly";
inline constexpr char kKeptValue[] = "true";

// Appends text for use inside a double-quoted attribute value.
void AppendAttributeText(std::string& out, std::string_view text);

enum class IniXmlTextStatus {
  Built,
  UnwritableText,  // a section, key or value the import would refuse
  TooLong,         // the text would be longer than its limit
};

// The whole document text, LF line ends, TAB indents, into out. Stops as soon as the text
// would exceed maxLength bytes or a text of the file is one the import would refuse; out is
// then unspecified.
IniXmlTextStatus BuildIniXmlText(std::string_view filePath, const std::vector<IniSectionLines>& sections,
                                 std::size_t maxLength, std::string& out);

}  // namespace calvix::ini
