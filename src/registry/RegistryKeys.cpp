#include "registry/RegistryKeys.h"

#include "platform/RegistryOpen.h"
#include "platform/Status.h"

namespace calvix {

namespace {

constexpr REGSAM kReadWrite64 = KEY_READ | KEY_WRITE | KEY_WOW64_64KEY;

// The ANSI registry calls convert names with the process code page, where one character may
// take several bytes, while the key reports its longest name in characters.
DWORD BytesPerCharacter() {
  CPINFO info{};
  return ::GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 0 ? info.MaxCharSize : 2;
}

// Registry names are at most 16,383 characters; this bounds the buffer growth below.
constexpr DWORD kLargestNameBuffer = 16384u * 4u;

// Enumerates names until the registry has no more. The buffer is sized once for the key and
// grows only when a name turns out longer than the key reported (a name added meanwhile).
template <class EnumerateOne>
LONG ListNames(DWORD longestName, DWORD spare, std::vector<std::string>& names, EnumerateOne enumerateOne) {
  DWORD capacity = longestName * BytesPerCharacter() + 1;
  std::vector<char> buffer(capacity + spare);
  for (DWORD index = 0;;) {
    DWORD length = capacity;
    const LONG error = enumerateOne(index, buffer.data(), &length);
    if (error == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (error == ERROR_MORE_DATA && capacity < kLargestNameBuffer) {
      capacity *= 2;
      buffer.resize(capacity + spare);
      continue;
    }
    if (error != ERROR_SUCCESS) return error;
    names.emplace_back(buffer.data(), length);
    ++index;
  }
}

}  // namespace

HKEY RootKey(RegistryRoot root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(root)));
}

LONG OpenForReading(RegistryRoot root, const std::string& keyPath, UniqueHkey& key, REGSAM extraAccess) {
  return OpenKeyForReading(RootKey(root), keyPath.c_str(), key, extraAccess);
}

LONG OpenForWriting(RegistryRoot root, const std::string& keyPath, UniqueHkey& key) {
  return ::RegCreateKeyExA(RootKey(root), keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite64,
                           nullptr, key.Put(), nullptr);
}

LONG QueryKeyCounts(HKEY key, KeyCounts& counts) {
  return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &counts.subkeys, &counts.longestSubkeyName, nullptr,
                            &counts.values, &counts.longestValueName, nullptr, nullptr, nullptr);
}

LONG ListValueNames(HKEY key, const KeyCounts& counts, std::vector<std::string>& names) {
  const LONG error = ListNames(counts.longestValueName, 1, names, [key](DWORD index, char* name, DWORD* length) {
    return ::RegEnumValueA(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
  if (error != ERROR_SUCCESS) return error;
  for (std::string& name : names)
    if (name.empty()) name.push_back('@');
  return ERROR_SUCCESS;
}

LONG ListSubkeyNames(HKEY key, const KeyCounts& counts, std::vector<std::string>& names) {
  return ListNames(counts.longestSubkeyName, 0, names, [key](DWORD index, char* name, DWORD* length) {
    return ::RegEnumKeyExA(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

std::int32_t LiveRegistryLister::List(RegistryRoot root, std::string_view keyPath, KeyListing& listing) {
  UniqueHkey key;
  KeyCounts counts;
  LONG error = OpenForReading(root, std::string(keyPath), key);
  if (error == ERROR_SUCCESS) error = QueryKeyCounts(key.Get(), counts);
  if (error == ERROR_SUCCESS) error = ListValueNames(key.Get(), counts, listing.valueNames);
  if (error == ERROR_SUCCESS) error = ListSubkeyNames(key.Get(), counts, listing.subkeyNames);
  return StatusFromWin32(error);
}

}  // namespace calvix
