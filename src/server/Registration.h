#pragma once
#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "com/RegistryTree.h"

namespace calvix::server {

HRESULT RegisterServer();
HRESULT UnregisterServer();

// Registration for the calling user alone, which needs no administrator rights: the same key
// trees below HKEY_CURRENT_USER\Software\Classes (which Windows shows that user as part of
// HKEY_CLASSES_ROOT). commandLine "user" (in any case) selects it; any other is E_INVALIDARG.
HRESULT InstallServer(bool install, const wchar_t* commandLine);
inline constexpr wchar_t kUserClassesPath[] = L"Software\\Classes";

// Whether a top-level tree below the classes root is one of the keys that 64-bit Windows keeps
// apart for 32-bit programs (CLSID, Interface; below Wow6432Node for them). Each build writes
// these into its own view; the others (ProgIDs, AppID, TypeLib) are one copy both share.
bool IsKeptPerView(const std::wstring& topLevelKey);

// The key trees below HKEY_CLASSES_ROOT that registration writes itself for a module at
// modulePath: the AppID and, per class, both ProgIDs and the class key. An installation package
// writes the same trees, since it cannot run the module's own registration.
std::vector<com::RegistryKey> ServerKeyTrees(const std::wstring& modulePath);
// The keys the system's category manager adds when registration names the component category.
std::vector<com::RegistryKey> CategoryKeyTrees();
// The keys the system's type-library registration writes for library, registered from
// modulePath with its help files in helpFolder: the library key and one key per interface that
// the automation marshaller carries. Appends them to trees.
HRESULT TypeLibraryKeyTrees(ITypeLib* library, const std::wstring& modulePath, const std::wstring& helpFolder,
                            std::vector<com::RegistryKey>& trees);
// Everything registration writes, in the order it is written: the server's trees, the category
// marks, the type library's keys (below TypeLib\{id}\1.0\0 the platform of library's own
// target: win32 for the 32-bit build's library, win64 for the 64-bit build's).
HRESULT AllKeyTrees(ITypeLib* library, const std::wstring& modulePath, const std::wstring& libraryPath,
                    const std::wstring& helpFolder, std::vector<com::RegistryKey>& trees);

}  // namespace calvix::server
