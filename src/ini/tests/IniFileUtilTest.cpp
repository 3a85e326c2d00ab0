// The INI utility object on files each test writes itself. Reading members are called by name,
// as a script does; the writing ones through the dual interface, which the extended-member gate
// of the dispatcher does not see.
#include <msxml.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
constexpr HRESULT kSharingViolation = static_cast<HRESULT>(0x80070020);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }


ComPtr<IXMLDOMDocument> NewDocument() {
  CLSID clsid;
  ComPtr<IXMLDOMDocument> document;
  if (SUCCEEDED(::CLSIDFromProgID(L"MSXML.DOMDocument", &clsid)))
    ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document.PutVoid());
  return document;
}

ComPtr<IXMLDOMDocument> LoadDocument(const std::wstring& xml) {
  ComPtr<IXMLDOMDocument> document = NewDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const Bstr text(xml);
  if (document) document->loadXML(text.Get(), &loaded);
  EXPECT_EQ(loaded, VARIANT_TRUE);
  return document;
}

std::wstring Attribute(IXMLDOMNode* node, const wchar_t* name) {
  ComPtr<IXMLDOMElement> element;
  if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.PutVoid()))) return L"<not an element>";
  Variant value;
  const Bstr attributeName(name);
  if (element->getAttribute(attributeName.Get(), value.Put()) != S_OK) return L"<missing>";
  return ToText(*value.Get());
}

std::wstring NodeName(IXMLDOMNode* node) {
  Bstr name;
  node->get_nodeName(name.Put());
  return std::wstring(name.View());
}

std::vector<ComPtr<IXMLDOMNode>> Children(IXMLDOMNode* node) {
  std::vector<ComPtr<IXMLDOMNode>> nodes;
  ComPtr<IXMLDOMNodeList> list;
  node->get_childNodes(list.Put());
  long count = 0;
  if (list) list->get_length(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> child;
    list->get_item(i, child.Put());
    nodes.push_back(child);
  }
  return nodes;
}

class IniFileUtilTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ini_ = CreateByProgId(L"Vandrel.OrvIniFileUtil");
    ASSERT_TRUE(ini_);
    ASSERT_HRESULT_SUCCEEDED(ini_->QueryInterface(IID_IOrvIniFileUtil, direct_.PutVoid()));
  }
  void TearDown() override {
    for (const std::string& path : paths_) ::DeleteFileA(path.c_str());
    direct_.Reset();
    ini_.Reset();
    ComTest::TearDown();
  }

  // A path in the temporary folder that no other test uses; the file is removed afterwards.
  std::string NewPath() {
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    std::ostringstream path;
    path << folder << "calvix-ini-" << ::GetCurrentProcessId() << "-" << paths_.size() << ".ini";
    paths_.push_back(path.str());
    ::DeleteFileA(paths_.back().c_str());
    return paths_.back();
  }
  std::string NewFile(const std::string& bytes) {
    std::string path = NewPath();
    WriteFileBytes(path, bytes);
    return path;
  }

  CallResult Read(const wchar_t* member, std::initializer_list<std::wstring> texts) {
    std::vector<Bstr> owned;
    for (const std::wstring& text : texts) owned.emplace_back(text);
    switch (owned.size()) {
      case 1: return Call(ini_.Get(), member, {Str(owned[0])});
      case 2: return Call(ini_.Get(), member, {Str(owned[0]), Str(owned[1])});
      default: return Call(ini_.Get(), member, {Str(owned[0]), Str(owned[1]), Str(owned[2])});
    }
  }
  std::wstring ProfileString(const std::string& path, const wchar_t* section, const wchar_t* key) {
    CallResult result = Read(L"GetProfileString", {Wide(path), section, key});
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(result.value.Type(), VT_BSTR);
    return ToText(*result.value.Get());
  }
  // Null pointers stand for null automation strings.
  HRESULT Write(const std::string& path, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    const Bstr file(Wide(path)), s(section), k(key), v(value);
    return direct_->WriteProfileStringA(file.Get(), s.Get(), k.Get(), v.Get());
  }
  ComPtr<IXMLDOMDocument> Export(const std::string& path) {
    CallResult result = Read(L"GetXmlFromIni", {Wide(path)});
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(result.value.Type(), VT_DISPATCH);
    ComPtr<IXMLDOMDocument> document;
    if (result.value.Type() == VT_DISPATCH && V_DISPATCH(result.value.Get()))
      V_DISPATCH(result.value.Get())->QueryInterface(IID_IXMLDOMDocument, document.PutVoid());
    EXPECT_TRUE(document);
    return document;
  }
  HRESULT Import(IXMLDOMDocument* document) {
    ComPtr<IDispatch> dispatch;
    if (document) document->QueryInterface(IID_IDispatch, dispatch.PutVoid());
    return direct_->WriteIniFromXml(dispatch.Get());
  }

  ComPtr<IDispatch> ini_;
  ComPtr<IOrvIniFileUtil> direct_;
  std::vector<std::string> paths_;
};

TEST_F(IniFileUtilTest, MissingFileFailsTheListsButReadsAnEmptyValue) {
  const std::wstring path = Wide(NewPath());
  EXPECT_EQ(Read(L"EnumSections", {path}).hr, kFileNotFound);
  EXPECT_EQ(Read(L"EnumNames", {path, L"App"}).hr, kFileNotFound);
  EXPECT_EQ(Read(L"GetXmlFromIni", {path}).hr, kFileNotFound);
  CallResult value = Read(L"GetProfileString", {path, L"App", L"Name"});
  EXPECT_EQ(value.hr, S_OK);
  EXPECT_EQ(value.value.Type(), VT_BSTR);
  EXPECT_EQ(ToText(*value.value.Get()), L"");
  EXPECT_EQ(Read(L"GetProfileInt", {path, L"App", L"Name"}).hr, kNotFound);
}

TEST_F(IniFileUtilTest, ListsSectionsAndNamesInFileOrder) {
  const std::wstring path = Wide(NewFile("[b]\r\nz=1\r\na=2\r\n[a]\r\n[c]\r\nk=v\r\n"));
  CallResult sections = Read(L"EnumSections", {path});
  ASSERT_EQ(sections.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*sections.value.Get()), (std::vector<std::wstring>{L"b", L"a", L"c"}));

  struct Case {
    const wchar_t* section;
    std::vector<std::wstring> names;
  };
  const Case cases[] = {{L"b", {L"z", L"a"}}, {L"c", {L"k"}}, {L"a", {}}, {L"missing", {}}};
  for (const Case& c : cases) {
    CallResult names = Read(L"EnumNames", {path, c.section});
    ASSERT_EQ(names.hr, S_OK) << c.section;
    EXPECT_EQ(ArrayTexts(*names.value.Get()), c.names) << c.section;
  }

  for (const std::string& bytes : {std::string(), std::string("; only a comment\r\n")}) {
    CallResult none = Read(L"EnumSections", {Wide(NewFile(bytes))});
    ASSERT_EQ(none.hr, S_OK);
    EXPECT_TRUE(ArrayTexts(*none.value.Get()).empty());
  }
}

// The size probe measures the bare name in the current folder, the profile functions read the
// file of that name in the Windows folder: a small namesake must not cut the lists.
TEST_F(IniFileUtilTest, BareNameListsTheWholeFileTheProfileFunctionsRead) {
  char windows[MAX_PATH], previous[MAX_PATH];
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  ::GetCurrentDirectoryA(MAX_PATH, previous);
  const std::string local = NewFile("x");
  const std::string name = local.substr(local.rfind('\\') + 1);
  const std::string read = std::string(windows) + "\\" + name;
  paths_.push_back(read);
  WriteFileBytes(read, "[first]\r\nk=v\r\nother=w\r\n[second]\r\n[third]\r\n");
  ASSERT_TRUE(::SetCurrentDirectoryA(local.substr(0, local.rfind('\\')).c_str()));

  CallResult sections = Read(L"EnumSections", {Wide(name)});
  CallResult names = Read(L"EnumNames", {Wide(name), L"first"});
  ComPtr<IXMLDOMDocument> document = Export(name);
  ::SetCurrentDirectoryA(previous);

  ASSERT_EQ(sections.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*sections.value.Get()), (std::vector<std::wstring>{L"first", L"second", L"third"}));
  ASSERT_EQ(names.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*names.value.Get()), (std::vector<std::wstring>{L"k", L"other"}));
  ASSERT_TRUE(document);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
  const auto exported = Children(root.Get());
  ASSERT_EQ(exported.size(), 3u);
  EXPECT_EQ(Children(exported[0].Get()).size(), 2u);
}

TEST_F(IniFileUtilTest, FileHeldOpenForWritingFailsTheSizeProbe) {
  const std::string path = NewFile("[a]\r\nk=v\r\n");
  HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read(L"EnumSections", {Wide(path)}).hr, kSharingViolation);
  EXPECT_EQ(Read(L"GetXmlFromIni", {Wide(path)}).hr, kSharingViolation);
  ::CloseHandle(writer);
  EXPECT_EQ(Read(L"EnumSections", {Wide(path)}).hr, S_OK);
}

TEST_F(IniFileUtilTest, LongValuesAreReadWholeUpTo4079Bytes) {
  struct Case {
    size_t length;
    size_t expected;
  };
  const Case cases[] = {{0, 0}, {254, 254}, {3000, 3000}, {4079, 4079}, {5000, 4079}};
  for (const Case& c : cases) {
    std::string value(c.length, ' ');
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + i % 26);
    const std::string path = NewFile("[s]\r\nk=" + value + "\r\n");
    EXPECT_EQ(ProfileString(path, L"s", L"k"), Wide(value.substr(0, c.expected))) << c.length;
  }
}

TEST_F(IniFileUtilTest, IntegersComeAsUnsignedAndMinusOneAsNotFound) {
  const std::wstring path = Wide(NewFile("[s]\r\nx=12\r\nm=-1\r\nbig=4000000000\r\n"));
  CallResult twelve = Read(L"GetProfileInt", {path, L"s", L"x"});
  ASSERT_EQ(twelve.hr, S_OK);
  ASSERT_EQ(twelve.value.Type(), VT_UI4);
  EXPECT_EQ(V_UI4(twelve.value.Get()), 12u);
  CallResult big = Read(L"GetProfileInt", {path, L"s", L"big"});
  ASSERT_EQ(big.hr, S_OK);
  EXPECT_EQ(V_UI4(big.value.Get()), 4000000000u);
  EXPECT_EQ(Read(L"GetProfileInt", {path, L"s", L"missing"}).hr, kNotFound);
  EXPECT_EQ(Read(L"GetProfileInt", {path, L"s", L"m"}).hr, kNotFound);
}

TEST_F(IniFileUtilTest, MissingResultPointersGiveEPointer) {
  const Bstr path(L"x.ini"), s(L"s"), k(L"k");
  EXPECT_EQ(direct_->EnumSections(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->EnumNames(path.Get(), s.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->GetProfileStringA(path.Get(), s.Get(), k.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->GetProfileIntA(path.Get(), s.Get(), k.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->GetXmlFromIni(path.Get(), nullptr), E_POINTER);
}

TEST_F(IniFileUtilTest, WritingCreatesEmptiesAndDeletes) {
  const std::string path = NewPath();
  ASSERT_EQ(Write(path, L"App", L"Name", L"Demo"), S_OK);
  ASSERT_EQ(Write(path, L"App", L"Empty", L""), S_OK);
  ASSERT_EQ(Write(path, L"Other", L"k", L"v"), S_OK);
  EXPECT_EQ(ReadFileBytes(path), "[App]\r\nName=Demo\r\nEmpty=\r\n[Other]\r\nk=v\r\n");
  EXPECT_EQ(ProfileString(path, L"App", L"Name"), L"Demo");

  ASSERT_EQ(Write(path, L"App", L"Name", nullptr), S_OK);  // a null value deletes the key
  EXPECT_EQ(ReadFileBytes(path), "[App]\r\nEmpty=\r\n[Other]\r\nk=v\r\n");
  ASSERT_EQ(Write(path, L"App", nullptr, nullptr), S_OK);  // a null key deletes the section
  EXPECT_EQ(ReadFileBytes(path), "[Other]\r\nk=v\r\n");
}

TEST_F(IniFileUtilTest, WritingIntoAMissingFolderFailsWithTheSystemError) {
  const std::string path = NewPath() + ".folder\\x.ini";
  const HRESULT hr = Write(path, L"s", L"k", L"v");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32);
}

TEST_F(IniFileUtilTest, NullFilePathNeverReachesWinIni) {
  char windows[MAX_PATH];
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string winIni = std::string(windows) + "\\win.ini";
  const std::string before = ReadFileBytes(winIni);
  const Bstr s(L"CalvixIniTest"), k(L"k"), v(L"v");
  const HRESULT hr = direct_->WriteProfileStringA(nullptr, s.Get(), k.Get(), v.Get());
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(ReadFileBytes(winIni), before);
}

TEST_F(IniFileUtilTest, ExportGivesTheLayoutAsADocument) {
  const std::string path = NewFile("[App]\r\nName=Demo\r\nPath=C:\\x\r\n");
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
  EXPECT_EQ(NodeName(root.Get()), L"configuration");
  EXPECT_EQ(Attribute(root.Get(), L"filepath"), Wide(path));
  const auto sections = Children(root.Get());
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(NodeName(sections[0].Get()), L"App");
  const auto entries = Children(sections[0].Get());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(NodeName(entries[0].Get()), L"add");
  EXPECT_EQ(Attribute(entries[0].Get(), L"key"), L"Name");
  EXPECT_EQ(Attribute(entries[0].Get(), L"value"), L"Demo");
  EXPECT_EQ(NodeName(entries[1].Get()), L"add");
  EXPECT_EQ(Attribute(entries[1].Get(), L"key"), L"Path");
  EXPECT_EQ(Attribute(entries[1].Get(), L"value"), L"C:\\x");
}

TEST_F(IniFileUtilTest, ExportOfAnEntryLineWithoutEqualsNamesItNull) {
  const std::string path = NewFile("[S]\r\nbare\r\nk=a=b\r\n");
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
  const auto sections = Children(root.Get());
  ASSERT_EQ(sections.size(), 1u);
  const auto entries = Children(sections[0].Get());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Attribute(entries[0].Get(), L"key"), L"bare");
  EXPECT_EQ(Attribute(entries[0].Get(), L"value"), L"(null)");
  EXPECT_EQ(Attribute(entries[1].Get(), L"key"), L"k");
  EXPECT_EQ(Attribute(entries[1].Get(), L"value"), L"a=b");
}

TEST_F(IniFileUtilTest, SectionNameThatIsNoXmlNameGivesAnEmptyDocument) {
  const std::string path = NewFile("[My Section]\r\nk=v\r\n");
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  ComPtr<IXMLDOMElement> root;
  document->get_documentElement(root.Put());
  EXPECT_FALSE(root);
  ComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
  long code = 0;
  error->get_errorCode(&code);
  EXPECT_NE(code, 0);
  Bstr reason;
  error->get_reason(reason.Put());
  EXPECT_GT(reason.Length(), 0u);
}

// Every value the layout can carry comes back unchanged from a file rebuilt from its export.
TEST_F(IniFileUtilTest, ExportThenImportRebuildsTheFile) {
  const std::string path = NewFile(
      "[App]\r\nName=Demo\r\nPath=C:\\x\r\n[Marks]\r\namp=a&b\r\nlt=1<2\r\nquote=say \"hi\"\r\n"
      "gt=a>b\r\neq=x=y=z\r\nempty=\r\ntab=a\tb\r\naccent=caf\xe9\r\n[Blank]\r\n");
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  const std::string original = NewPath();
  ASSERT_TRUE(::MoveFileA(path.c_str(), original.c_str()));

  ASSERT_EQ(Import(document.Get()), S_OK);

  CallResult sections = Read(L"EnumSections", {Wide(path)});
  CallResult originalSections = Read(L"EnumSections", {Wide(original)});
  // A section without entries has nothing to write, so the rebuilt file lacks it.
  EXPECT_EQ(ArrayTexts(*sections.value.Get()), (std::vector<std::wstring>{L"App", L"Marks"}));
  for (const std::wstring& section : ArrayTexts(*sections.value.Get())) {
    CallResult names = Read(L"EnumNames", {Wide(path), section});
    CallResult originalNames = Read(L"EnumNames", {Wide(original), section});
    const std::vector<std::wstring> keys = ArrayTexts(*names.value.Get());
    EXPECT_EQ(keys, ArrayTexts(*originalNames.value.Get())) << section;
    for (const std::wstring& key : keys)
      EXPECT_EQ(ProfileString(path, section.c_str(), key.c_str()),
                ProfileString(original, section.c_str(), key.c_str()))
          << section << "/" << key;
  }
  EXPECT_EQ(ProfileString(path, L"Marks", L"quote"), L"say \"hi\"");
  EXPECT_EQ(ProfileString(path, L"Marks", L"tab"), L"a\tb");
  EXPECT_NE(ReadFileBytes(path).find("accent=caf\xe9\r\n"), std::string::npos);
}

TEST_F(IniFileUtilTest, ImportOverwritesNamedKeysAndKeepsTheRest) {
  const std::string path = NewFile("[App]\r\nName=Old\r\nKeep=1\r\n[Other]\r\nk=v\r\n");
  ComPtr<IXMLDOMDocument> document = LoadDocument(
      L"<root filepath=\"" + Wide(path) + L"\"><App><entry key=\"Name\" value=\"New\"/></App></root>");
  ASSERT_EQ(Import(document.Get()), S_OK);
  EXPECT_EQ(ProfileString(path, L"App", L"Name"), L"New");
  EXPECT_EQ(ProfileString(path, L"App", L"Keep"), L"1");
  EXPECT_EQ(ProfileString(path, L"Other", L"k"), L"v");
}

TEST_F(IniFileUtilTest, ImportStopsAtTheFirstBadEntryWithoutRollback) {
  const std::string path = NewPath();
  const std::wstring file = Wide(path);
  struct Case {
    std::wstring body;
    HRESULT status;
    std::string bytes;  // the file afterwards; empty: not created
  };
  const Case cases[] = {
      {L"<a><add key=\"1\" value=\"x\"/><add key=\"2\" value=\"y\"/><add key=\"3\"/></a>", kInvalidData,
       "[a]\r\n1=x\r\n2=y\r\n"},
      {L"<a><add key=\"1\" value=\"x\"/><add value=\"y\"/></a>", kInvalidData, "[a]\r\n1=x\r\n"},
      {L"<a><add key=\"1\" value=\"x\"/><!-- note --></a>", kInvalidData, "[a]\r\n1=x\r\n"},
      {L"<a><add key=\"e\" value=\"\"/></a><b/>", S_OK, "[a]\r\ne=\r\n"},
  };
  for (const Case& c : cases) {
    ::DeleteFileA(path.c_str());
    ComPtr<IXMLDOMDocument> document = LoadDocument(L"<configuration filepath=\"" + file + L"\">" + c.body +
                                                    L"</configuration>");
    EXPECT_EQ(Import(document.Get()), c.status) << std::string(c.body.begin(), c.body.end());
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << std::string(c.body.begin(), c.body.end());
  }
}

TEST_F(IniFileUtilTest, ImportRefusesDocumentsItCannotUse) {
  const std::string path = NewPath();
  // The file is named under another attribute: nothing may be written there.
  ComPtr<IXMLDOMDocument> noFilePath = LoadDocument(L"<configuration path=\"" + Wide(path) +
                                                    L"\"><a><add key=\"k\" value=\"v\"/></a></configuration>");
  EXPECT_EQ(Import(noFilePath.Get()), kFileNotFound);
  ComPtr<IXMLDOMDocument> empty = NewDocument();
  ASSERT_TRUE(empty);
  EXPECT_EQ(Import(empty.Get()), E_INVALIDARG);
  EXPECT_EQ(direct_->WriteIniFromXml(nullptr), E_NOINTERFACE);
  EXPECT_EQ(direct_->WriteIniFromXml(ini_.Get()), E_NOINTERFACE);
  EXPECT_FALSE(FileExists(path));
}

}  // namespace
}  // namespace calvix::test
