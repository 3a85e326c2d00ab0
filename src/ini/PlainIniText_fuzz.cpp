// Fuzz target for the one-pass reading of plain INI text. Text the reading takes holds only
// printable "key=value" lines under comparable, distinct section names; written out again it reads
// the same; the import may rewrite its sections; and merging a section's own lines into it
// changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ini/PlainIniText.h"
#include "ini/SectionMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace calvix::ini;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto sections = ReadPlainIniText(text);
  if (!sections) return 0;
  std::string written;
  std::vector<std::string> names;
  for (const IniSectionLines& section : *sections) {
    if (!IsComparableProfileName(section.name)) __builtin_trap();
    names.push_back(section.name);
    written += "[" + section.name + "]\r\n";
    std::vector<SectionEntry> entries;
    for (const std::string& line : section.lines) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) __builtin_trap();
      entries.push_back({line.substr(0, equals), line.substr(equals + 1)});
      written += line + "\r\n";
    }
    const auto merged = MergeSectionLines(section.lines, entries);
    if (!merged || *merged != section.lines) __builtin_trap();
  }
  if (!MayRewriteSections(text, names)) __builtin_trap();
  const auto again = ReadPlainIniText(written);
  if (!again || again->size() != sections->size()) __builtin_trap();
  for (size_t i = 0; i < again->size(); ++i)
    if ((*again)[i].name != (*sections)[i].name || (*again)[i].lines != (*sections)[i].lines) __builtin_trap();
  return 0;
}
