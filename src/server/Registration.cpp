/*
 * Writes and removes what COM needs in the registry to find the server's classes, working from the
 * catalogue's entries. Each entry is turned into key trees, and the same trees serve registration,
 * removal and the lists handed to other callers, so the three cannot drift apart. Both public
 * operations run inside NoThrow with the thread's locale switched and COM started. They first find
 * the module path and the type library, then walk the catalogue and stop at the first failure they
 * check. Category records go through the system's category manager instead of the trees.
 */
#include "server/Registration.h"

#include <comcat.h>
#include <oleauto.h>

#include "com/TypeInfoHolder.h"
#include "server/Catalogue.h"
#include "server/Identifiers.h"
#include "com/Module.h"
#include "com/RegistryTree.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Status.h"
#include "platform/NoThrow.h"
#include "platform/Strings.h"

namespace calvix::server {

namespace {

// A GUID in braces takes 38 characters and its terminator one more, so 40 is enough and the call
// cannot run out of room.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return text;
}

// The AppID parent is shared by the whole machine and is therefore marked NoRemove. Below it the
// GUID key carries the name, and the key named after the DLL points back to that GUID.
com::RegistryKey AppIdTree() {
  return {L"AppID",
          std::nullopt,
          com::Removal::NoRemove,
          {},
          {{GuidText(kAppId), L"Calvix"},
           {L"Calvix.DLL", std::nullopt, com::Removal::Normal, {{L"AppID", GuidText(kAppId)}}}}};
}

// The keys of one class: both ProgIDs and the class key below CLSID.
std::vector<com::RegistryKey> ClassTrees(const CatalogueEntry& entry, const std::wstring& modulePath) {
  const std::wstring clsid = GuidText(entry.clsid);
  const std::wstring description = ToWide(entry.description);
  const std::wstring versionedProgId = ToWide(entry.versionedProgId);
  const std::wstring progId = ToWide(entry.progId);
  // The class key is built apart and moved into the CLSID tree below. The clsid string is copied
  // into it, because both ProgID trees still need the text afterwards.
  com::RegistryKey classKey{clsid,
                            description,
                            com::Removal::ForceRemove,
                            {{L"AppID", GuidText(kAppId)}},
                            {{L"ProgID", versionedProgId},
                             {L"VersionIndependentProgID", progId},
                             {L"Programmable", std::nullopt, com::Removal::ForceRemove},
                             {L"InprocServer32", modulePath, com::Removal::Normal, {{L"ThreadingModel", L"Apartment"}}},
                             {L"TypeLib", GuidText(com::CalvixLibraryId())}}};
  // The version-independent ProgID names the current version through CurVer, and both ProgIDs lead
  // to the same CLSID. Only the shared CLSID parent is NoRemove.
  return {
      {versionedProgId, description, com::Removal::Normal, {}, {{L"CLSID", clsid}}},
      {progId, description, com::Removal::Normal, {}, {{L"CLSID", clsid}, {L"CurVer", versionedProgId}}},
      {L"CLSID", std::nullopt, com::Removal::NoRemove, {}, {std::move(classKey)}},
  };
}

// Runs the registration with the system default locale on the calling thread.
class SystemLocaleScope {
 public:
  // The previous locale is saved before it is replaced, and the destructor puts it back on every
  // way out, exceptions included.
  SystemLocaleScope() : saved_(::GetThreadLocale()) { ::SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
  ~SystemLocaleScope() { ::SetThreadLocale(saved_); }
  // A copy would restore the locale a second time, at a moment of its own.
  SystemLocaleScope(const SystemLocaleScope&) = delete;
  SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;

 private:
  LCID saved_;
};

// The category manager needs COM on this thread; registration tools do not always start it.
class ComScope {
 public:
  ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  // S_FALSE, meaning that COM was already started on this thread, also counts as success and must
  // be balanced. If the thread already runs in another apartment model the call fails; COM is then
  // usable, but ending it belongs to whoever started it.
  ~ComScope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// The result of the creation call is not passed on: on failure the pointer stays null, and both
// callers test for that. It needs a ComScope alive on this thread.
ComPtr<ICatRegister> CategoryManager() {
  ComPtr<ICatRegister> manager;
  ::CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                     manager.PutVoid());
  return manager;
}

HRESULT RegisterCategory(const CatalogueEntry& entry) {
  ComPtr<ICatRegister> manager = CategoryManager();
  if (!manager) return S_OK;  // no category manager: nothing to record
  // The category manager takes a non-const array, so the constant is copied into a local used as
  // an array of one.
  CATID category = kCalvixCategory;
  return manager->RegisterClassImplCategories(entry.clsid, 1, &category);
}

// Returns nothing, so a failure here does not stop the removal of the remaining keys.
void UnregisterCategory(const CatalogueEntry& entry) {
  if (ComPtr<ICatRegister> manager = CategoryManager()) {
    CATID category = kCalvixCategory;
    manager->UnRegisterClassImplCategories(entry.clsid, 1, &category);
  }
  UniqueHkey classKey;
  const std::wstring path = L"CLSID\\" + GuidText(entry.clsid);
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | KEY_WRITE, classKey.Put()) != ERROR_SUCCESS)
    return;
  // Both parent keys may also hold categories recorded by others, so they are asked to go only
  // when nothing is left below them.
  com::DeleteKeyIfLeaf(classKey.Get(), L"Required Categories");
  com::DeleteKeyIfLeaf(classKey.Get(), L"Implemented Categories");
}

// The library registration records: the one embedded in the module, else the .tlb beside
// it. path names the file it came from.
struct OwnTypeLibrary {
  std::wstring path;
  ComPtr<ITypeLib> library;
};

HRESULT LoadOwnTypeLibrary(const std::wstring& modulePath, OwnTypeLibrary& own) {
  // REGKIND_NONE loads the library without registering it, so this step leaves the registry alone.
  own.path = modulePath;
  HRESULT hr = ::LoadTypeLibEx(own.path.c_str(), REGKIND_NONE, own.library.Put());
  if (SUCCEEDED(hr)) return hr;
  const size_t dot = own.path.find_last_of(L'.');
  const size_t separator = own.path.find_last_of(L"\\/:");
  // The extension is cut only when the last dot lies in the file name. C:\app\Calvix.dll becomes
  // C:\app\Calvix.tlb, while in C:\v1.2\Calvix the dot at index 5 comes before the separator at 7,
  // so the name is kept and becomes C:\v1.2\Calvix.tlb.
  if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator)) own.path.resize(dot);
  own.path += L".tlb";
  return ::LoadTypeLibEx(own.path.c_str(), REGKIND_NONE, own.library.Put());
}

HRESULT RegisterTypeLibrary(OwnTypeLibrary& own) {
  std::wstring helpFolder = own.path;
  const size_t separator = helpFolder.find_last_of(L"\\/:");
  if (separator != std::wstring::npos) helpFolder.resize(separator + 1);
  return ::RegisterTypeLib(own.library.Get(), own.path.data(), helpFolder.data());
}

// The system identifies a registered library by GUID, version, locale and platform together, so
// all of them are read from the library itself and not repeated here as constants.
HRESULT UnregisterTypeLibrary(const OwnTypeLibrary& own) {
  LibraryAttributes attributes;
  CALVIX_RETURN_IF_FAILED(attributes.Load(own.library.Get()));
  return ::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             attributes->syskind);
}

HRESULT WriteTrees(const std::vector<com::RegistryKey>& trees) {
  for (const com::RegistryKey& tree : trees) CALVIX_RETURN_IF_FAILED(com::WriteRegistryTree(HKEY_CLASSES_ROOT, tree));
  return S_OK;
}

HRESULT RemoveTrees(const std::vector<com::RegistryKey>& trees) {
  for (const com::RegistryKey& tree : trees) CALVIX_RETURN_IF_FAILED(com::RemoveRegistryTree(HKEY_CLASSES_ROOT, tree));
  return S_OK;
}

// What can be known to fail (the module path, the type library) is found before the first
// key is written, so that a registration that cannot succeed leaves the earlier one intact.
HRESULT RegisterAll() {
  std::wstring modulePath;
  CALVIX_RETURN_IF_FAILED(com::ModuleFilePath(modulePath));
  OwnTypeLibrary own;
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, own));
  CALVIX_RETURN_IF_FAILED(com::WriteRegistryTree(HKEY_CLASSES_ROOT, AppIdTree()));
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    CALVIX_RETURN_IF_FAILED(WriteTrees(ClassTrees(entry, modulePath)));
    // The category is recorded below the class key, so the class trees are written first.
    if (entry.implementsCategory) CALVIX_RETURN_IF_FAILED(RegisterCategory(entry));
  }
  return RegisterTypeLibrary(own);
}

HRESULT UnregisterAll() {
  std::wstring modulePath;
  CALVIX_RETURN_IF_FAILED(com::ModuleFilePath(modulePath));
  OwnTypeLibrary own;
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, own));
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    // This mirrors registration: the category record lies below the class key and is withdrawn
    // while that key still exists.
    if (entry.implementsCategory) UnregisterCategory(entry);
    CALVIX_RETURN_IF_FAILED(RemoveTrees(ClassTrees(entry, modulePath)));
  }
  CALVIX_RETURN_IF_FAILED(UnregisterTypeLibrary(own));
  // The AppID goes last, after the classes whose keys refer to it.
  return com::RemoveRegistryTree(HKEY_CLASSES_ROOT, AppIdTree());
}

}  // namespace

// The list holds the AppID tree first and then three trees for each catalogue entry, in catalogue
// order. Every class brings its own tree rooted at CLSID; they are not merged.
std::vector<com::RegistryKey> ServerKeyTrees(const std::wstring& modulePath) {
  std::vector<com::RegistryKey> trees{AppIdTree()};
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    for (com::RegistryKey& tree : ClassTrees(entry, modulePath)) trees.push_back(std::move(tree));
  }
  return trees;
}

std::vector<com::RegistryKey> CategoryKeyTrees() {
  const std::wstring category = GuidText(kCalvixCategory);
  // All gated classes share this one CLSID tree. It and the class keys are NoRemove, since
  // removing those keys is the business of the class trees.
  com::RegistryKey classes{L"CLSID", std::nullopt, com::Removal::NoRemove};
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    if (!entry.implementsCategory) continue;
    classes.subkeys.push_back({GuidText(entry.clsid),
                               std::nullopt,
                               com::Removal::NoRemove,
                               {},
                               {{L"Implemented Categories", std::nullopt, com::Removal::Normal, {}, {{category}}}}});
  }
  return {std::move(classes)};
}

HRESULT RegisterServer() {
  // Both scopes live inside the lambda, so they are undone before NoThrow returns, even when an
  // exception passes through. They end in reverse order: COM first, then the locale.
  return NoThrow([] {
    SystemLocaleScope locale;
    ComScope com;
    return RegisterAll();
  });
}

HRESULT UnregisterServer() {
  return NoThrow([] {
    SystemLocaleScope locale;
    ComScope com;
    return UnregisterAll();
  });
}

}  // namespace calvix::server
