/*
 * Works out what a section holds once new entries are merged into it, lays the lines out as a
 * section write buffer, and judges from a file's text whether its sections may be replaced whole.
 * Merging splits lines into key and value, changes or appends values, and joins them again. Key
 * matching and the check for repeated sections share one ASCII case folding, which is meaningful
 * only for names that pass IsComparableProfileName. An empty optional or false means the case is
 * declined, and nothing here touches a file.
 */
#include "ini/SectionMerge.h"

#include <algorithm>
#include <string_view>

#include "ini/IniLimits.h"

namespace calvix::ini {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The blanks the profile functions skip around a line, Ctrl-Z among them.
bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a'; }

struct PresentLine {
  std::string key, value;
};

}  // namespace

// The empty test comes first because front and back need a character. Bytes from 0x80 up fail the
// range test whether char is signed or not: they are negative or above 0x7e.
bool IsComparableProfileName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool SameProfileName(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal takes no end for b and would read
  // past a shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string FoldedProfileName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

std::optional<std::vector<std::string>> MergeSectionLines(const std::vector<std::string>& present,
                                                          const std::vector<SectionEntry>& entries) {
  std::vector<PresentLine> lines;
  lines.reserve(present.size() + entries.size());
  for (const std::string& line : present) {
    // The first "=" divides the line, so "k=a=b" becomes key "k" and value "a=b", and joining them
    // later gives the same text.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string key = line.substr(0, equals);
    if (!IsComparableProfileName(key)) return std::nullopt;
    lines.push_back({std::move(key), line.substr(equals + 1)});
  }
  for (const SectionEntry& entry : entries) {
    if (!IsComparableProfileName(entry.key)) return std::nullopt;
    // The search also covers entries appended by earlier rounds, so a new key given twice ends up
    // as one line: "j=1" then "J=2" leaves "j=2".
    const auto named = std::find_if(lines.begin(), lines.end(),
                                    [&](const PresentLine& line) { return SameProfileName(line.key, entry.key); });
    if (named != lines.end())
      named->value = entry.value;  // the file's spelling of the key stays, as a write of it leaves it
    else
      lines.push_back({entry.key, entry.value});
  }
  std::vector<std::string> merged;
  merged.reserve(lines.size());
  for (const PresentLine& line : lines) merged.push_back(line.key + "=" + line.value);
  return merged;
}

std::optional<std::string> SectionWriteBuffer(const std::vector<std::string>& lines) {
  std::string buffer;
  for (const std::string& line : lines) {
    buffer += line;
    buffer += '\0';
    // Checked after each line, so an oversized section stops early instead of being copied in
    // full.
    if (buffer.size() > kMaxProfileTextBytes) return std::nullopt;
  }
  buffer += '\0';
  // Lines that fill the limit exactly pass the loop and fail here, as the closing zero takes one
  // byte more. An empty list gives a buffer of one zero byte.
  if (buffer.size() > kMaxProfileTextBytes) return std::nullopt;
  return buffer;
}

bool MayRewriteSections(std::string_view fileText, const std::vector<std::string>& sectionNames) {
  if (fileText.find('\0') != std::string_view::npos) return false;
  for (const std::string_view mark :
       {std::string_view("\xef\xbb\xbf"), std::string_view("\xff\xfe"), std::string_view("\xfe\xff")})
    if (fileText.substr(0, mark.size()) == mark) return false;

  bool inSection = false;
  while (!fileText.empty()) {
    // Without a further LF, find returns npos, and both min calls clamp to the text's size, so the
    // last line is taken whole and remove_prefix stays in range.
    const size_t end = std::min(fileText.find('\n'), fileText.size());
    std::string_view line = fileText.substr(0, end);
    fileText.remove_prefix(std::min(end + 1, fileText.size()));
    while (!line.empty() && IsLineBlank(line.front())) line.remove_prefix(1);
    if (line.empty()) continue;
    // The bracket alone opens a section, even with no closing one, which errs towards declining a
    // later comment.
    if (line.front() == '[') inSection = true;
    if (line.front() == ';' && inSection) return false;
  }

  std::vector<std::string> folded;
  folded.reserve(sectionNames.size());
  for (const std::string& name : sectionNames) {
    if (!IsComparableProfileName(name)) return false;
    folded.push_back(FoldedProfileName(name));
  }
  // Sorting puts equal folded names side by side, so "a" and "A" meet as two "a" and the file is
  // declined.
  std::sort(folded.begin(), folded.end());
  return std::adjacent_find(folded.begin(), folded.end()) == folded.end();
}

}  // namespace calvix::ini
