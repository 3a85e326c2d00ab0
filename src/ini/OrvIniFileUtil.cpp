#include "ini/OrvIniFileUtil.h"

#include <msxml.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "ini/IniArguments.h"
#include "ini/IniLimits.h"
#include "ini/IniXmlText.h"
#include "ini/PlainIniText.h"
#include "ini/ProfileBuffers.h"
#include "ini/SectionMerge.h"
#include "ini/XmlNames.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Handles.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/VariantArray.h"

namespace calvix::ini {

namespace {

// A missing text keeps the profile function's meaning of null (delete the key or section).
using ProfileText = std::optional<std::string>;
const char* TextOrNull(const ProfileText& text) { return text ? text->c_str() : nullptr; }

HRESULT WriteProfileEntry(const std::string& file, const char* section, const char* key, const char* value) {
  if (!::WritePrivateProfileStringA(section, key, value, file.c_str())) return StatusFromLastError();
  return S_OK;
}

// A file name of at most the path buffer's length, without zero characters. Whether its full
// path fits too is asked of the system afterwards (CheckIniFullPath).
HRESULT FileArgument(BSTR text, std::string& file) { return ArgumentText(text, file, kMaxIniPathLength); }

// A section, key or value: no zero character, short enough for the profile functions'
// conversion, and on one line.
HRESULT ProfileTextArgument(BSTR text, std::string& out) {
  CALVIX_RETURN_IF_FAILED(ArgumentText(text, out, kMaxProfileTextBytes));
  if (IsOneLineProfileText(out)) return S_OK;
  out.clear();
  return Fail(E_INVALIDARG);
}

// A section or key to be written: a profile text the file format reads back as the same name.
template <bool (*IsPlainName)(std::string_view)>
HRESULT NameArgument(BSTR text, std::string& out) {
  CALVIX_RETURN_IF_FAILED(ProfileTextArgument(text, out));
  if (IsPlainName(out)) return S_OK;
  out.clear();
  return E_INVALIDARG;
}

using TextCheck = HRESULT (*)(BSTR text, std::string& out);
constexpr TextCheck SectionArgument = NameArgument<IsPlainSectionName>;
constexpr TextCheck KeyArgument = NameArgument<IsPlainKeyName>;

// As the check, except that a null text stays null (the profile functions' "delete").
HRESULT NullableArgument(BSTR text, TextCheck check, std::optional<std::string>& out) {
  out.reset();
  if (!text) return S_OK;
  std::string converted;
  CALVIX_RETURN_IF_FAILED(check(text, converted));
  out = std::move(converted);
  return S_OK;
}

// The profile functions make a full path of the name in a buffer of their own, which a longer
// path overruns or leaves unfilled: the path they will make must fit it. A bare name goes into
// the Windows folder, any other name is completed as the system completes every path. Measured
// in the UTF-16 characters the buffer holds.
HRESULT CheckIniFullPath(const std::string& file) {
  const std::wstring name = ToWide(file);
  size_t fullPathLength = 0;
  if (IsBareIniFileName(file)) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0) return StatusFromLastError();
    fullPathLength = BareIniFullPathLength(length, name.size());
  } else {
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);  // terminator included
    if (size == 0) return StatusFromLastError();
    fullPathLength = size - 1;
  }
  return IniFullPathFits(fullPathLength) ? S_OK : E_INVALIDARG;
}

// Whether the system may keep sections of the file in the registry. A section write there
// follows other rules than in a file (Wine's adds the values and deletes none), so such a file
// is written entry by entry. A lookup that fails otherwise than "not found" counts as mapped.
bool IsMappedIniFile(const std::string& file) {
  const std::wstring mappings = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\";
  for (const std::string_view name : IniFileMappingNames(file)) {
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      UniqueHkey mapping;
      const LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (mappings + ToWide(name)).c_str(), 0,
                                             KEY_QUERY_VALUE | view, mapping.Put());
      if (status != ERROR_FILE_NOT_FOUND) return true;
    }
  }
  return false;
}

// The bytes of the file the profile functions use for the name (a bare one is in the Windows
// folder); a missing file holds none.
HRESULT ReadProfileFileText(const std::string& file, std::string& text) {
  text.clear();
  std::string path = file;
  if (IsBareIniFileName(file)) {
    char folder[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return StatusFromLastError();
    path = std::string(folder, length) + "\\" + file;
  }
  UniqueHandle handle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return ::GetLastError() == ERROR_FILE_NOT_FOUND ? S_OK : StatusFromLastError();
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle.Get(), chunk, sizeof chunk, &got, nullptr)) return StatusFromLastError();
    if (got == 0) return S_OK;
    text.append(chunk, got);
  }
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
  if (size < low) return Fail(E_OUTOFMEMORY);  // no buffer of that size fits the address space
  return S_OK;
}

// Section names (no section given) or the key names of one section.
std::vector<std::string> ReadNameList(const std::string& path, const char* section, size_t size,
                                      ProfileListBuffer& buffer) {
  return buffer.Read(
      [&](char* buffer, size_t bufferSize) -> size_t {
        return ::GetPrivateProfileStringA(section, nullptr, nullptr, buffer, static_cast<DWORD>(bufferSize),
                                          path.c_str());
      },
      size);
}

// The first buffer of a section's lines. The profile functions allocate and convert a buffer of the
// size asked for on every call: a file-sized one per section would cost more than the reading.
// A section that does not fit is read again into a buffer twice as large.
constexpr size_t kSectionReadStart = 64 * 1024;

// One section's lines; size is the file's, which bounds them.
std::vector<std::string> ReadSectionLines(const std::string& path, const std::string& section, size_t size,
                                          ProfileListBuffer& buffer) {
  return buffer.Read(
      [&](char* buffer, size_t bufferSize) -> size_t {
        return ::GetPrivateProfileSectionA(section.c_str(), buffer, static_cast<DWORD>(bufferSize), path.c_str());
      },
      std::min(size, kSectionReadStart));
}

// Null section: the file's sections; otherwise that section's key names.
HRESULT EnumNameList(const std::string& path, const char* section, VARIANT* result) {
  size_t size = 0;
  CALVIX_RETURN_IF_FAILED(ListBufferSize(path, size));
  VariantArrayBuilder names;
  ProfileListBuffer buffer;
  for (const std::string& name : ReadNameList(path, section, size, buffer))
    CALVIX_RETURN_IF_FAILED(names.AppendString(name));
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

std::u16string ToUtf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// The element name of a section: its own bytes when it is one, else its escaped form, whose
// characters are the name's own and ASCII.
std::string SectionElementName(const std::string& name) {
  const std::u16string wide = ToUtf16(ToWide(name));
  const std::u16string element = EncodeXmlElementName(wide);
  if (element == wide) return name;
  return FromWide(std::wstring(element.begin(), element.end()));
}

// The file's sections with their lines: read in one pass where the file is plain text kept in
// the file alone (PlainIniText.h), otherwise with one profile call per section.
std::vector<IniSectionLines> ReadAllSections(const std::string& path, size_t size) {
  std::string text;
  if (!IsMappedIniFile(path) && SUCCEEDED(ReadProfileFileText(path, text))) {
    if (std::optional<std::vector<IniSectionLines>> plain = ReadPlainIniText(text)) {
      for (IniSectionLines& section : *plain) section.element = SectionElementName(section.name);
      return std::move(*plain);
    }
  }
  std::vector<IniSectionLines> sections;
  ProfileListBuffer names;
  ProfileListBuffer lines;  // one storage for every section
  for (std::string& name : ReadNameList(path, nullptr, size, names)) {
    std::vector<std::string> sectionLines = ReadSectionLines(path, name, size, lines);
    std::string element = SectionElementName(name);
    sections.push_back({std::move(name), std::move(element), std::move(sectionLines)});
  }
  return sections;
}

HRESULT IniXmlTextStatusResult(IniXmlTextStatus status) {
  switch (status) {
    case IniXmlTextStatus::Built:
      return S_OK;
    case IniXmlTextStatus::UnwritableText:
      return E_INVALIDARG;  // as the import would refuse the document
    case IniXmlTextStatus::TooLong:
      return StatusFromWin32(ERROR_FILE_TOO_LARGE);
  }
  return E_UNEXPECTED;
}

// The file's document text, refused when the import would refuse a text of it or the parser
// might not hold it.
HRESULT BuildFileXmlText(const std::string& path, size_t size, BSTR* xml) {
  std::string text;
  CALVIX_RETURN_IF_FAILED(
      IniXmlTextStatusResult(BuildIniXmlText(path, ReadAllSections(path, size), kMaxIniXmlTextBytes, text)));
  return ToAutomationString(text, xml);
}

// Why text this code made did not load: the parser's status, or E_FAIL when it gives none.
HRESULT ParseFailure(IXMLDOMDocument* document) {
  ComPtr<IXMLDOMParseError> error;
  long code = 0;
  if (SUCCEEDED(document->get_parseError(error.Put())) && error) error->get_errorCode(&code);
  return code < 0 ? static_cast<HRESULT>(code) : E_FAIL;
}

HRESULT CreateXmlDocument(ComPtr<IXMLDOMDocument>& document) {
  CLSID clsid{};
  CALVIX_RETURN_IF_FAILED(::CLSIDFromProgID(L"MSXML.DOMDocument", &clsid));
  return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, document.PutVoid());
}

// The attribute's text, when the node has the attribute and it holds a string (otherwise the
// text stays absent and the call succeeds). The text is never null, so an empty value writes
// "key=" rather than deleting the key. A text the check refuses fails the call.
template <class Check>
HRESULT StringAttribute(IXMLDOMNode* node, const wchar_t* name, Check check, std::optional<std::string>& text) {
  text.reset();
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  if (FAILED(node->get_attributes(attributes.Put())) || !attributes) return S_OK;
  const Bstr attributeName(name);
  ComPtr<IXMLDOMNode> attribute;
  if (FAILED(attributes->getNamedItem(attributeName.Get(), attribute.Put())) || !attribute) return S_OK;
  Variant value;
  if (FAILED(attribute->get_nodeValue(value.Put())) || value.Type() != VT_BSTR) return S_OK;
  std::string checked;
  CALVIX_RETURN_IF_FAILED(check(V_BSTR(value.Get()), checked));
  text = std::move(checked);
  return S_OK;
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

// The section an element stands for: its name decoded (XmlNames.h).
HRESULT SectionNameOf(IXMLDOMNode* sectionNode, std::string& section) {
  Bstr element;
  CALVIX_RETURN_IF_FAILED(sectionNode->get_nodeName(element.Put()));
  const std::u16string name = DecodeXmlElementName(ToUtf16(element.View()));
  const Bstr decoded(std::wstring(name.begin(), name.end()));
  return SectionArgument(decoded.Get(), section);
}

// An entry the export marked as a line the import leaves as it is.
bool IsKeptEntry(IXMLDOMNode* entryNode) {
  static const std::wstring kAttribute = ToWide(kKeptAttribute);
  std::optional<std::string> kept;
  const auto any = [](BSTR text, std::string& out) { return ArgumentText(text, out); };
  return SUCCEEDED(StringAttribute(entryNode, kAttribute.c_str(), any, kept)) && kept == kKeptValue;
}

// What a document asks to be written: the entries in document order up to the first one
// without string attributes "key" and "value", which ends the writing with stop.
struct IniImport {
  std::string file;
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries;
  HRESULT stop = S_OK;
};

// Reads and checks every name and value of the document, those after a stop included, so that a
// document with one text the profile functions cannot take is refused before anything is written.
HRESULT ReadImport(IXMLDOMElement* root, IniImport& import) {
  std::optional<std::string> file;
  CALVIX_RETURN_IF_FAILED(StringAttribute(root, L"filepath", FileArgument, file));
  if (!file) return StatusFromWin32(ERROR_FILE_NOT_FOUND);
  import.file = std::move(*file);
  CALVIX_RETURN_IF_FAILED(ForEachChild(root, [&](IXMLDOMNode* sectionNode) {
    std::string section;
    CALVIX_RETURN_IF_FAILED(SectionNameOf(sectionNode, section));
    return ForEachChild(sectionNode, [&](IXMLDOMNode* entryNode) {
      // A kept entry is checked as the export checked it, and not written.
      const bool kept = IsKeptEntry(entryNode);
      std::optional<std::string> key, value;
      CALVIX_RETURN_IF_FAILED(StringAttribute(entryNode, L"key", kept ? ProfileTextArgument : KeyArgument, key));
      CALVIX_RETURN_IF_FAILED(StringAttribute(entryNode, L"value", ProfileTextArgument, value));
      if (kept || FAILED(import.stop)) return S_OK;
      if (!key || !value)
        import.stop = StatusFromWin32(ERROR_INVALID_DATA);
      else
        import.entries.push_back({section, std::move(*key), std::move(*value)});
      return S_OK;
    });
  }));
  return CheckIniFullPath(import.file);
}

// Writes an import's entries. Where the file allows it (SectionMerge.h), each run of entries of
// one section is one section write of the section's merged lines: the file is rewritten once per
// section instead of once per entry. Elsewhere, and for a run whose merge declines, entry by
// entry. A failed write stops the import; the sections (and entries) written before it stay.
class ImportWriter {
 public:
  explicit ImportWriter(const std::string& file) : file_(file) {
    if (IsMappedIniFile(file_)) return;
    std::string text;
    if (FAILED(ReadProfileFileText(file_, text))) return;
    listSize_ = text.size() + 2;
    ProfileListBuffer buffer;
    const std::vector<std::string> names = ReadNameList(file_, nullptr, listSize_, buffer);
    sectionWrites_ = MayRewriteSections(text, names);
    if (sectionWrites_)
      for (const std::string& name : names) present_.insert(FoldedProfileName(name));
  }

  HRESULT Write(const std::vector<IniImport::Entry>& entries) {
    for (auto first = entries.begin(); first != entries.end();) {
      const auto end = std::find_if(first, entries.end(),
                                    [&](const IniImport::Entry& entry) { return entry.section != first->section; });
      CALVIX_RETURN_IF_FAILED(WriteSection(first, end));
      first = end;
    }
    return S_OK;
  }

 private:
  using EntryIterator = std::vector<IniImport::Entry>::const_iterator;

  HRESULT WriteSection(EntryIterator first, EntryIterator end) {
    const std::string& section = first->section;
    const bool comparable = IsComparableProfileName(section);
    const std::string folded = comparable ? FoldedProfileName(section) : std::string();
    if (sectionWrites_ && comparable) {
      std::vector<SectionEntry> written;
      for (auto entry = first; entry != end; ++entry) written.push_back({entry->key, entry->value});
      const auto merged = MergeSectionLines(
          IsPresent(folded) ? ReadSectionLines(file_, section, listSize_, lines_) : std::vector<std::string>(),
          written);
      const auto buffer = merged ? SectionWriteBuffer(*merged) : std::nullopt;
      if (buffer) {
        if (!::WritePrivateProfileSectionA(section.c_str(), buffer->data(), file_.c_str()))
          return StatusFromLastError();
        present_.insert(folded);
        return S_OK;
      }
    }
    for (auto entry = first; entry != end; ++entry)
      CALVIX_RETURN_IF_FAILED(
          WriteProfileEntry(file_, entry->section.c_str(), entry->key.c_str(), entry->value.c_str()));
    // Which section the profile functions wrote a name not compared here into is unknown.
    if (comparable)
      present_.insert(folded);
    else
      everyNamePresent_ = true;
    return S_OK;
  }

  // A section the file lacks has no lines to read: the file's names were listed at the start,
  // and the import adds the ones it writes.
  bool IsPresent(const std::string& folded) const { return everyNamePresent_ || present_.count(folded) != 0; }

  const std::string& file_;
  bool sectionWrites_ = false;
  size_t listSize_ = 2;  // the file's size when the import began: lists grow past it as needed
  ProfileListBuffer lines_;
  std::unordered_set<std::string> present_;  // the file's sections, by FoldedProfileName
  bool everyNamePresent_ = false;
};

}  // namespace

STDMETHODIMP COrvIniFileUtil::EnumSections(BSTR FilePath, VARIANT* Result) {
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&] {
    std::string path;
    CALVIX_RETURN_IF_FAILED(FileArgument(FilePath, path));
    CALVIX_RETURN_IF_FAILED(CheckIniFullPath(path));
    return EnumNameList(path, nullptr, Result);
  });
}

STDMETHODIMP COrvIniFileUtil::EnumNames(BSTR FilePath, BSTR SectionName, VARIANT* Result) {
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&] {
    std::string path, section;
    CALVIX_RETURN_IF_FAILED(FileArgument(FilePath, path));
    CALVIX_RETURN_IF_FAILED(ProfileTextArgument(SectionName, section));
    CALVIX_RETURN_IF_FAILED(CheckIniFullPath(path));
    return EnumNameList(path, section.c_str(), Result);
  });
}

STDMETHODIMP COrvIniFileUtil::GetProfileString(BSTR FilePath, BSTR SectionName, BSTR KeyName, VARIANT* Result) {
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&] {
    std::string path, section, key;
    CALVIX_RETURN_IF_FAILED(FileArgument(FilePath, path));
    CALVIX_RETURN_IF_FAILED(ProfileTextArgument(SectionName, section));
    CALVIX_RETURN_IF_FAILED(ProfileTextArgument(KeyName, key));
    CALVIX_RETURN_IF_FAILED(CheckIniFullPath(path));
    const std::string value = ReadGrowingProfileValue([&](char* buffer, size_t size) -> size_t {
      return ::GetPrivateProfileStringA(section.c_str(), key.c_str(), nullptr, buffer, static_cast<DWORD>(size),
                                        path.c_str());
    });
    return PutString(value, Result);
  });
}

STDMETHODIMP COrvIniFileUtil::GetProfileInt(BSTR FilePath, BSTR SectionName, BSTR KeyName, VARIANT* Result) {
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&] {
    std::string path, section, key;
    CALVIX_RETURN_IF_FAILED(FileArgument(FilePath, path));
    CALVIX_RETURN_IF_FAILED(ProfileTextArgument(SectionName, section));
    CALVIX_RETURN_IF_FAILED(ProfileTextArgument(KeyName, key));
    CALVIX_RETURN_IF_FAILED(CheckIniFullPath(path));
    constexpr UINT kNotFound = static_cast<UINT>(-1);
    const UINT value = ::GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, path.c_str());
    if (value == kNotFound) return StatusFromWin32(ERROR_NOT_FOUND);
    ::VariantClear(Result);
    V_VT(Result) = VT_UI4;
    V_UI4(Result) = value;
    return S_OK;
  });
}

STDMETHODIMP COrvIniFileUtil::GetXmlFromIni(BSTR FilePath, IDispatch** Result) {
  if (!Result) return Fail(E_POINTER);
  *Result = nullptr;
  return NoThrow([&] {
    std::string path;
    CALVIX_RETURN_IF_FAILED(FileArgument(FilePath, path));
    CALVIX_RETURN_IF_FAILED(CheckIniFullPath(path));
    size_t size = 0;
    CALVIX_RETURN_IF_FAILED(ListBufferSize(path, size));
    Bstr xml;
    CALVIX_RETURN_IF_FAILED(BuildFileXmlText(path, size, xml.Put()));

    ComPtr<IXMLDOMDocument> document;
    CALVIX_RETURN_IF_FAILED(CreateXmlDocument(document));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    CALVIX_RETURN_IF_FAILED(document->loadXML(xml.Get(), &loaded));
    if (loaded != VARIANT_TRUE) return ParseFailure(document.Get());
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Result));
  });
}

STDMETHODIMP COrvIniFileUtil::WriteProfileString(BSTR FilePath, BSTR SectionName, BSTR KeyName, BSTR Value) {
  return NoThrow([&] {
    // A null path stays the empty one: as null the profile function would write to win.ini.
    std::string path;
    ProfileText section, key, value;
    CALVIX_RETURN_IF_FAILED(FileArgument(FilePath, path));
    CALVIX_RETURN_IF_FAILED(NullableArgument(SectionName, SectionArgument, section));
    CALVIX_RETURN_IF_FAILED(NullableArgument(KeyName, KeyArgument, key));
    CALVIX_RETURN_IF_FAILED(NullableArgument(Value, ProfileTextArgument, value));
    CALVIX_RETURN_IF_FAILED(CheckIniFullPath(path));
    return WriteProfileEntry(path, TextOrNull(section), TextOrNull(key), TextOrNull(value));
  });
}

STDMETHODIMP COrvIniFileUtil::WriteIniFromXml(IDispatch* XmlDoc) {
  if (!XmlDoc) return E_NOINTERFACE;
  return NoThrow([&] {
    ComPtr<IXMLDOMDocument> document;
    if (FAILED(XmlDoc->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return E_NOINTERFACE;
    ComPtr<IXMLDOMElement> root;
    CALVIX_RETURN_IF_FAILED(document->get_documentElement(root.Put()));
    if (!root) return Fail(E_INVALIDARG);
    IniImport import;
    CALVIX_RETURN_IF_FAILED(ReadImport(root.Get(), import));

    // What was written before a failure stays written.
    CALVIX_RETURN_IF_FAILED(ImportWriter(import.file).Write(import.entries));
    return import.stop;
  });
}

}  // namespace calvix::ini
