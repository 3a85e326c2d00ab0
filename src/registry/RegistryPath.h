#pragma once
// The path grammar of the registry utilities: one string names a root, a key below it and,
// unless the string ends with a backslash, a value of that key. Portable: no Windows headers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calvix::registry {

// The predefined root keys a path may name, with the values of their handles.
enum class RegistryRoot : std::uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
  Users = 0x80000003u,
  CurrentConfig = 0x80000005u,
};

enum class RegistryPathForm {
  Key,    // ends with "\": names a key; the value name is empty (the default value)
  Value,  // names the value after the last "\"
};

struct RegistryPath {
  RegistryRoot root{};
  RegistryPathForm form{};
  std::string rootName;   // exactly as the caller wrote it
  std::string pathText;   // the whole path without a final "\"
  std::string keyPath;    // below the root, handed to the registry as written; may be empty
  std::string valueName;  // empty for the default value
};

// Root names are compared case-sensitively and only the listed spellings are accepted.
std::optional<RegistryRoot> RootFromName(std::string_view name);

// Empty when the root is unknown or when nothing but the root is named.
std::optional<RegistryPath> ParseRegistryPath(std::string_view text);

// As ParseRegistryPath, and a search may also start at a root itself ("HKCU\": the key form
// with an empty key path).
std::optional<RegistryPath> ParseSearchStart(std::string_view text);

}  // namespace calvix::registry
