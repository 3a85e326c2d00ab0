#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "com/RegistryTree.h"

namespace calvix::server {

HRESULT RegisterServer();
HRESULT UnregisterServer();

// The key trees below HKEY_CLASSES_ROOT that registration writes itself for a module at
// modulePath: the AppID and, per class, both ProgIDs and the class key. An installation package
// writes the same trees, since it cannot run the module's own registration.
std::vector<com::RegistryKey> ServerKeyTrees(const std::wstring& modulePath);
// The keys the system's category manager adds when registration names the component category.
std::vector<com::RegistryKey> CategoryKeyTrees();

}  // namespace calvix::server
