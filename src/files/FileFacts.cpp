/*
 * Turns attribute bits, dates and version numbers into fixed texts and trims what was read from a
 * text file, each function working from its arguments alone.
 */
#include "files/FileFacts.h"

#include <cstdio>

namespace calvix::files {

namespace {
// Each word carries its own comma, which AttributeWords relies on when it replaces the last
// character.
struct AttributeWord {
  std::uint32_t bit;
  const char* word;
};

// The order scripts have always seen, which is not the order of the bits.
constexpr AttributeWord kAttributeWords[] = {
    {0x20, "archive,"},
    {0x800, "compressed,"},
    {0x10, "directory,"},
    {0x4000, "encrypted,"},
    {0x2, "hidden,"},
    {0x80, "normal,"},
    {0x2000, "not content indexed,"},
    {0x1000, "offline,"},
    {0x1, "read only,"},
    {0x400, "reparse point,"},
    {0x200, "sparce file,"},
    {0x4, "system,"},
    {0x100, "temporary,"},
};
}  // namespace

std::string AttributeWords(std::uint32_t attributes) {
  std::string words;
  for (const AttributeWord& entry : kAttributeWords)
    if (attributes & entry.bit) words += entry.word;
  // Also reached when only bits without a word are set, and it keeps back() below from running on
  // an empty string.
  if (words.empty()) return "no attributes";
  words.back() = ' ';
  return words;
}

std::string FileDateText(unsigned year, unsigned month, unsigned day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
  return text;
}

std::string FileVersionSubBlock(std::uint16_t language, std::uint16_t codePage) {
  char text[64];
  // Widened before the shift because a 16-bit value would be promoted to a signed int, which
  // 0xFFFF shifted by 16 overflows.
  std::snprintf(text, sizeof text, "\\StringFileInfo\\%08lx\\FileVersion",
                (static_cast<unsigned long>(language) << 16) | codePage);
  return text;
}

std::string FixedVersionText(std::uint32_t versionMostSignificant, std::uint32_t versionLeastSignificant) {
  char text[64];
  std::snprintf(text, sizeof text, "%u,%u,%u,%u", static_cast<unsigned>(versionMostSignificant >> 16),
                static_cast<unsigned>(versionMostSignificant & 0xFFFF),
                static_cast<unsigned>(versionLeastSignificant >> 16),
                static_cast<unsigned>(versionLeastSignificant & 0xFFFF));
  return text;
}

std::string_view TextFileContent(std::string_view bytesRead, std::size_t bufferSize) {
  // The check for zero keeps bufferSize - 1 from wrapping round.
  if (bufferSize > 0 && bytesRead.size() >= bufferSize) bytesRead = bytesRead.substr(0, bufferSize - 1);
  // Without a zero byte, find returns npos and everything is kept. The result points into the
  // caller's bytes and is valid only as long as they are.
  return bytesRead.substr(0, bytesRead.find('\0'));
}

}  // namespace calvix::files
