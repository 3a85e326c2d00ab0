#pragma once
// What the library registers (the expected classes), and snapshots of registry trees, for the registration tests.
#include <windows.h>
#include <oleauto.h>

#include <map>
#include <string>
#include <vector>

#include "platform/AutomationOwners.h"
#include "platform/Handles.h"
#include "server/Identifiers.h"
#include "testkit/ComTestKit.h"
#include "testkit/ExpectedClasses.h"

namespace calvix::test {
using namespace calvix::server;

inline std::string ClassKey(const ExpectedClass& entry) { return "CLSID\\" + GuidText(entry.clsid); }

inline std::string CategoryKey(const ExpectedClass& entry) {
  return ClassKey(entry) + "\\Implemented Categories\\" + GuidText(kCalvixCategory);
}

inline std::string TypeLibKey() { return "TypeLib\\" + GuidText(LIBID_CalvixLib); }

// ---- Registry snapshots -------------------------------------------------------------------

// Every key (as "path\") and every value (as "path|name") below the given roots, with its data.
using RegistrySnapshot = std::map<std::string, std::string>;

inline void SnapshotValues(HKEY key, const std::string& path, RegistrySnapshot& snapshot) {
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    BYTE data[2048];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (::RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    snapshot[path + "|" + std::string(name, nameLength)] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
  }
}

// view: 0 for the process's own, or KEY_WOW64_64KEY / KEY_WOW64_32KEY.
inline void SnapshotKey(HKEY parent, const std::string& path, RegistrySnapshot& snapshot, REGSAM view = 0) {
  UniqueHkey key;
  if (::RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | view, key.Put()) != ERROR_SUCCESS) return;
  snapshot[path + "\\"] = "";
  SnapshotValues(key.Get(), path, snapshot);
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(key.Get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    SnapshotKey(parent, path + "\\" + std::string(name, nameLength), snapshot, view);
  }
}

inline std::vector<std::string> InterfaceKeys() {
  std::vector<std::string> keys;
  ComPtr<ITypeLib> library;
  if (FAILED(::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, library.Put()))) return keys;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    TypeAttributes attr;
    if (FAILED(library->GetTypeInfo(i, info.Put())) || FAILED(attr.Load(info.Get()))) continue;
    if (attr->typekind != TKIND_COCLASS) keys.push_back("Interface\\" + GuidText(attr->guid));
  }
  return keys;
}

// All that the library writes: its classes, ProgIDs, AppID, type library and interfaces.
inline std::vector<std::string> LibraryKeys() {
  std::vector<std::string> keys{"AppID\\" + GuidText(kAppId), "AppID\\Calvix.DLL", TypeLibKey()};
  for (const ExpectedClass& entry : kExpectedClasses) {
    keys.push_back(ClassKey(entry));
    keys.push_back(entry.versionedProgId);
    keys.push_back(entry.progId);
  }
  for (std::string& key : InterfaceKeys()) keys.push_back(std::move(key));
  return keys;
}

// The keys as this process sees them below HKEY_CLASSES_ROOT, or below parent in the given view.
inline RegistrySnapshot Snapshot(const std::vector<std::string>& keys, HKEY parent = HKEY_CLASSES_ROOT,
                                 REGSAM view = 0) {
  RegistrySnapshot snapshot;
  for (const std::string& key : keys) SnapshotKey(parent, key, snapshot, view);
  return snapshot;
}

}  // namespace calvix::test
