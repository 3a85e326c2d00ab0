/*
 * Turns raw registry bytes into text, a list of texts or a number. The text decoders copy nothing:
 * their views point into the caller's bytes, which must outlive them.
 */
#include "registry/RegistryData.h"

#include <algorithm>

namespace calvix::registry {

namespace {
std::string_view AsText(RegistryBytes data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}
}  // namespace

std::string_view StringValueText(RegistryBytes data) {
  const std::string_view all = AsText(data);
  return all.substr(0, all.find('\0'));
}

std::vector<std::string_view> MultiStringEntries(RegistryBytes data) {
  std::vector<std::string_view> entries;
  std::string_view rest = AsText(data);
  while (!rest.empty()) {
    const size_t end = rest.find('\0');
    const std::string_view entry = rest.substr(0, end);
    if (entry.empty()) break;
    entries.push_back(entry);
    if (end == std::string_view::npos) break;
    // The break above keeps npos out of here: npos + 1 would wrap to 0 and the same entry would
    // repeat forever.
    rest.remove_prefix(end + 1);
  }
  return entries;
}

std::uint32_t NumberValue(RegistryBytes data) {
  std::uint32_t value = 0;
  const size_t count = std::min<size_t>(data.size(), 4);
  // The bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
  for (size_t i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return value;
}

}  // namespace calvix::registry
