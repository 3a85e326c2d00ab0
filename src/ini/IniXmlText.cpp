/*
 * Builds the XML by appending to one string: the document head, then the sections in the given
 * order, each entry line split and escaped on its way in. Nothing here reports an error.
 */
#include "ini/IniXmlText.h"

namespace calvix::ini {

// Key and value are views into the line, so its characters must outlive the entry; "(null)" is a
// literal and lasts.
IniEntry SplitEntryLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {line, "(null)"};
  return {line.substr(0, equals), line.substr(equals + 1)};
}

void AppendAttributeText(std::string& out, std::string_view text) {
  // Each source character is looked at once, so the "&" of a reference just appended is not
  // escaped again.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // A parser turns literal TAB, LF and CR in an attribute into spaces; references keep them.
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      // ">" and the apostrophe land here too: neither can end a double-quoted value.
      default:
        out += c;
        break;
    }
  }
}

namespace {

void AppendEntry(std::string& out, std::string_view line) {
  const IniEntry entry = SplitEntryLine(line);
  out += "\t\t<add key=\"";
  AppendAttributeText(out, entry.key);
  out += "\" value=\"";
  AppendAttributeText(out, entry.value);
  out += "\" />\n";
}

void AppendSection(std::string& out, const IniSectionLines& section) {
  out += "\t<";
  out += section.name;
  out += ">\n";
  for (const std::string& line : section.lines) AppendEntry(out, line);
  out += "\t</";
  out += section.name;
  out += ">\n";
}

}  // namespace

std::string BuildIniXmlText(std::string_view filePath, const std::vector<IniSectionLines>& sections) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration filepath=\"";
  AppendAttributeText(out, filePath);
  out += "\">\n";
  for (const IniSectionLines& section : sections) AppendSection(out, section);
  out += "</configuration>\n";
  return out;
}

}  // namespace calvix::ini
