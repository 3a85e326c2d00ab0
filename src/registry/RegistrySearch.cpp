#include "registry/RegistrySearch.h"

#include <utility>

namespace calvix {

namespace {

struct PendingKey {
  std::string pathText;  // the candidate without its final "\"
  std::string keyPath;   // what the lister opens
  std::string name;
};

class TreeWalk {
 public:
  TreeWalk(const RegistryPath& start, bool testFullPath, const NameTest& matches, RegistryKeyLister& lister,
           std::vector<std::string>& found)
      : root_(start.root), testFullPath_(testFullPath), matches_(matches), lister_(lister), found_(found) {}

  std::int32_t Run(const RegistryPath& start) {
    std::int32_t status = Visit(start.pathText, start.keyPath);
    while (status == 0 && !pending_.empty()) {
      PendingKey key = std::move(pending_.back());
      pending_.pop_back();
      std::string candidate = key.pathText + '\\';
      if (Matches(key.name, candidate)) found_.push_back(std::move(candidate));
      status = Visit(key.pathText, key.keyPath);
    }
    return status;
  }

 private:
  bool Matches(const std::string& name, const std::string& candidate) const {
    return matches_(testFullPath_ ? candidate : name);
  }

  // Collects the key's matching values and queues its subkeys so that the first comes out first.
  std::int32_t Visit(const std::string& pathText, const std::string& keyPath) {
    KeyListing listing;
    const std::int32_t status = lister_.List(root_, keyPath, listing);
    if (status != 0) return status;
    for (const std::string& name : listing.valueNames) {
      std::string candidate = pathText + '\\' + name;
      if (Matches(name, candidate)) found_.push_back(std::move(candidate));
    }
    for (auto it = listing.subkeyNames.rbegin(); it != listing.subkeyNames.rend(); ++it) {
      std::string childKeyPath = keyPath.empty() ? *it : keyPath + '\\' + *it;
      pending_.push_back({pathText + '\\' + *it, std::move(childKeyPath), std::move(*it)});
    }
    return 0;
  }

  RegistryRoot root_;
  bool testFullPath_;
  const NameTest& matches_;
  RegistryKeyLister& lister_;
  std::vector<std::string>& found_;
  std::vector<PendingKey> pending_;
};

}  // namespace

std::int32_t SearchRegistryTree(const RegistryPath& start, bool testFullPath, const NameTest& matches,
                                RegistryKeyLister& lister, std::vector<std::string>& found) {
  return TreeWalk(start, testFullPath, matches, lister, found).Run(start);
}

}  // namespace calvix
