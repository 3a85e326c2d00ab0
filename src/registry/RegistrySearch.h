#pragma once
// The walk behind SearchSubKeysAndNames: every value and subkey below a key, in pre-order,
// tested by name (or by full path) and collected as full paths. Portable: the registry is
// reached through RegistryKeyLister, so tests can hand it a tree of their own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/RegistryPath.h"

namespace calvix {

struct KeyListing {
  std::vector<std::string> valueNames;   // "@" stands for the default value
  std::vector<std::string> subkeyNames;  // bare names
};

class RegistryKeyLister {
 public:
  virtual ~RegistryKeyLister() = default;
  // Lists the key at keyPath below the search's root. Returns 0 or a failure status.
  virtual std::int32_t List(RegistryRoot root, std::string_view keyPath, KeyListing& listing) = 0;
};

using NameTest = std::function<bool(std::string_view)>;

// Searches below start (a key-form path). A value candidate is "<key>\<name>", a subkey
// candidate "<key>\<name>\", where <key> begins with the root name as the caller wrote it.
// The first failure of the lister ends the walk with its status; found is then incomplete.
// The walk keeps its pending keys on a heap stack, so the depth of the tree is not bounded
// by the thread's stack.
std::int32_t SearchRegistryTree(const RegistryPath& start, bool testFullPath, const NameTest& matches,
                                RegistryKeyLister& lister, std::vector<std::string>& found);

}  // namespace calvix
