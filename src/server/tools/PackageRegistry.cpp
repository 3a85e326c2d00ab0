// Writes the registry entries of an installation package as a WiX include: the same key trees
// that DllRegisterServer writes (taken from the registration code itself), the category marks
// the category manager adds, and the keys the system's type-library registration writes for
// the library embedded in the DLL. A package cannot run the module's own registration, so it
// writes these itself; generating them keeps the two from drifting apart.
// usage: PackageRegistry.exe DLL MODULE-PATH HELP-FOLDER OUTPUT.wxi
//   MODULE-PATH and HELP-FOLDER are written as given (an installer's formatted text, such as
//   [#CalvixDll] and [INSTALLDIR]); DLL is the file whose type library is described.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "com/RegistryTree.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "server/Registration.h"

using calvix::Bstr;
using calvix::ComPtr;
using calvix::LibraryAttributes;
using calvix::TypeAttributes;
using calvix::com::RegistryKey;
using calvix::com::Removal;

namespace {

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return text;
}

// The proxies the automation marshaller offers: dispinterfaces go through IDispatch's own,
// dual and oleautomation interfaces through the type-library marshaller.
constexpr wchar_t kDispatchProxy[] = L"{00020420-0000-0000-C000-000000000046}";
constexpr wchar_t kTypeLibraryProxy[] = L"{00020424-0000-0000-C000-000000000046}";

RegistryKey InterfaceTree(const TYPEATTR& attributes, const std::wstring& name, const std::wstring& libraryId,
                          const std::wstring& version) {
  const std::wstring proxy = attributes.typekind == TKIND_DISPATCH && !(attributes.wTypeFlags & TYPEFLAG_FDUAL)
                                 ? kDispatchProxy
                                 : kTypeLibraryProxy;
  return {GuidText(attributes.guid),
          name,
          Removal::Normal,
          {},
          {{L"ProxyStubClsid", proxy},
           {L"ProxyStubClsid32", proxy},
           {L"TypeLib", libraryId, Removal::Normal, {{L"Version", version}}}}};
}

// What registering the type library records: the library key and one key per interface
// that the automation marshaller can carry.
HRESULT TypeLibraryTrees(ITypeLib* library, const std::wstring& modulePath, const std::wstring& helpFolder,
                         std::vector<RegistryKey>& trees) {
  const LibraryAttributes loaned(library);
  if (!loaned) return E_UNEXPECTED;
  const TLIBATTR attributes = *loaned;
  HRESULT hr = S_OK;
  Bstr help;
  library->GetDocumentation(-1, nullptr, help.Put(), nullptr, nullptr);
  const std::wstring libraryId = GuidText(attributes.guid);
  const std::wstring version =
      std::to_wstring(attributes.wMajorVerNum) + L"." + std::to_wstring(attributes.wMinorVerNum);
  wchar_t locale[16] = {};
  std::swprintf(locale, 16, L"%lx", static_cast<unsigned long>(attributes.lcid));
  RegistryKey versionKey{version,
                         std::wstring(help.View()),
                         Removal::Normal,
                         {},
                         {{locale, std::nullopt, Removal::Normal, {}, {{L"win32", modulePath}}},
                          {L"FLAGS", std::to_wstring(attributes.wLibFlags)},
                          {L"HELPDIR", helpFolder}}};
  trees.push_back({L"TypeLib",
                   std::nullopt,
                   Removal::NoRemove,
                   {},
                   {{libraryId, std::nullopt, Removal::Normal, {}, {std::move(versionKey)}}}});

  RegistryKey interfaces{L"Interface", std::nullopt, Removal::NoRemove};
  const UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    ComPtr<ITypeInfo> info;
    if (FAILED(hr = library->GetTypeInfo(i, info.Put()))) return hr;
    TypeAttributes typeAttributes;
    if (FAILED(hr = typeAttributes.Load(info.Get()))) return hr;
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

std::string Utf8(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size : 0, '\0');
  if (size > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                          nullptr);
  return result;
}

std::string Xml(const std::wstring& text) {
  std::string result;
  for (char c : Utf8(text)) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

// One RegistryKey element per key that holds values. A key without values is written with
// the installer's "*" entry, which creates it on installation and removes it on removal.
void WriteKey(std::ofstream& out, const std::wstring& path, const RegistryKey& key) {
  const bool hasValues = key.defaultValue || !key.values.empty();
  const bool isLeaf = key.subkeys.empty();
  if (hasValues || isLeaf) {
    out << "  <RegistryKey Root=\"HKCR\" Key=\"" << Xml(path) << "\">\n";
    if (key.defaultValue) out << "    <RegistryValue Type=\"string\" Value=\"" << Xml(*key.defaultValue) << "\"/>\n";
    for (const auto& value : key.values)
      out << "    <RegistryValue Name=\"" << Xml(value.name) << "\" Type=\"string\" Value=\"" << Xml(value.data)
          << "\"/>\n";
    if (!hasValues) out << "    <RegistryValue Name=\"*\" Type=\"string\" Value=\"\"/>\n";
    out << "  </RegistryKey>\n";
  }
  for (const RegistryKey& subkey : key.subkeys) WriteKey(out, path + L"\\" + subkey.name, subkey);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: PackageRegistry.exe DLL MODULE-PATH HELP-FOLDER OUTPUT.wxi\n");
    return 2;
  }
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int rc = 1;
  {
    ComPtr<ITypeLib> library;
    HRESULT hr = ::LoadTypeLibEx(argv[1], REGKIND_NONE, library.Put());
    std::vector<RegistryKey> trees = calvix::server::ServerKeyTrees(argv[2]);
    for (RegistryKey& tree : calvix::server::CategoryKeyTrees()) trees.push_back(std::move(tree));
    if (SUCCEEDED(hr)) hr = TypeLibraryTrees(library.Get(), argv[2], argv[3], trees);
    if (FAILED(hr)) {
      std::fprintf(stderr, "cannot read the type library of the DLL: 0x%08lX\n", static_cast<unsigned long>(hr));
    } else {
      std::ofstream out(argv[4], std::ios::binary);
      out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          << "<!-- Generated by PackageRegistry.exe from the server's registration data: do not edit. -->\n"
          << "<Include>\n";
      for (const RegistryKey& tree : trees) WriteKey(out, tree.name, tree);
      out << "</Include>\n";
      rc = out.good() ? 0 : 1;
    }
  }
  ::CoUninitialize();
  return rc;
}
