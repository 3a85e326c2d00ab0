/*
 * Turns the sections of an INI file into the text of an XML document, appended piece by piece to
 * one string. Each line is split into key and value, checked against the profile functions'
 * limits, then escaped into an "add" element. The first text that cannot be written back, or a
 * document grown too long, ends the build, and its status passes up unchanged.
 */
#include "ini/IniXmlText.h"

#include "ini/IniArguments.h"
#include "ini/IniLimits.h"

namespace calvix::ini {

IniEntry SplitEntryLine(std::string_view line) {
  const size_t equals = line.find('=');
  // A line without "=" becomes a key as a whole, with the literal text "(null)" as its value, and
  // is marked kept.
  if (equals == std::string_view::npos) return {line, "(null)", true};
  // The first "=" divides: "a=b=c" gives key "a" and value "b=c". The key thus holds no "=", so
  // only a leading "[" or ";" can make it kept, as in ";c=1".
  const std::string_view key = line.substr(0, equals);
  return {key, line.substr(equals + 1), !IsPlainKeyName(key)};
}

void AppendAttributeText(std::string& out, std::string_view text) {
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
      default:
        out += c;
        break;
    }
  }
}

namespace {

// Whether the import takes the text as a key or value: short enough for the profile functions
// (the lines of a file hold no line break); and as a section name: one holding no "]" besides.
bool IsWritableIniText(std::string_view text) { return text.size() <= kMaxProfileTextBytes; }

bool IsWritableIniSection(std::string_view name) { return IsWritableIniText(name) && IsPlainSectionName(name); }

bool AppendEntry(std::string& out, std::string_view line) {
  const IniEntry entry = SplitEntryLine(line);
  // The limit weighs the text before escaping, and a refused line leaves out unchanged.
  if (!IsWritableIniText(entry.key) || !IsWritableIniText(entry.value)) return false;
  out += "\t\t<add key=\"";
  AppendAttributeText(out, entry.key);
  out += "\" value=\"";
  AppendAttributeText(out, entry.value);
  out += '"';
  if (entry.kept) {
    out += ' ';
    out += kKeptAttribute;
    out += "=\"";
    out += kKeptValue;
    out += '"';
  }
  out += " />\n";
  return true;
}

IniXmlTextStatus AppendSection(std::string& out, const IniSectionLines& section, std::size_t maxLength) {
  if (!IsWritableIniSection(section.name)) return IniXmlTextStatus::UnwritableText;
  // The element name goes out unescaped, so it must already be valid in XML.
  out += "\t<";
  out += section.element;
  out += ">\n";
  for (const std::string& line : section.lines) {
    if (!AppendEntry(out, line)) return IniXmlTextStatus::UnwritableText;
    // Checking after every entry stops a huge section early; a length equal to maxLength still
    // passes.
    if (out.size() > maxLength) return IniXmlTextStatus::TooLong;
  }
  out += "\t</";
  out += section.element;
  out += ">\n";
  return out.size() > maxLength ? IniXmlTextStatus::TooLong : IniXmlTextStatus::Built;
}

}  // namespace

IniXmlTextStatus BuildIniXmlText(std::string_view filePath, const std::vector<IniSectionLines>& sections,
                                 std::size_t maxLength, std::string& out) {
  // Assignment discards what out held; after a failure it keeps the unfinished text, so use it
  // only on Built.
  out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration filepath=\"";
  AppendAttributeText(out, filePath);
  out += "\">\n";
  for (const IniSectionLines& section : sections) {
    const IniXmlTextStatus status = AppendSection(out, section, maxLength);
    if (status != IniXmlTextStatus::Built) return status;
  }
  out += "</configuration>\n";
  return out.size() > maxLength ? IniXmlTextStatus::TooLong : IniXmlTextStatus::Built;
}

}  // namespace calvix::ini
