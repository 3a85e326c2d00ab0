/*
 * Creates or deletes a described key tree under an open parent key, walking it recursively.
 * Writing goes from the top down and removal from the leaves up, and both stop at the first
 * failure they check for. Nothing is rolled back, so after a failure the registry holds whatever
 * part was already done.
 */
#include "com/RegistryTree.h"

#include "platform/Handles.h"
#include "platform/Status.h"

namespace calvix::com {

namespace {

HRESULT SetString(HKEY key, const wchar_t* name, const std::wstring& data) {
  // The size is in bytes and includes the terminating null: with two-byte characters, a path of 10
  // characters is stored as 22 bytes.
  const LONG rc = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  return StatusFromWin32(rc);
}

// A failed query counts as having no subkeys. RegDeleteKeyW itself refuses a key that has any, so
// its subkeys are still not lost.
bool HasSubkeys(HKEY key) {
  DWORD subkeys = 0;
  return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys > 0;
}

}  // namespace

HRESULT WriteRegistryTree(HKEY parent, const RegistryKey& tree) {
  // This must come before the create, which would open an existing key and keep its old values.
  // The result is ignored, so a missing key does not stop the write.
  if (tree.removal == Removal::ForceRemove) ::RegDeleteTreeW(parent, tree.name.c_str());
  UniqueHkey key;
  LONG rc =
      ::RegCreateKeyExW(parent, tree.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr);
  if (rc != ERROR_SUCCESS) return StatusFromWin32(rc);
  if (tree.defaultValue) CALVIX_RETURN_IF_FAILED(SetString(key.Get(), nullptr, *tree.defaultValue));
  for (const RegistryTreeValue& value : tree.values)
    CALVIX_RETURN_IF_FAILED(SetString(key.Get(), value.name.c_str(), value.data));
  for (const RegistryKey& subkey : tree.subkeys) CALVIX_RETURN_IF_FAILED(WriteRegistryTree(key.Get(), subkey));
  return S_OK;
}

HRESULT RemoveRegistryTree(HKEY parent, const RegistryKey& tree) {
  {
    // The block closes this handle before the key is deleted by name; Windows only marks an open
    // key for deletion until its last handle closes.
    UniqueHkey key;
    const LONG rc = ::RegOpenKeyExW(parent, tree.name.c_str(), 0, KEY_READ | KEY_WRITE, key.Put());
    if (rc == ERROR_FILE_NOT_FOUND) return S_OK;
    if (rc != ERROR_SUCCESS) return StatusFromWin32(rc);
    for (const RegistryTreeValue& value : tree.values) ::RegDeleteValueW(key.Get(), value.name.c_str());
    for (const RegistryKey& subkey : tree.subkeys) CALVIX_RETURN_IF_FAILED(RemoveRegistryTree(key.Get(), subkey));
    if (tree.removal == Removal::NoRemove || HasSubkeys(key.Get())) return S_OK;
  }
  const LONG rc = ::RegDeleteKeyW(parent, tree.name.c_str());
  // Someone else may have deleted the key since it was opened above, which is the wanted end
  // state.
  return rc == ERROR_FILE_NOT_FOUND ? S_OK : StatusFromWin32(rc);
}

void DeleteKeyIfLeaf(HKEY parent, const std::wstring& name) {
  UniqueHkey key;
  if (::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return;
  if (!HasSubkeys(key.Get())) {
    key.Reset();
    ::RegDeleteKeyW(parent, name.c_str());
  }
}

}  // namespace calvix::com
