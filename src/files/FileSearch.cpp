#include "files/FileSearch.h"

#include <algorithm>
#include <cstring>

namespace calvix {

std::optional<SearchExpression> ParseSearchExpression(std::string_view text) {
  if (text.empty() || text.front() != '/') return SearchExpression{std::string(text), true};
  std::string_view rest = text.substr(1);
  bool caseSensitive = true;
  // The first byte of the rest is never taken as the closing slash: "//" has no expression.
  for (std::size_t i = rest.size(); i > 1; --i) {
    const char flag = rest[i - 1];
    if (flag == '/') return SearchExpression{std::string(rest.substr(0, i - 1)), caseSensitive};
    if (flag == 'i') caseSensitive = false;
  }
  return std::nullopt;
}

namespace {
bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

bool UnsignedByteLess(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? order < 0 : a.size() < b.size();
}
}  // namespace

SearchOutcome SearchFiles(DirectoryLister& lister, const std::string& root,
                          const std::function<bool(std::string_view)>& matches, bool recurse) {
  SearchOutcome outcome;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    const std::uint32_t error = lister.List(directory, [&](const DirectoryEntry& entry) {
      if (entry.isDirectory) {
        if (recurse && !IsDotEntry(entry.name)) pending.push_back(directory + "\\" + std::string(entry.name));
      } else if (matches(entry.name)) {
        outcome.paths.push_back(directory + "\\" + std::string(entry.name));
      }
    });
    if (error != 0) return SearchOutcome{error, {}};
  }
  std::sort(outcome.paths.begin(), outcome.paths.end(), UnsignedByteLess);
  return outcome;
}

}  // namespace calvix
