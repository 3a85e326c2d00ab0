/*
 * Writes and removes the COM registration of the catalogued classes, their category and the type
 * library. The same tree descriptions serve both directions: registration writes them under
 * HKEY_CLASSES_ROOT, and removal walks them again by key and value name. Each class is handled
 * together with its category, and the order of those two steps matters in both directions. A
 * failed HRESULT ends the run and leaves the earlier steps as they are.
 */
#include "module/Registration.h"

#include <comcat.h>
#include <oleauto.h>

#include "contract/TypeInfoHolder.h"
#include "module/Catalogue.h"
#include "module/Identifiers.h"
#include "module/Module.h"
#include "module/RegistryTree.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Status.h"
#include "platform/NoThrow.h"
#include "platform/Strings.h"

namespace calvix {

namespace {

std::string GuidText(REFGUID guid) {
  // A GUID in braces takes 38 characters and a terminator, so the call fits in 40.
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return FromWide(text);
}

// AppID is shared with other servers, so NoRemove keeps it while the two keys below it can go.
RegistryKey AppIdTree() {
  return {"AppID",
          std::nullopt,
          Removal::NoRemove,
          {},
          {{GuidText(kAppId), "Calvix"}, {"Calvix.DLL", std::nullopt, Removal::Normal, {{"AppID", GuidText(kAppId)}}}}};
}

// The keys of one class: both ProgIDs and the class key below CLSID.
std::vector<RegistryKey> ClassTrees(const CatalogueEntry& entry, const std::string& modulePath) {
  const std::string clsid = GuidText(entry.clsid);
  const std::string description = entry.description;
  // ForceRemove makes each write start by deleting the old class key and everything below it, so
  // no stale values survive a repeated registration.
  RegistryKey classKey{
      clsid,
      description,
      Removal::ForceRemove,
      {{"AppID", GuidText(kAppId)}},
      {{"ProgID", entry.versionedProgId},
       {"VersionIndependentProgID", entry.progId},
       {"Programmable", std::nullopt, Removal::ForceRemove},
       {"InprocServer32", modulePath, Removal::Normal, {{"ThreadingModel", "Apartment"}}},
       {"TypeLib", GuidText(CalvixLibraryId())}}};
  // CurVer leads from the version-independent ProgID to the versioned one. CLSID holds the classes
  // of the whole machine and must stay, hence NoRemove.
  return {
      {entry.versionedProgId, description, Removal::Normal, {}, {{"CLSID", clsid}}},
      {entry.progId, description, Removal::Normal, {}, {{"CLSID", clsid}, {"CurVer", entry.versionedProgId}}},
      {"CLSID", std::nullopt, Removal::NoRemove, {}, {std::move(classKey)}},
  };
}

// Runs the registration with the system default locale on the calling thread.
class SystemLocaleScope {
 public:
  // The initialiser reads the old locale before the body replaces it.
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
    // S_FALSE, meaning COM was already started in this mode, is a success too and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE took no reference, so nothing is given back.
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// The creation's HRESULT is dropped: a failure shows only as an empty pointer, which both callers
// test for.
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

// Best effort: failures are not reported, so they do not stop the rest of the removal.
void UnregisterCategory(const CatalogueEntry& entry) {
  if (ComPtr<ICatRegister> manager = CategoryManager()) {
    CATID category = kCalvixCategory;
    manager->UnRegisterClassImplCategories(entry.clsid, 1, &category);
  }
  UniqueHkey classKey;
  const std::string path = "CLSID\\" + GuidText(entry.clsid);
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | KEY_WRITE, classKey.Put()) != ERROR_SUCCESS)
    return;
  // The class tree does not list these two keys, and RemoveRegistryTree keeps a class key that
  // still has subkeys. Empty ones must therefore go here; one that still holds other categories
  // stays.
  DeleteKeyIfLeaf(classKey.Get(), "Required Categories");
  DeleteKeyIfLeaf(classKey.Get(), "Implemented Categories");
}

// Loads the embedded library from the module, else from the .tlb beside it.
HRESULT LoadOwnTypeLibrary(const std::string& modulePath, std::wstring& loadedFrom, ComPtr<ITypeLib>& library) {
  loadedFrom = ToWide(modulePath);
  // REGKIND_NONE loads the library without registering it as a side effect.
  HRESULT hr = ::LoadTypeLibEx(loadedFrom.c_str(), REGKIND_NONE, library.Put());
  if (SUCCEEDED(hr)) return hr;
  const size_t dot = loadedFrom.find_last_of(L'.');
  const size_t separator = loadedFrom.find_last_of(L"\\/:");
  // Only a dot after the last separator starts an extension: C:\a\srv.dll becomes C:\a\srv.tlb,
  // while C:\a.b\srv keeps its folder name and becomes C:\a.b\srv.tlb.
  if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator)) loadedFrom.resize(dot);
  loadedFrom += L".tlb";
  return ::LoadTypeLibEx(loadedFrom.c_str(), REGKIND_NONE, library.Put());
}

HRESULT RegisterTypeLibrary(const std::string& modulePath) {
  std::wstring path;
  ComPtr<ITypeLib> library;
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, path, library));
  std::wstring helpFolder = path;
  const size_t separator = helpFolder.find_last_of(L"\\/:");
  if (separator != std::wstring::npos) helpFolder.resize(separator + 1);
  return ::RegisterTypeLib(library.Get(), path.data(), helpFolder.data());
}

// The identity to unregister is read from the library itself, so removal fails if neither the
// module nor the .tlb file can be loaded.
HRESULT UnregisterTypeLibrary(const std::string& modulePath) {
  std::wstring path;
  ComPtr<ITypeLib> library;
  CALVIX_RETURN_IF_FAILED(LoadOwnTypeLibrary(modulePath, path, library));
  TLIBATTR* attributes = nullptr;
  CALVIX_RETURN_IF_FAILED(library->GetLibAttr(&attributes));
  // The attributes belong to the library and are invalid once released, so the values are copied
  // first.
  const TLIBATTR copy = *attributes;
  library->ReleaseTLibAttr(attributes);
  return ::UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
}

HRESULT WriteTrees(const std::vector<RegistryKey>& trees) {
  for (const RegistryKey& tree : trees) CALVIX_RETURN_IF_FAILED(WriteRegistryTree(HKEY_CLASSES_ROOT, tree));
  return S_OK;
}

HRESULT RemoveTrees(const std::vector<RegistryKey>& trees) {
  for (const RegistryKey& tree : trees) CALVIX_RETURN_IF_FAILED(RemoveRegistryTree(HKEY_CLASSES_ROOT, tree));
  return S_OK;
}

HRESULT RegisterAll() {
  std::string modulePath;
  CALVIX_RETURN_IF_FAILED(ModulePath(modulePath));
  CALVIX_RETURN_IF_FAILED(WriteRegistryTree(HKEY_CLASSES_ROOT, AppIdTree()));
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    CALVIX_RETURN_IF_FAILED(WriteTrees(ClassTrees(entry, modulePath)));
    // Must follow WriteTrees, which deletes the class key and with it the category records stored
    // below.
    if (entry.implementsCategory) CALVIX_RETURN_IF_FAILED(RegisterCategory(entry));
  }
  return RegisterTypeLibrary(modulePath);
}

HRESULT UnregisterAll() {
  std::string modulePath;
  CALVIX_RETURN_IF_FAILED(ModulePath(modulePath));
  for (const CatalogueEntry& entry : TheCatalogue().Entries()) {
    // Must precede RemoveTrees, or the category keys would keep the class key from being deleted.
    if (entry.implementsCategory) UnregisterCategory(entry);
    CALVIX_RETURN_IF_FAILED(RemoveTrees(ClassTrees(entry, modulePath)));
  }
  CALVIX_RETURN_IF_FAILED(UnregisterTypeLibrary(modulePath));
  return RemoveRegistryTree(HKEY_CLASSES_ROOT, AppIdTree());
}

}  // namespace

HRESULT ModulePath(std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(Module().Instance(), buffer, MAX_PATH);
  if (length == 0) return StatusFromLastError();
  // A path that does not fit is cut off and the returned length equals the buffer size. With
  // MAX_PATH at 260, a path of 259 characters passes and a longer one is an error.
  if (length >= MAX_PATH) return StatusFromWin32(ERROR_INSUFFICIENT_BUFFER);
  path.assign(buffer, length);
  return S_OK;
}

HRESULT RegisterServer() {
  return NoThrow([] {
    // Destruction runs in reverse: COM is closed first, then the locale is restored. RegisterAll
    // has released its interface pointers by then.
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

}  // namespace calvix
