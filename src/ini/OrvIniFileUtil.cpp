#include "ini/OrvIniFileUtil.h"

#include <msxml.h>

#include <vector>

#include "ini/IniXmlText.h"
#include "ini/ProfileBuffers.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Handles.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/VariantArray.h"

namespace calvix {

namespace {

const char* TextOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

std::optional<std::string> FromNullableAutomationString(BSTR text) {
  if (!text) return std::nullopt;
  return FromAutomationString(text);
}

// A list of names taken from a file is not longer than the file: its size, plus room for the
// two terminators, is the first list buffer.
HRESULT ListBufferSize(const std::string& path, size_t& size) {
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return StatusFromLastError();
  ::SetLastError(NO_ERROR);
  const DWORD low = ::GetFileSize(file.Get(), nullptr);
  if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return StatusFromLastError();
  size = static_cast<size_t>(low) + 2;
  if (size < low) return E_OUTOFMEMORY;  // no buffer of that size fits the address space
  return S_OK;
}

// Section names (no section given) or the key names of one section.
std::vector<std::string> ReadNameList(const std::string& path, const char* section, size_t size) {
  return ReadGrowingProfileList(
      [&](char* buffer, size_t bufferSize) -> size_t {
        return ::GetPrivateProfileStringA(section, nullptr, nullptr, buffer, static_cast<DWORD>(bufferSize),
                                          path.c_str());
      },
      size);
}

std::vector<std::string> ReadSectionLines(const std::string& path, const std::string& section, size_t size) {
  return ReadGrowingProfileList(
      [&](char* buffer, size_t bufferSize) -> size_t {
        return ::GetPrivateProfileSectionA(section.c_str(), buffer, static_cast<DWORD>(bufferSize), path.c_str());
      },
      size);
}

// Null section: the file's sections; otherwise that section's key names.
HRESULT EnumNameList(const std::string& path, const char* section, VARIANT* result) {
  size_t size = 0;
  CALVIX_RETURN_IF_FAILED(ListBufferSize(path, size));
  VariantArrayBuilder names;
  for (const std::string& name : ReadNameList(path, section, size)) CALVIX_RETURN_IF_FAILED(names.AppendString(name));
  return names.HandOver(result);
}

HRESULT PutString(const std::string& text, VARIANT* result) {
  BSTR value = nullptr;
  CALVIX_RETURN_IF_FAILED(ToAutomationString(text, &value));
  ::VariantClear(result);
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = value;
  return S_OK;
}

std::vector<IniSectionLines> ReadAllSections(const std::string& path, size_t size) {
  std::vector<IniSectionLines> sections;
  for (std::string& name : ReadNameList(path, nullptr, size)) {
    std::vector<std::string> lines = ReadSectionLines(path, name, size);
    sections.push_back({std::move(name), std::move(lines)});
  }
  return sections;
}

HRESULT CreateXmlDocument(ComPtr<IXMLDOMDocument>& document) {
  CLSID clsid{};
  CALVIX_RETURN_IF_FAILED(::CLSIDFromProgID(L"MSXML.DOMDocument", &clsid));
  return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, document.PutVoid());
}

// The attribute's text, when the node has the attribute and it holds a string. The text is
// never null, so an empty value writes "key=" rather than deleting the key.
std::optional<std::string> StringAttribute(IXMLDOMNode* node, const wchar_t* name) {
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  if (FAILED(node->get_attributes(attributes.Put())) || !attributes) return std::nullopt;
  const Bstr attributeName(name);
  ComPtr<IXMLDOMNode> attribute;
  if (FAILED(attributes->getNamedItem(attributeName.Get(), attribute.Put())) || !attribute) return std::nullopt;
  Variant value;
  if (FAILED(attribute->get_nodeValue(value.Put())) || value.Type() != VT_BSTR) return std::nullopt;
  return FromAutomationString(V_BSTR(value.Get()));
}

// Children in document order; a node without a list has none.
template <class Visit>
HRESULT ForEachChild(IXMLDOMNode* parent, Visit visit) {
  ComPtr<IXMLDOMNodeList> children;
  CALVIX_RETURN_IF_FAILED(parent->get_childNodes(children.Put()));
  if (!children) return S_OK;
  long count = 0;
  CALVIX_RETURN_IF_FAILED(children->get_length(&count));
  for (long i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> child;
    CALVIX_RETURN_IF_FAILED(children->get_item(i, child.Put()));
    if (child) CALVIX_RETURN_IF_FAILED(visit(child.Get()));
  }
  return S_OK;
}

}  // namespace

STDMETHODIMP COrvIniFileUtil::EnumSections(BSTR FilePath, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&] { return EnumNameList(FromAutomationString(FilePath), nullptr, Result); });
}

STDMETHODIMP COrvIniFileUtil::EnumNames(BSTR FilePath, BSTR SectionName, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&] {
    const std::string section = FromAutomationString(SectionName);
    return EnumNameList(FromAutomationString(FilePath), section.c_str(), Result);
  });
}

STDMETHODIMP COrvIniFileUtil::GetProfileString(BSTR FilePath, BSTR SectionName, BSTR KeyName, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&] {
    const std::string path = FromAutomationString(FilePath);
    const std::string section = FromAutomationString(SectionName);
    const std::string key = FromAutomationString(KeyName);
    const std::string value = ReadGrowingProfileValue([&](char* buffer, size_t size) -> size_t {
      return ::GetPrivateProfileStringA(section.c_str(), key.c_str(), nullptr, buffer, static_cast<DWORD>(size),
                                        path.c_str());
    });
    return PutString(value, Result);
  });
}

STDMETHODIMP COrvIniFileUtil::GetProfileInt(BSTR FilePath, BSTR SectionName, BSTR KeyName, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&] {
    constexpr UINT kNotFound = static_cast<UINT>(-1);
    const UINT value = ::GetPrivateProfileIntA(FromAutomationString(SectionName).c_str(),
                                               FromAutomationString(KeyName).c_str(), -1,
                                               FromAutomationString(FilePath).c_str());
    if (value == kNotFound) return StatusFromWin32(ERROR_NOT_FOUND);
    ::VariantClear(Result);
    V_VT(Result) = VT_UI4;
    V_UI4(Result) = value;
    return S_OK;
  });
}

STDMETHODIMP COrvIniFileUtil::GetXmlFromIni(BSTR FilePath, IDispatch** Result) {
  if (!Result) return E_POINTER;
  *Result = nullptr;
  return NoThrow([&] {
    const std::string path = FromAutomationString(FilePath);
    size_t size = 0;
    CALVIX_RETURN_IF_FAILED(ListBufferSize(path, size));
    const std::string text = BuildIniXmlText(path, ReadAllSections(path, size));

    ComPtr<IXMLDOMDocument> document;
    CALVIX_RETURN_IF_FAILED(CreateXmlDocument(document));
    Bstr xml;
    CALVIX_RETURN_IF_FAILED(ToAutomationString(text, xml.Put()));
    // Text that does not parse still gives the caller the document: its parse error says why.
    VARIANT_BOOL loaded = VARIANT_FALSE;
    CALVIX_RETURN_IF_FAILED(document->loadXML(xml.Get(), &loaded));
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Result));
  });
}

HRESULT COrvIniFileUtil::WriteEntry(const std::string& file, const ProfileText& section, const ProfileText& key,
                                    const ProfileText& value) {
  if (!::WritePrivateProfileStringA(TextOrNull(section), TextOrNull(key), TextOrNull(value), file.c_str()))
    return StatusFromLastError();
  return S_OK;
}

STDMETHODIMP COrvIniFileUtil::WriteProfileString(BSTR FilePath, BSTR SectionName, BSTR KeyName, BSTR Value) {
  return NoThrow([&] {
    // A null path stays the empty one: as null the profile function would write to win.ini.
    return WriteEntry(FromAutomationString(FilePath), FromNullableAutomationString(SectionName),
                      FromNullableAutomationString(KeyName), FromNullableAutomationString(Value));
  });
}

STDMETHODIMP COrvIniFileUtil::WriteIniFromXml(IDispatch* XmlDoc) {
  if (!XmlDoc) return E_NOINTERFACE;
  return NoThrow([&] {
    ComPtr<IXMLDOMDocument> document;
    if (FAILED(XmlDoc->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document)
      return E_NOINTERFACE;
    ComPtr<IXMLDOMElement> root;
    CALVIX_RETURN_IF_FAILED(document->get_documentElement(root.Put()));
    if (!root) return E_INVALIDARG;
    const std::optional<std::string> file = StringAttribute(root.Get(), L"filepath");
    if (!file) return StatusFromWin32(ERROR_FILE_NOT_FOUND);

    // Entries written before a failure stay written.
    return ForEachChild(root.Get(), [&](IXMLDOMNode* sectionNode) {
      Bstr sectionName;
      CALVIX_RETURN_IF_FAILED(sectionNode->get_nodeName(sectionName.Put()));
      const std::string section = FromAutomationString(sectionName.Get());
      return ForEachChild(sectionNode, [&](IXMLDOMNode* entryNode) {
        const std::optional<std::string> key = StringAttribute(entryNode, L"key");
        const std::optional<std::string> value = key ? StringAttribute(entryNode, L"value") : std::nullopt;
        if (!key || !value) return StatusFromWin32(ERROR_INVALID_DATA);
        return WriteEntry(*file, section, key, value);
      });
    });
  });
}

}  // namespace calvix
