/*
 * Writes a described tree of registry keys below a parent and takes it away again. Both directions
 * recurse, each level passing its own open key down as the next parent. ForceRemove matters only
 * when writing and NoRemove only when removing.
 */
#include "module/RegistryTree.h"

#include "platform/Handles.h"
#include "platform/Status.h"

namespace calvix {

namespace {

HRESULT SetString(HKEY key, const char* name, const std::string& data) {
  // REG_SZ data includes its terminator, so "abc" is stored as 4 bytes.
  const LONG rc = ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>(data.size() + 1));
  return StatusFromWin32(rc);
}

// A failed query also gives false.
bool HasSubkeys(HKEY key) {
  DWORD subkeys = 0;
  return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys > 0;
}

}  // namespace

HRESULT WriteRegistryTree(HKEY parent, const RegistryKey& tree) {
  // The result is ignored, since the key need not exist yet.
  if (tree.removal == Removal::ForceRemove) ::RegDeleteTreeA(parent, tree.name.c_str());
  UniqueHkey key;
  LONG rc = ::RegCreateKeyExA(parent, tree.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.Put(),
                              nullptr);
  if (rc != ERROR_SUCCESS) return StatusFromWin32(rc);
  if (tree.defaultValue) CALVIX_RETURN_IF_FAILED(SetString(key.Get(), nullptr, *tree.defaultValue));
  for (const RegistryTreeValue& value : tree.values) CALVIX_RETURN_IF_FAILED(SetString(key.Get(), value.name.c_str(), value.data));
  for (const RegistryKey& subkey : tree.subkeys) CALVIX_RETURN_IF_FAILED(WriteRegistryTree(key.Get(), subkey));
  return S_OK;
}

HRESULT RemoveRegistryTree(HKEY parent, const RegistryKey& tree) {
  {
    UniqueHkey key;
    const LONG rc = ::RegOpenKeyExA(parent, tree.name.c_str(), 0, KEY_READ | KEY_WRITE, key.Put());
    // An absent key counts as removed, so removal can be repeated.
    if (rc == ERROR_FILE_NOT_FOUND) return S_OK;
    if (rc != ERROR_SUCCESS) return StatusFromWin32(rc);
    // Deleted one by one because the key itself may stay.
    for (const RegistryTreeValue& value : tree.values) ::RegDeleteValueA(key.Get(), value.name.c_str());
    for (const RegistryKey& subkey : tree.subkeys) CALVIX_RETURN_IF_FAILED(RemoveRegistryTree(key.Get(), subkey));
    // Children went first, because RegDeleteKeyA refuses a key with subkeys. Any subkey that
    // remains, such as one the tree does not describe, keeps this key too.
    if (tree.removal == Removal::NoRemove || HasSubkeys(key.Get())) return S_OK;
  }
  const LONG rc = ::RegDeleteKeyA(parent, tree.name.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? S_OK : StatusFromWin32(rc);
}

void DeleteKeyIfLeaf(HKEY parent, const std::string& name) {
  UniqueHkey key;
  if (::RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return;
  if (!HasSubkeys(key.Get())) {
    // Closes the handle before the key is deleted.
    key.Reset();
    ::RegDeleteKeyA(parent, name.c_str());
  }
}

}  // namespace calvix
