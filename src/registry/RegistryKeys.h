#pragma once
// The registry calls of the registry utilities: opening keys by root and key path, and
// listing the names in a key. Every function returns a system error number (0 for success).
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Handles.h"
#include "registry/RegistryPath.h"
#include "registry/RegistrySearch.h"

namespace calvix {

HKEY RootKey(RegistryRoot root);

// Read access in the 64-bit view, then plain read access when that fails. extraAccess adds
// rights to both attempts.
LONG OpenForReading(RegistryRoot root, const std::string& keyPath, UniqueHkey& key, REGSAM extraAccess = 0);

// Read and write access in the 64-bit view, creating every missing key on the way.
LONG OpenForWriting(RegistryRoot root, const std::string& keyPath, UniqueHkey& key);

struct KeyCounts {
  DWORD subkeys = 0;
  DWORD longestSubkeyName = 0;  // as the registry reports it: in characters, not bytes
  DWORD values = 0;
  DWORD longestValueName = 0;
};
LONG QueryKeyCounts(HKEY key, KeyCounts& counts);

// Names in the registry's enumeration order. The default value, whose name is empty, is "@".
LONG ListValueNames(HKEY key, const KeyCounts& counts, std::vector<std::string>& names);
LONG ListSubkeyNames(HKEY key, const KeyCounts& counts, std::vector<std::string>& names);

// The search's view of the live registry: each key is opened for reading, listed and closed.
class LiveRegistryLister : public RegistryKeyLister {
 public:
  std::int32_t List(RegistryRoot root, std::string_view keyPath, KeyListing& listing) override;
};

}  // namespace calvix
