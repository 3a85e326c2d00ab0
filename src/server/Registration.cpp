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

// The folder of a file, with its last separator: where a library's help files are.
std::wstring FolderOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? path : path.substr(0, separator + 1);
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

std::wstring HelpFolder(const OwnTypeLibrary& own) { return FolderOf(own.path); }

HRESULT RegisterTypeLibrary(OwnTypeLibrary& own) {
  std::wstring helpFolder = HelpFolder(own);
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

HRESULT WriteTrees(const std::vector<com::RegistryKey>& trees, HKEY root = HKEY_CLASSES_ROOT) {
  for (const com::RegistryKey& tree : trees) CALVIX_RETURN_IF_FAILED(com::WriteRegistryTree(root, tree));
  return S_OK;
}

// Removes the trees that are kept per view (perView) or the shared ones (!perView), last first.
HRESULT RemoveTrees(const std::vector<com::RegistryKey>& trees, bool perView, HKEY root = HKEY_CLASSES_ROOT) {
  for (auto tree = trees.rbegin(); tree != trees.rend(); ++tree) {
    if (IsKeptPerView(tree->name) == perView) CALVIX_RETURN_IF_FAILED(com::RemoveRegistryTree(root, *tree));
  }
  return S_OK;
}

// ---- Both builds side by side -----------------------------------------------------------------
// On a 64-bit system the 32-bit and the 64-bit build are registered under the same identifiers:
// each keeps its class keys in its own registry view, while the ProgIDs, the AppID and the type
// library (with one platform subkey per build's file) are one copy that both registrations write
// alike. Unregistering one build leaves that copy to the other while the other's class keys stay.

// The view of the other build's class keys. A 32-bit system ignores (or refuses) the flag, which
// then names this build's own view, whose class keys are gone by the time it is asked.
constexpr REGSAM kOtherBuildsView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
constexpr REGSAM kBothViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

// A key below a root's classes (HKEY_LOCAL_MACHINE's or HKEY_CURRENT_USER's).
std::wstring ClassesKeyPath(const std::wstring& below) { return std::wstring(kUserClassesPath) + L"\\" + below; }

// Whether the other build's class keys are below root's classes (HKEY_LOCAL_MACHINE's or
// HKEY_CURRENT_USER's). Asked once this build's own class keys are gone.
bool OtherBuildStays(HKEY root) {
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    UniqueHkey key;
    const std::wstring path = ClassesKeyPath(L"CLSID\\" + GuidText(entry.clsid) + L"\\InprocServer32");
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | kOtherBuildsView, key.Put()) == ERROR_SUCCESS) return true;
  }
  return false;
}

std::wstring VersionText(const TLIBATTR& attributes) {
  return std::to_wstring(attributes.wMajorVerNum) + L"." + std::to_wstring(attributes.wMinorVerNum);
}

std::wstring LocaleText(const TLIBATTR& attributes) {
  wchar_t locale[16] = {};
  std::swprintf(locale, 16, L"%lx", static_cast<unsigned long>(attributes.lcid));
  return locale;
}

const wchar_t* PlatformText(SYSKIND kind) {
  switch (kind) {
    case SYS_WIN16:
      return L"win16";
    case SYS_MAC:
      return L"mac";
    case SYS_WIN64:
      return L"win64";
    default:
      return L"win32";
  }
}

std::wstring DefaultText(HKEY key, const std::wstring& subkey) {
  wchar_t data[1024] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (::RegGetValueW(key, subkey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return {};
  return data;
}

// The library's help folder names the folder of the build registered last. When that was this
// build and the other stays, it names the folder of the other's file from then on (the platform
// key left below the locale key). Nothing to change is no failure.
HRESULT HandHelpFolderToOtherBuild(HKEY root, REGSAM view, const TLIBATTR& attributes,
                                   const std::wstring& ownHelpFolder) {
  const std::wstring path = ClassesKeyPath(L"TypeLib\\" + GuidText(attributes.guid) + L"\\" + VersionText(attributes));
  UniqueHkey version;
  if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WRITE | view, version.Put()) != ERROR_SUCCESS ||
      DefaultText(version.Get(), L"HELPDIR") != ownHelpFolder)
    return S_OK;
  UniqueHkey locale;
  wchar_t platform[32] = {};
  DWORD length = 32;
  if (::RegOpenKeyExW(version.Get(), LocaleText(attributes).c_str(), 0, KEY_READ, locale.Put()) != ERROR_SUCCESS ||
      ::RegEnumKeyExW(locale.Get(), 0, platform, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return S_OK;
  const std::wstring otherFolder = FolderOf(DefaultText(locale.Get(), platform));
  if (otherFolder.empty()) return S_OK;
  return StatusFromWin32(::RegSetKeyValueW(version.Get(), L"HELPDIR", nullptr, REG_SZ, otherFolder.c_str(),
                                           static_cast<DWORD>((otherFolder.size() + 1) * sizeof(wchar_t))));
}

// Writes (or removes) the subkeys of tree in one view of the machine's classes.
HRESULT ApplyInView(const com::RegistryKey& tree, REGSAM view, bool write) {
  const std::wstring path = ClassesKeyPath(tree.name);
  UniqueHkey key;
  const LONG rc = write ? ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                            KEY_READ | KEY_WRITE | view, nullptr, key.Put(), nullptr)
                        : ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE | view, key.Put());
  if (!write && rc == ERROR_FILE_NOT_FOUND) return S_OK;
  CALVIX_RETURN_IF_FAILED(StatusFromWin32(rc));
  for (const com::RegistryKey& subkey : tree.subkeys)
    CALVIX_RETURN_IF_FAILED(write ? com::WriteRegistryTree(key.Get(), subkey)
                                  : com::RemoveRegistryTree(key.Get(), subkey));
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

// The interface keys of the type library, as its registration writes them.
HRESULT InterfaceTree(const OwnTypeLibrary& own, com::RegistryKey& interfaces) {
  std::vector<com::RegistryKey> trees;
  CALVIX_RETURN_IF_FAILED(TypeLibraryKeyTrees(own.library.Get(), own.path, HelpFolder(own), trees));
  interfaces = std::move(trees.back());
  return S_OK;
}

// The type library stays registered for the other build: its interface keys in both views (the
// platform's unregistration may take them from both), and its help folder names a folder that
// holds a registered build.
HRESULT LeaveTypeLibraryToOtherBuild(const OwnTypeLibrary& own) {
  com::RegistryKey interfaces;
  CALVIX_RETURN_IF_FAILED(InterfaceTree(own, interfaces));
  LibraryAttributes attributes;
  CALVIX_RETURN_IF_FAILED(attributes.Load(own.library.Get()));
  for (const REGSAM view : kBothViews) {
    CALVIX_RETURN_IF_FAILED(ApplyInView(interfaces, view, true));
    CALVIX_RETURN_IF_FAILED(HandHelpFolderToOtherBuild(HKEY_LOCAL_MACHINE, view, *attributes, HelpFolder(own)));
  }
  return S_OK;
}

// The last build goes: no view keeps the library's interface keys.
HRESULT RemoveInterfacesFromBothViews(const OwnTypeLibrary& own) {
  com::RegistryKey interfaces;
  CALVIX_RETURN_IF_FAILED(InterfaceTree(own, interfaces));
  for (const REGSAM view : kBothViews) CALVIX_RETURN_IF_FAILED(ApplyInView(interfaces, view, false));
  return S_OK;
}

// This build's class keys go first; the shared keys then go only if the other build's class
// keys are not there.
HRESULT UnregisterAll() {
  std::wstring modulePath;
  CALVIX_RETURN_IF_FAILED(com::ModuleFilePath(modulePath));
  OwnTypeLibrary own;
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, own));
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    if (entry.implementsCategory) UnregisterCategory(entry);
    CALVIX_RETURN_IF_FAILED(RemoveTrees(ClassTrees(entry, modulePath), true));
  }
  const bool otherBuildStays = OtherBuildStays(HKEY_LOCAL_MACHINE);
  if (!otherBuildStays) {
    for (const CatalogueEntry& entry : TheCatalogue().Entries())
      CALVIX_RETURN_IF_FAILED(RemoveTrees(ClassTrees(entry, modulePath), false));
  }
  CALVIX_RETURN_IF_FAILED(UnregisterTypeLibrary(own));
  if (otherBuildStays) return LeaveTypeLibraryToOtherBuild(own);
  CALVIX_RETURN_IF_FAILED(RemoveInterfacesFromBothViews(own));
  return com::RemoveRegistryTree(HKEY_CLASSES_ROOT, AppIdTree());
}

// The proxies the automation marshaller offers: dispinterfaces go through IDispatch's own,
// dual and oleautomation interfaces through the type-library marshaller.
constexpr wchar_t kDispatchProxy[] = L"{00020420-0000-0000-C000-000000000046}";
constexpr wchar_t kTypeLibraryProxy[] = L"{00020424-0000-0000-C000-000000000046}";

com::RegistryKey InterfaceKey(const TYPEATTR& attributes, const std::wstring& name, const std::wstring& libraryId,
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
HRESULT OwnKeyTrees(std::vector<com::RegistryKey>& trees, OwnTypeLibrary& own) {
  std::wstring modulePath;
  CALVIX_RETURN_IF_FAILED(com::ModuleFilePath(modulePath));
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, own));
  return AllKeyTrees(own.library.Get(), modulePath, own.path, HelpFolder(own), trees);
}

// Of the type library's keys, the one that names this build's file: what unregistering this
// build removes while the other build stays.
com::RegistryKey OwnPlatformTree(const TLIBATTR& attributes) {
  com::RegistryKey locale{LocaleText(attributes),
                          std::nullopt,
                          com::Removal::Normal,
                          {},
                          {{PlatformText(attributes.syskind), std::nullopt}}};
  com::RegistryKey version{VersionText(attributes), std::nullopt, com::Removal::NoRemove, {}, {std::move(locale)}};
  com::RegistryKey library{GuidText(attributes.guid), std::nullopt, com::Removal::NoRemove, {}, {std::move(version)}};
  return {L"TypeLib", std::nullopt, com::Removal::NoRemove, {}, {std::move(library)}};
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
  OwnTypeLibrary own;
  CALVIX_RETURN_IF_FAILED(OwnKeyTrees(trees, own));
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
// that hold them), those of this build's view first, as for the machine; while the other build
// stays registered for the user, only this build's platform key of the type library goes of the
// shared ones. A user's own parent keys (CLSID, AppID, TypeLib, Interface), which the machine has
// anyway, go too once nothing is left in them: an empty one says nothing.
HRESULT UnregisterForUser() {
  std::vector<com::RegistryKey> trees;
  OwnTypeLibrary own;
  CALVIX_RETURN_IF_FAILED(OwnKeyTrees(trees, own));
  UniqueHkey classes;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserClassesPath, 0, KEY_READ | KEY_WRITE, classes.Put()) != ERROR_SUCCESS)
    return S_OK;  // nothing was registered for this user
  CALVIX_RETURN_IF_FAILED(RemoveTrees(trees, true, classes.Get()));
  if (OtherBuildStays(HKEY_CURRENT_USER)) {
    LibraryAttributes attributes;
    CALVIX_RETURN_IF_FAILED(attributes.Load(own.library.Get()));
    CALVIX_RETURN_IF_FAILED(com::RemoveRegistryTree(classes.Get(), OwnPlatformTree(*attributes)));
    CALVIX_RETURN_IF_FAILED(HandHelpFolderToOtherBuild(HKEY_CURRENT_USER, 0, *attributes, HelpFolder(own)));
  } else {
    CALVIX_RETURN_IF_FAILED(RemoveTrees(trees, false, classes.Get()));
  }
  for (const com::RegistryKey& tree : trees) {
    if (tree.removal == com::Removal::NoRemove && IsEmptyKey(classes.Get(), tree.name))
      ::RegDeleteKeyW(classes.Get(), tree.name.c_str());
  }
  return S_OK;
}

}  // namespace

bool IsKeptPerView(const std::wstring& topLevelKey) {
  return ::_wcsicmp(topLevelKey.c_str(), L"CLSID") == 0 || ::_wcsicmp(topLevelKey.c_str(), L"Interface") == 0;
}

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

HRESULT TypeLibraryKeyTrees(ITypeLib* library, const std::wstring& modulePath, const std::wstring& helpFolder,
                            std::vector<com::RegistryKey>& trees) {
  const LibraryAttributes loaned(library);
  if (!loaned) return Fail(E_UNEXPECTED);
  const TLIBATTR attributes = *loaned;
  Bstr help;
  library->GetDocumentation(-1, nullptr, help.Put(), nullptr, nullptr);
  const std::wstring libraryId = GuidText(attributes.guid);
  const std::wstring version = VersionText(attributes);
  com::RegistryKey versionKey{version,
                              std::wstring(help.View()),
                              com::Removal::Normal,
                              {},
                              {{LocaleText(attributes),
                                std::nullopt,
                                com::Removal::Normal,
                                {},
                                {{PlatformText(attributes.syskind), modulePath}}},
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
    interfaces.subkeys.push_back(InterfaceKey(type, std::wstring(name.View()), libraryId, version));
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

HRESULT InstallServer(bool install, const wchar_t* commandLine) {
  if (commandLine == nullptr || ::_wcsicmp(commandLine, L"user") != 0) return Fail(E_INVALIDARG);
  return NoThrow([install] {
    SystemLocaleScope locale;
    ComScope com;
    return install ? RegisterForUser() : UnregisterForUser();
  });
}

}  // namespace calvix::server
