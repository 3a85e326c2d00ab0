#include "files/FileSearch.h"

namespace calvix::files {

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

// A directory still to be listed, and how deep below the root it lies.
struct PendingDirectory {
  std::string path;
  std::size_t depth = 0;
  std::optional<DirectoryIdentity> identity;  // known already for a link
  bool identified = false;
};

// The directories the walk is inside: the root, each directory down to the one being listed.
// The stack is last-in, first-out, so when a directory of depth d is taken from it, the first d
// entries here are still its own ancestors.
class AncestorChain {
 public:
  explicit AncestorChain(DirectoryLister& lister) : lister_(lister) {}

  void Enter(PendingDirectory directory) {
    chain_.resize(directory.depth);
    chain_.push_back(std::move(directory));
  }

  // Identities are asked for only once a link needs them, and once per directory.
  bool Holds(const DirectoryIdentity& target) {
    for (PendingDirectory& ancestor : chain_) {
      if (!ancestor.identified) {
        ancestor.identity = lister_.Identify(ancestor.path);
        ancestor.identified = true;
      }
      if (ancestor.identity == target) return true;
    }
    return false;
  }

 private:
  DirectoryLister& lister_;
  std::vector<PendingDirectory> chain_;
};
}  // namespace

SearchOutcome SearchFiles(DirectoryLister& lister, const std::string& root,
                          const std::function<bool(std::string_view)>& matches, bool recurse, MatchMemory& memory) {
  SearchOutcome outcome{0, MatchList(memory)};
  std::vector<PendingDirectory> pending;
  pending.push_back(PendingDirectory{root});
  AncestorChain inside(lister);
  while (!pending.empty()) {
    PendingDirectory next = std::move(pending.back());
    pending.pop_back();
    const std::string directory = next.path;
    const std::size_t depth = next.depth;
    inside.Enter(std::move(next));
    const std::uint32_t error = lister.List(directory, [&](const DirectoryEntry& entry) {
      if (!entry.isDirectory) {
        if (matches(entry.name)) outcome.paths.Add(directory, entry.name);
        return;
      }
      if (!recurse || IsDotEntry(entry.name)) return;
      PendingDirectory below{directory + "\\" + std::string(entry.name), depth + 1};
      if (entry.isLink) {
        below.identity = lister.Identify(below.path);
        below.identified = true;
        if (below.identity && inside.Holds(*below.identity)) return;
      }
      pending.push_back(std::move(below));
    });
    if (error != 0) return SearchOutcome{error, MatchList(memory)};
  }
  outcome.paths.Sort();
  return outcome;
}

}  // namespace calvix::files
