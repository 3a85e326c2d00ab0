#include "registry/RegistrySearch.h"

#include <optional>
#include <utility>

#include "registry/RegistryStatus.h"

namespace calvix::registry {

namespace {

// A key being walked: its subkeys are visited one after the other, each from this key.
struct OpenLevel {
  std::unique_ptr<SearchedKey> key;
  std::optional<std::string> identity;  // asked once a link is met
  bool belowLink = false;               // this key or one above it was reached through a link
  std::string pathText;                 // the key's path as reported, without a final "\"
  std::vector<std::string> subkeyNames;
  std::size_t next = 0;
};

// Another program may delete a subkey between its parent's listing and its own: the key cannot
// be opened (a link whose key is missing fails as it always does), or it was opened and is gone.
// Such a key was not there throughout the search, so the walk goes on without what was below it.
bool WasDeletedSinceListed(std::int32_t status, bool opened) {
  return status == (opened ? registry_status::kKeyDeleted : registry_status::kFileNotFound);
}

class TreeWalk {
 public:
  TreeWalk(bool testFullPath, const NameTest& matches, std::vector<std::string>& found)
      : testFullPath_(testFullPath), matches_(matches), found_(found) {}

  std::int32_t Run(const RegistryPath& start, RegistryKeyLister& lister) {
    std::unique_ptr<SearchedKey> key;
    std::int32_t status = lister.Open(start.root, start.keyPath, key);
    if (status == 0) status = Enter(std::move(key), std::nullopt, false, start.pathText);
    while (status == 0 && !levels_.empty()) {
      OpenLevel& level = levels_.back();
      if (level.next == level.subkeyNames.size()) {
        levels_.pop_back();
        continue;
      }
      const std::size_t index = level.next++;
      const std::string& name = level.subkeyNames[index];
      std::string pathText = level.pathText + '\\' + name;
      std::string candidate = pathText + '\\';
      if (Matches(name, candidate)) found_.push_back(std::move(candidate));
      std::unique_ptr<SearchedKey> subkey;
      status = level.key->OpenSubkey(index, subkey);
      bool wasLink = false;
      if (status == 0) status = subkey->FollowLink(wasLink);
      if (WasDeletedSinceListed(status, subkey != nullptr)) {
        status = 0;
        continue;
      }
      if (status != 0) break;
      // Below the start the keys form a tree, so a key met without a link can be one the walk is
      // inside only when a link was followed above it.
      const bool belowLink = wasLink || level.belowLink;
      std::optional<std::string> identity;
      if (belowLink) {
        identity = subkey->Identity();
        if (IsOpenLevel(*identity)) continue;
      }
      status = Enter(std::move(subkey), std::move(identity), belowLink,
                     std::move(pathText));  // level is not used after this
      if (WasDeletedSinceListed(status, true)) status = 0;
    }
    return status;
  }

 private:
  bool Matches(const std::string& name, const std::string& candidate) const {
    return matches_(testFullPath_ ? candidate : name);
  }

  // Identities are asked of the open levels only here, each once.
  bool IsOpenLevel(const std::string& identity) {
    if (identity.empty()) return false;
    for (OpenLevel& level : levels_) {
      if (!level.identity) level.identity = level.key->Identity();
      if (*level.identity == identity) return true;
    }
    return false;
  }

  // Collects the key's matching values and makes it the level whose subkeys come next.
  std::int32_t Enter(std::unique_ptr<SearchedKey> key, std::optional<std::string> identity, bool belowLink,
                     std::string pathText) {
    KeyListing listing;
    const std::int32_t status = key->List(listing);
    if (status != 0) return status;
    for (const std::string& name : listing.valueNames) {
      std::string candidate = pathText + '\\' + name;
      if (Matches(name, candidate)) found_.push_back(std::move(candidate));
    }
    levels_.push_back(
        {std::move(key), std::move(identity), belowLink, std::move(pathText), std::move(listing.subkeyNames)});
    return 0;
  }

  bool testFullPath_;
  const NameTest& matches_;
  std::vector<std::string>& found_;
  std::vector<OpenLevel> levels_;
};

}  // namespace

std::int32_t SearchRegistryTree(const RegistryPath& start, bool testFullPath, const NameTest& matches,
                                RegistryKeyLister& lister, std::vector<std::string>& found) {
  return TreeWalk(testFullPath, matches, found).Run(start, lister);
}

}  // namespace calvix::registry
