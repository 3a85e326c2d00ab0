#include "ini/XmlNames.h"

namespace calvix::ini {

namespace {

constexpr std::size_t kEscapeLength = 7;  // "_x", four digits, "_"

bool InRange(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

// Surrogates are refused: the code page texts this serves never form a character beyond the
// basic plane, and a lone surrogate is no character at all.
bool IsNameStartChar(char16_t c) {
  return InRange(c, u'A', u'Z') || InRange(c, u'a', u'z') || c == u'_' || InRange(c, 0xC0, 0xD6) ||
         InRange(c, 0xD8, 0xF6) || InRange(c, 0xF8, 0x2FF) || InRange(c, 0x370, 0x37D) || InRange(c, 0x37F, 0x1FFF) ||
         InRange(c, 0x200C, 0x200D) || InRange(c, 0x2070, 0x218F) || InRange(c, 0x2C00, 0x2FEF) ||
         InRange(c, 0x3001, 0xD7FF) || InRange(c, 0xF900, 0xFDCF) || InRange(c, 0xFDF0, 0xFFFD);
}

bool IsNameChar(char16_t c) {
  return IsNameStartChar(c) || c == u'-' || c == u'.' || InRange(c, u'0', u'9') || c == 0xB7 ||
         InRange(c, 0x300, 0x36F) || InRange(c, 0x203F, 0x2040);
}

int HexDigitValue(char16_t c) {
  if (InRange(c, u'0', u'9')) return c - u'0';
  if (InRange(c, u'A', u'F')) return c - u'A' + 10;
  if (InRange(c, u'a', u'f')) return c - u'a' + 10;
  return -1;
}

// "_x" and four hexadecimal digits at the start of text: the code unit they give, or -1.
long EscapeHeadAt(std::u16string_view text) {
  if (text.size() < kEscapeLength - 1 || text[0] != u'_' || text[1] != u'x') return -1;
  long unit = 0;
  for (std::size_t i = 2; i < kEscapeLength - 1; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// The code unit of a whole escape at the start of text, or -1 when text does not start with one.
long EscapedUnitAt(std::u16string_view text) {
  if (text.size() < kEscapeLength || text[kEscapeLength - 1] != u'_') return -1;
  return EscapeHeadAt(text);
}

bool HoldsEscape(std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i)
    if (EscapedUnitAt(name.substr(i)) >= 0) return true;
  return false;
}

void AppendEscape(std::u16string& out, char16_t unit) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  out += u"_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
  out += u'_';
}

}  // namespace

bool IsXmlElementName(std::u16string_view name) {
  if (name.empty() || !IsNameStartChar(name[0])) return false;
  for (const char16_t c : name.substr(1))
    if (!IsNameChar(c)) return false;
  return true;
}

std::u16string EncodeXmlElementName(std::u16string_view name) {
  if (IsXmlElementName(name) && !HoldsEscape(name)) return std::u16string(name);
  std::u16string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool fits = i == 0 ? IsNameStartChar(c) : IsNameChar(c);
    // The "_" of "_x" and four digits is escaped even without a closing "_": the escape of the
    // character after the digits would supply one.
    if (!fits || EscapeHeadAt(name.substr(i)) >= 0)
      AppendEscape(out, c);
    else
      out += c;
  }
  return out;
}

std::u16string DecodeXmlElementName(std::u16string_view name) {
  std::u16string out;
  for (std::size_t i = 0; i < name.size();) {
    const long unit = EscapedUnitAt(name.substr(i));
    if (unit < 0) {
      out += name[i++];
    } else {
      out += static_cast<char16_t>(unit);
      i += kEscapeLength;
    }
  }
  return out;
}

}  // namespace calvix::ini
