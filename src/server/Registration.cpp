#include "server/Registration.h"

#include <comcat.h>
#include <oleauto.h>

#include <cwchar>

#include "com/TypeInfoHolder.h"
#include "server/Catalogue.h"
#include "server/Identifiers.h"
#include "com/Module.h"
#include "com/RegistryTree.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Handles.h"
#include "platform/Status.h"
#include "platform/NoThrow.h"
#include "platform/Strings.h"

namespace calvix::server {

namespace {

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return text;
}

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
  com::RegistryKey classKey{clsid,
                            description,
                            com::Removal::ForceRemove,
                            {{L"AppID", GuidText(kAppId)}},
                            {{L"ProgID", versionedProgId},
                             {L"VersionIndependentProgID", progId},
                             {L"Programmable", std::nullopt, com::Removal::ForceRemove},
                             {L"InprocServer32", modulePath, com::Removal::Normal, {{L"ThreadingModel", L"Apartment"}}},
                             {L"TypeLib", GuidText(com::CalvixLibraryId())}}};
  return {
      {versionedProgId, description, com::Removal::Normal, {}, {{L"CLSID", clsid}}},
      {progId, description, com::Removal::Normal, {}, {{L"CLSID", clsid}, {L"CurVer", versionedProgId}}},
      {L"CLSID", std::nullopt, com::Removal::NoRemove, {}, {std::move(classKey)}},
  };
}

// Runs the registration with the system default locale on the calling thread.
class SystemLocaleScope {
 public:
  SystemLocaleScope() : saved_(::GetThreadLocale()) { ::SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
  ~SystemLocaleScope() { ::SetThreadLocale(saved_); }
  SystemLocaleScope(const SystemLocaleScope&) = delete;
  SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;

 private:
  LCID saved_;
};

// The category manager needs COM on this thread; registration tools do not always start it.
class ComScope {
 public:
  ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

ComPtr<ICatRegister> CategoryManager() {
  ComPtr<ICatRegister> manager;
  ::CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                     manager.PutVoid());
  return manager;
}

HRESULT RegisterCategory(const CatalogueEntry& entry) {
  ComPtr<ICatRegister> manager = CategoryManager();
  if (!manager) return S_OK;  // no category manager: nothing to record
  CATID category = kCalvixCategory;
  return manager->RegisterClassImplCategories(entry.clsid, 1, &category);
}

void UnregisterCategory(const CatalogueEntry& entry) {
  if (ComPtr<ICatRegister> manager = CategoryManager()) {
    CATID category = kCalvixCategory;
    manager->UnRegisterClassImplCategories(entry.clsid, 1, &category);
  }
  UniqueHkey classKey;
  const std::wstring path = L"CLSID\\" + GuidText(entry.clsid);
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | KEY_WRITE, classKey.Put()) != ERROR_SUCCESS)
    return;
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
  own.path = modulePath;
  HRESULT hr = ::LoadTypeLibEx(own.path.c_str(), REGKIND_NONE, own.library.Put());
  if (SUCCEEDED(hr)) return hr;
  const size_t dot = own.path.find_last_of(L'.');
  const size_t separator = own.path.find_last_of(L"\\/:");
  if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator)) own.path.resize(dot);
  own.path += L".tlb";
  return ::LoadTypeLibEx(own.path.c_str(), REGKIND_NONE, own.library.Put());
}

// The folder of the library's file, with its last separator: where its help files are.
std::wstring HelpFolder(const OwnTypeLibrary& own) {
  std::wstring helpFolder = own.path;
  const size_t separator = helpFolder.find_last_of(L"\\/:");
  if (separator != std::wstring::npos) helpFolder.resize(separator + 1);
  return helpFolder;
}

HRESULT RegisterTypeLibrary(OwnTypeLibrary& own) {
  std::wstring helpFolder = HelpFolder(own);
  return ::RegisterTypeLib(own.library.Get(), own.path.data(), helpFolder.data());
}

HRESULT UnregisterTypeLibrary(const OwnTypeLibrary& own) {
  LibraryAttributes attributes;
  CALVIX_RETURN_IF_FAILED(attributes.Load(own.library.Get()));
  return ::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             attributes->syskind);
}

HRESULT WriteTrees(const std::vector<com::RegistryKey>& trees, HKEY root = HKEY_CLASSES_ROOT) {
  for (const com::RegistryKey& tree : trees) CALVIX_RETURN_IF_FAILED(com::WriteRegistryTree(root, tree));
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
    if (entry.implementsCategory) UnregisterCategory(entry);
    CALVIX_RETURN_IF_FAILED(RemoveTrees(ClassTrees(entry, modulePath)));
  }
  CALVIX_RETURN_IF_FAILED(UnregisterTypeLibrary(own));
  return com::RemoveRegistryTree(HKEY_CLASSES_ROOT, AppIdTree());
}

// The proxies the automation marshaller offers: dispinterfaces go through IDispatch's own,
// dual and oleautomation interfaces through the type-library marshaller.
constexpr wchar_t kDispatchProxy[] = L"{00020420-0000-0000-C000-000000000046}";
constexpr wchar_t kTypeLibraryProxy[] = L"{00020424-0000-0000-C000-000000000046}";

com::RegistryKey InterfaceTree(const TYPEATTR& attributes, const std::wstring& name, const std::wstring& libraryId,
                               const std::wstring& version) {
  const std::wstring proxy = attributes.typekind == TKIND_DISPATCH && !(attributes.wTypeFlags & TYPEFLAG_FDUAL)
                                 ? kDispatchProxy
                                 : kTypeLibraryProxy;
  return {GuidText(attributes.guid),
          name,
          com::Removal::Normal,
          {},
          {{L"ProxyStubClsid", proxy},
           {L"ProxyStubClsid32", proxy},
           {L"TypeLib", libraryId, com::Removal::Normal, {{L"Version", version}}}}};
}

// ---- Per user -----------------------------------------------------------------------------

// Every tree that registration writes, for the module this code runs in.
HRESULT OwnKeyTrees(std::vector<com::RegistryKey>& trees) {
  std::wstring modulePath;
  CALVIX_RETURN_IF_FAILED(com::ModuleFilePath(modulePath));
  OwnTypeLibrary own;
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, own));
  return AllKeyTrees(own.library.Get(), modulePath, own.path, HelpFolder(own), trees);
}

HRESULT OpenUserClasses(UniqueHkey& classes) {
  return StatusFromWin32(::RegCreateKeyExW(HKEY_CURRENT_USER, kUserClassesPath, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                           nullptr, classes.Put(), nullptr));
}

// The type library's keys come from the same trees as the rest (the ones the package writes),
// not from RegisterTypeLibForUser: one set of keys, written below the user's classes and removed
// from there together, whatever the system's own per-user library registration chooses.
HRESULT RegisterForUser() {
  std::vector<com::RegistryKey> trees;
  CALVIX_RETURN_IF_FAILED(OwnKeyTrees(trees));
  UniqueHkey classes;
  CALVIX_RETURN_IF_FAILED(OpenUserClasses(classes));
  return WriteTrees(trees, classes.Get());
}

bool IsEmptyKey(HKEY parent, const std::wstring& name) {
  UniqueHkey key;
  if (::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  DWORD values = 0;
  return ::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

// The trees come off in the reverse order of writing (the category marks before the class keys
// that hold them). A user's own shared keys (CLSID, AppID, TypeLib, Interface), which the machine
// has anyway, go too once nothing is left in them: an empty one says nothing.
HRESULT UnregisterForUser() {
  std::vector<com::RegistryKey> trees;
  CALVIX_RETURN_IF_FAILED(OwnKeyTrees(trees));
  UniqueHkey classes;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserClassesPath, 0, KEY_READ | KEY_WRITE, classes.Put()) != ERROR_SUCCESS)
    return S_OK;  // nothing was registered for this user
  for (auto tree = trees.rbegin(); tree != trees.rend(); ++tree)
    CALVIX_RETURN_IF_FAILED(com::RemoveRegistryTree(classes.Get(), *tree));
  for (const com::RegistryKey& tree : trees) {
    if (tree.removal == com::Removal::NoRemove && IsEmptyKey(classes.Get(), tree.name))
      ::RegDeleteKeyW(classes.Get(), tree.name.c_str());
  }
  return S_OK;
}

}  // namespace

std::vector<com::RegistryKey> ServerKeyTrees(const std::wstring& modulePath) {
  std::vector<com::RegistryKey> trees{AppIdTree()};
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    for (com::RegistryKey& tree : ClassTrees(entry, modulePath)) trees.push_back(std::move(tree));
  }
  return trees;
}

std::vector<com::RegistryKey> CategoryKeyTrees() {
  const std::wstring category = GuidText(kCalvixCategory);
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

HRESULT TypeLibraryKeyTrees(ITypeLib* library, const std::wstring& modulePath, const std::wstring& helpFolder,
                            std::vector<com::RegistryKey>& trees) {
  const LibraryAttributes loaned(library);
  if (!loaned) return Fail(E_UNEXPECTED);
  const TLIBATTR attributes = *loaned;
  Bstr help;
  library->GetDocumentation(-1, nullptr, help.Put(), nullptr, nullptr);
  const std::wstring libraryId = GuidText(attributes.guid);
  const std::wstring version =
      std::to_wstring(attributes.wMajorVerNum) + L"." + std::to_wstring(attributes.wMinorVerNum);
  wchar_t locale[16] = {};
  std::swprintf(locale, 16, L"%lx", static_cast<unsigned long>(attributes.lcid));
  com::RegistryKey versionKey{version,
                              std::wstring(help.View()),
                              com::Removal::Normal,
                              {},
                              {{locale, std::nullopt, com::Removal::Normal, {}, {{L"win32", modulePath}}},
                               {L"FLAGS", std::to_wstring(attributes.wLibFlags)},
                               {L"HELPDIR", helpFolder}}};
  trees.push_back({L"TypeLib",
                   std::nullopt,
                   com::Removal::NoRemove,
                   {},
                   {{libraryId, std::nullopt, com::Removal::Normal, {}, {std::move(versionKey)}}}});

  com::RegistryKey interfaces{L"Interface", std::nullopt, com::Removal::NoRemove};
  const UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    ComPtr<ITypeInfo> info;
    CALVIX_RETURN_IF_FAILED(library->GetTypeInfo(i, info.Put()));
    TypeAttributes typeAttributes;
    CALVIX_RETURN_IF_FAILED(typeAttributes.Load(info.Get()));
    const TYPEATTR& type = *typeAttributes;
    const bool marshalled = type.typekind == TKIND_DISPATCH ||
                            (type.typekind == TKIND_INTERFACE && (type.wTypeFlags & TYPEFLAG_FOLEAUTOMATION));
    if (!marshalled) continue;
    Bstr name;
    info->GetDocumentation(MEMBERID_NIL, name.Put(), nullptr, nullptr, nullptr);
    interfaces.subkeys.push_back(InterfaceTree(type, std::wstring(name.View()), libraryId, version));
  }
  trees.push_back(std::move(interfaces));
  return S_OK;
}

HRESULT AllKeyTrees(ITypeLib* library, const std::wstring& modulePath, const std::wstring& libraryPath,
                    const std::wstring& helpFolder, std::vector<com::RegistryKey>& trees) {
  trees = ServerKeyTrees(modulePath);
  for (com::RegistryKey& tree : CategoryKeyTrees()) trees.push_back(std::move(tree));
  return TypeLibraryKeyTrees(library, libraryPath, helpFolder, trees);
}

HRESULT RegisterServer() {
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

HRESULT InstallServer(bool install, const wchar_t* commandLine) {
  if (commandLine == nullptr || ::_wcsicmp(commandLine, L"user") != 0) return Fail(E_INVALIDARG);
  return NoThrow([install] {
    SystemLocaleScope locale;
    ComScope com;
    return install ? RegisterForUser() : UnregisterForUser();
  });
}

}  // namespace calvix::server
