#pragma once
// The walk behind SearchSubKeysAndNames: every value and subkey below a key, in pre-order,
// tested by name (or by full path) and collected as full paths. Portable: the registry is
// reached through RegistryKeyLister, so tests can hand it a tree of their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry/RegistryPath.h"

namespace calvix::registry {

struct KeyListing {
  std::vector<std::string> valueNames;   // "@" stands for the default value
  std::vector<std::string> subkeyNames;  // bare names, as the ANSI listings give them
};

// One key of the walk, kept open while the walk is below it. Subkeys are opened from their
// parent, by the name the registry itself holds: the ANSI form of a name may not name the key
// (characters the code page lacks), and a full path may be longer than the system opens.
class SearchedKey {
 public:
  virtual ~SearchedKey() = default;
  // Returns 0 or a failure status.
  virtual std::int32_t List(KeyListing& listing) = 0;
  // Opens the subkey at index in this key's last listing, as itself should it be a link.
  // Returns 0 or a failure status.
  virtual std::int32_t OpenSubkey(std::size_t index, std::unique_ptr<SearchedKey>& subkey) = 0;
  // Makes a key OpenSubkey gave stand for the key it leads to, should it be a link, and says
  // whether it was one: only a key reached through a link can be one the walk is already inside.
  // Returns 0 or a failure status (that of opening the key the link leads to).
  virtual std::int32_t FollowLink(bool& wasLink) = 0;
  // What tells this key apart from every other key, the same by whichever links it was
  // reached; empty when it cannot be told (then it equals no other). Asked only when a link
  // was followed: of that key and of the keys the walk is inside.
  virtual std::string Identity() = 0;
};

class RegistryKeyLister {
 public:
  virtual ~RegistryKeyLister() = default;
  // Opens the key at keyPath below root (the root itself when keyPath is empty). Returns 0 or
  // a failure status.
  virtual std::int32_t Open(RegistryRoot root, std::string_view keyPath, std::unique_ptr<SearchedKey>& key) = 0;
};

using NameTest = std::function<bool(std::string_view)>;

// Searches below start (a key-form path). A value candidate is "<key>\<name>", a subkey
// candidate "<key>\<name>\", where <key> begins with the root name as the caller wrote it.
// A subkey that is a key the walk is already inside (reached through a link) is a candidate
// like any other but is not entered again; keys are told apart by identity only below a link.
// The first failure of the lister ends the walk with its status; found is then incomplete. A
// subkey deleted since its parent was listed (kFileNotFound from OpenSubkey, kKeyDeleted once
// opened) is no failure: it stays a candidate, and the walk goes on without what was below it.
// The walk keeps its open keys on a heap stack, one per level, so the depth of the tree is not
// bounded by the thread's stack.
std::int32_t SearchRegistryTree(const RegistryPath& start, bool testFullPath, const NameTest& matches,
                                RegistryKeyLister& lister, std::vector<std::string>& found);

}  // namespace calvix::registry
