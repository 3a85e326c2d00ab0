#pragma once
// A key tree to write into or remove from the registry, with the semantics of the
// registrar: NoRemove keys survive removal, ForceRemove keys are replaced whole on writing.
// Names and data are written through the wide functions, so a value such as a module path
// reaches the registry as the system names it, whatever the ANSI code page can hold.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace calvix::com {

enum class Removal { Normal, NoRemove, ForceRemove };

struct RegistryTreeValue {
  std::wstring name;
  std::wstring data;  // REG_SZ
};

struct RegistryKey {
  std::wstring name;
  std::optional<std::wstring> defaultValue;
  Removal removal = Removal::Normal;
  std::vector<RegistryTreeValue> values;
  std::vector<RegistryKey> subkeys;
};

// Both return S_OK or the status made from the first failing system call.
HRESULT WriteRegistryTree(HKEY parent, const RegistryKey& key);
// Deletes values and subkeys first, then the key itself when no subkeys are left
// (subkeys that others added keep it in place). A missing key is not an error.
HRESULT RemoveRegistryTree(HKEY parent, const RegistryKey& key);

// Deletes parent\name when it exists and has no subkeys.
void DeleteKeyIfLeaf(HKEY parent, const std::wstring& name);

}  // namespace calvix::com
