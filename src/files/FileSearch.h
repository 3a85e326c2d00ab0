#pragma once
// The file search: the slash-delimited form of a search expression, and the walk of a directory
// tree over a lister that the shipped server binds to the system's directory listing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/MatchList.h"

namespace calvix::files {

struct SearchExpression {
  std::string expression;
  bool caseSensitive = true;
};

// Text that does not start with "/" is the expression itself. "/expr/flags" is cut at the last
// "/" after the first byte; an "i" among the flags makes it case-insensitive and other flags are
// ignored. Nothing when the closing "/" is missing ("/", "//", "/abc").
std::optional<SearchExpression> ParseSearchExpression(std::string_view text);

struct DirectoryEntry {
  std::string_view name;
  bool isDirectory = false;
  bool isLink = false;  // a junction, symbolic link or other reparse point
};

// Which directory a path leads to once its links are followed: equal for two paths that reach
// the same directory.
struct DirectoryIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

class DirectoryLister {
 public:
  virtual ~DirectoryLister() = default;
  // Hands every entry of the directory, "." and ".." included, to onEntry. Returns 0, or the
  // system error number that stopped the listing (a directory that cannot be opened, a listing
  // that breaks off).
  virtual std::uint32_t List(const std::string& directory,
                             const std::function<void(const DirectoryEntry&)>& onEntry) = 0;
  // The directory the path leads to; nothing when the system cannot tell.
  virtual std::optional<DirectoryIdentity> Identify(const std::string& directory) = 0;
  // Runs work, the listings of a thread that lists for the thread that made this lister, with
  // the file system seen as that thread sees it, and gives the thread its own view back after.
  // False, work not run, when the thread cannot be given that view.
  virtual bool AsCallingThread(const std::function<void()>& work) {
    work();
    return true;
  }
};

struct SearchOutcome {
  std::uint32_t error = 0;  // 0, or the error of the first directory that could not be listed
  MatchList paths;          // sorted by unsigned byte value; empty when error is set
};

// Walks root (and, when recurse is set, every directory below it) with an explicit stack, and
// collects directory + "\" + name of every file whose name alone matches. Directory links are
// followed, except one that leads back into a directory the walk is inside (the directory
// holding the link or any above it, up to the root): that would list the same tree again and
// again. Only links are identified, each against the directories it sits in; a link whose
// target cannot be identified is followed. The matches are kept in memory, the first that
// cannot be kept (std::bad_alloc) ends the walk at once.
SearchOutcome SearchFiles(DirectoryLister& lister, const std::string& root,
                          const std::function<bool(std::string_view)>& matches, bool recurse,
                          MatchMemory& memory = HeapMatchMemory());

}  // namespace calvix::files
