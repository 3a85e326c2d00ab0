#include "ini/PlainIniText.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "ini/SectionMerge.h"

namespace calvix::ini {

namespace {

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// A name or value with no blank at either end (the profile functions trim them) and, for a
// value, no quote at either end (some strip them).
bool IsPlainValue(std::string_view value) {
  if (value.empty()) return true;
  const auto edge = [](char c) { return c == ' ' || c == '"' || c == '\''; };
  return !edge(value.front()) && !edge(value.back());
}

// The next line without its end; false when a CR stands anywhere but before the LF.
bool NextLine(std::string_view& text, std::string_view& line) {
  const size_t end = std::min(text.find('\n'), text.size());
  line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.find('\r') == std::string_view::npos;
}

}  // namespace

std::optional<std::vector<IniSectionLines>> ReadPlainIniText(std::string_view text) {
  std::vector<IniSectionLines> sections;
  std::unordered_set<std::string> sectionNames, keys;
  while (!text.empty()) {
    std::string_view line;
    if (!NextLine(text, line) || !IsPrintableAscii(line)) return std::nullopt;
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') return std::nullopt;
      const std::string_view name = line.substr(1, line.size() - 2);
      if (!IsComparableProfileName(name) || name.find_first_of("[]") != std::string_view::npos) return std::nullopt;
      if (!sectionNames.insert(FoldedProfileName(name)).second) return std::nullopt;
      sections.push_back({std::string(name), std::string(), {}});
      keys.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (sections.empty() || equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    if (!IsComparableProfileName(key) || key.front() == ';' || !IsPlainValue(line.substr(equals + 1)))
      return std::nullopt;
    if (!keys.insert(FoldedProfileName(key)).second) return std::nullopt;
    sections.back().lines.emplace_back(line);
  }
  return sections;
}

}  // namespace calvix::ini
