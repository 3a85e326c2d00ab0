#pragma once
// The registry calls of the registry utilities: opening keys by root and key path, and
// listing the names in a key. Every function returns a system error number (0 for success).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "registry/RegistryPath.h"
#include "registry/RegistrySearch.h"

namespace calvix::registry {

HKEY RootKey(RegistryRoot root);

// Read access in the 64-bit view, then in the 32-bit view when that fails (OpenKeyForReading).
// extraAccess adds rights to both attempts, options are RegOpenKeyEx's.
LONG OpenForReading(RegistryRoot root, const std::string& keyPath, UniqueHkey& key, REGSAM extraAccess = 0,
                    DWORD options = 0, REGSAM* openedView = nullptr);

// Read and write access in the 64-bit view, creating every missing key on the way.
LONG OpenForWriting(RegistryRoot root, const std::string& keyPath, UniqueHkey& key);

struct KeyCounts {
  DWORD subkeys = 0;
  DWORD longestSubkeyName = 0;  // as the registry reports it: in characters, not bytes
  DWORD values = 0;
  DWORD longestValueName = 0;
  std::uint64_t lastWrite = 0;  // set by every name added or removed
};
LONG QueryKeyCounts(HKEY key, KeyCounts& counts);

// Names in the registry's enumeration order, each name that was in the key throughout the listing
// exactly once: a key another program changes meanwhile is listed again (RegistryListing.h). The
// default value, whose name is empty, is "@". Returns 0 or a failure status.
std::int32_t ListValueNames(HKEY key, std::vector<std::string>& names);
std::int32_t ListSubkeyNames(HKEY key, std::vector<std::string>& names);

// Deletes the key at keyPath itself: a link is removed as the link, the key it points at stays.
// As RegDeleteKeyA, only when the key has no subkeys, in the given view (the flag OpenForReading
// reported): a 32-bit process on a 64-bit system keeps two keys under one path in places, and the
// key deleted must be the one that was checked.
LONG DeleteKeyItself(RegistryRoot root, const std::string& keyPath, REGSAM view);

// The name buffers every key of one search lists into, kept from key to key.
struct SearchBuffers {
  std::vector<char> valueName;
  std::vector<wchar_t> subkeyName;
};

// The search's view of the live registry: the start key is opened by its path, every key below
// it from its parent, by its UTF-16 name.
class LiveRegistryLister : public RegistryKeyLister {
 public:
  std::int32_t Open(RegistryRoot root, std::string_view keyPath, std::unique_ptr<SearchedKey>& key) override;

 private:
  std::shared_ptr<SearchBuffers> buffers_;
};

}  // namespace calvix::registry
