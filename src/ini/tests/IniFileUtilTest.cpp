// The INI utility object on files each test writes itself. Reading members are called by name,
// as a script does; the writing ones through the dual interface, which the extended-member gate
// of the dispatcher does not see.
#include <msxml.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

// These statuses are Win32 error codes wrapped as HRESULTs: 0x8007 in the high word marks a
// failure of the Win32 facility, and the low word is the system error, so 0x80070002 is error 2.
// The cast is needed because the unsigned literal lies outside the range of the signed HRESULT.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
constexpr HRESULT kSharingViolation = static_cast<HRESULT>(0x80070020);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);
constexpr HRESULT kFileTooLarge = static_cast<HRESULT>(0x800700DF);

// Binary mode keeps the carriage returns, which the byte comparisons in the tests count on. A file
// that cannot be opened gives an empty string, so a result of "" means missing, unreadable or
// empty alike.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes as the function returns, so the bytes are on file and no handle is left open
// when the object under test opens the path next.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The test is for attributes, so an existing folder counts as well as a file.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The length the system returns leaves out the terminating zero, and the folder comes without a
// closing backslash, which is why callers add "\\win.ini" or count one character for the
// separator.
std::string WindowsFolder() {
  char folder[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder, length);
}

// Widens byte by byte without a code page, so it suits ASCII text such as the paths here. Where a
// test needs an accented character in wide form it writes the wide literal itself.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Gives a null pointer when the class is not registered or cannot be created. Callers have to
// check it before use.
ComPtr<IXMLDOMDocument> NewDocument() {
  CLSID clsid;
  ComPtr<IXMLDOMDocument> document;
  if (SUCCEEDED(::CLSIDFromProgID(L"MSXML.DOMDocument", &clsid)))
    ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document.PutVoid());
  return document;
}

// The flag starts as false and stays so when no document could be created, so the one expectation
// below covers both a missing parser and a text that is not well formed. The pointer returned may
// still be null.
ComPtr<IXMLDOMDocument> LoadDocument(const std::wstring& xml) {
  ComPtr<IXMLDOMDocument> document = NewDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const Bstr text(xml);
  if (document) document->loadXML(text.Get(), &loaded);
  EXPECT_EQ(loaded, VARIANT_TRUE);
  return document;
}

// Failures come back as marker texts in angle brackets, so a test can compare them like any value
// and can also expect "<missing>". The comparison is with S_OK and not a check for failure,
// because S_FALSE is a success code too and must not pass for a found attribute.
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

// Takes the child nodes of every kind, comments and texts included, so a count of children in a
// test also proves that nothing but the expected elements is there. Without a list the count stays
// 0 and the result is empty.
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

// Holds one object through two interfaces: reads go by name through ini_, writes and calls that
// need a raw result pointer through direct_. The paths handed out are collected in paths_, which
// both numbers the next file and tells TearDown what to delete.
class IniFileUtilTest : public ComTest {
 protected:
  // The base class is set up first and torn down last, so both interface pointers live within its
  // span. A failed assertion here skips the test body, so tests may use ini_ and direct_ without
  // checking them.
  void SetUp() override {
    ComTest::SetUp();
    ini_ = CreateByProgId(L"Vandrel.OrvIniFileUtil");
    ASSERT_TRUE(ini_);
    ASSERT_HRESULT_SUCCEEDED(ini_->QueryInterface(IID_IOrvIniFileUtil, direct_.PutVoid()));
  }
  // Runs after a failed assertion too, so files do not pile up. Deleting a path that was never
  // created, or that the test has moved or deleted itself, merely fails, and the result is
  // ignored. The interfaces go before the base class is torn down.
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
    // The process id keeps parallel runs apart and the count of paths keeps files within a test
    // apart: the first ends in "-0.ini", the next in "-1.ini". The count starts again at 0 with
    // every test's own fixture, so the deletion below is also what clears a leftover of the same
    // name.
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

  // Takes one to three texts in the order path, section, key; the number of texts decides how many
  // arguments the call gets, and the default branch reads exactly three. The strings are kept in
  // owned until the call has returned.
  CallResult Read(const wchar_t* member, const std::vector<std::wstring>& texts) {
    std::vector<Bstr> owned;
    for (const std::wstring& text : texts) owned.emplace_back(text);
    switch (owned.size()) {
      case 1:
        return Call(ini_.Get(), member, {Str(owned[0])});
      case 2:
        return Call(ini_.Get(), member, {Str(owned[0]), Str(owned[1])});
      default:
        return Call(ini_.Get(), member, {Str(owned[0]), Str(owned[1]), Str(owned[2])});
    }
  }
  // Each reading member called by name with its texts must answer E_INVALIDARG.
  struct ReadCall {
    const wchar_t* member;
    std::vector<std::wstring> texts;
  };
  // The message on failure gives the member and the length of each text, not the texts themselves,
  // since these hold zero characters or run to more than 65,000 characters. The lengths are enough
  // to find the entry in the caller's list.
  void ExpectReadsRefused(const std::vector<ReadCall>& calls) {
    for (const ReadCall& c : calls) {
      const CallResult result = Read(c.member, c.texts);
      std::ostringstream lengths;
      for (const std::wstring& text : c.texts) lengths << " " << text.size();
      EXPECT_EQ(result.hr, E_INVALIDARG) << std::string(c.member, c.member + wcslen(c.member)) << lengths.str();
    }
  }
  // A missing key and a key with nothing after "=" both read as an empty text with S_OK, so a test
  // that must tell them apart compares the bytes of the file instead.
  std::wstring ProfileString(const std::string& path, const wchar_t* section, const wchar_t* key) {
    CallResult result = Read(L"GetProfileString", {Wide(path), section, key});
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(result.value.Type(), VT_BSTR);
    return ToText(*result.value.Get());
  }
  // Null pointers stand for null automation strings.
  HRESULT Write(const std::string& path, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    const Bstr file(Wide(path)), s(section), k(key), v(value);
    // What is null decides what the call does: a null value deletes the key, and a null key with
    // it deletes the whole section. An empty text is not null and is written as "key=".
    return direct_->WriteProfileStringA(file.Get(), s.Get(), k.Get(), v.Get());
  }
  // Texts of any content, embedded zero characters included.
  HRESULT WriteTexts(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                     const std::wstring& value) {
    const Bstr file(path), s(section), k(key), v(value);
    return direct_->WriteProfileStringA(file.Get(), s.Get(), k.Get(), v.Get());
  }
  // The checks are not fatal, since the method returns a value: after a failure the test goes on
  // and may get a null pointer. Callers therefore assert the document before they use it.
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
  // The status of an export that must fail, and that it hands out no document.
  HRESULT FailedExport(const std::string& path) {
    const Bstr file(Wide(path));
    // The out pointer starts as a value that is not null, so the expectation below passes only if
    // the failing call itself cleared it. Started as null, it would pass even if the method never
    // touched it.
    IDispatch* document = reinterpret_cast<IDispatch*>(1);
    const HRESULT hr = direct_->GetXmlFromIni(file.Get(), &document);
    EXPECT_EQ(document, nullptr);
    if (SUCCEEDED(hr) && document) document->Release();
    return hr;
  }
  // The target file is no argument here: the import takes it from the filepath attribute of the
  // document's root. A null document is passed on as a null dispatch pointer, which the import
  // answers with a failing status, so a test sees a failed export here too.
  HRESULT Import(IXMLDOMDocument* document) {
    ComPtr<IDispatch> dispatch;
    if (document) document->QueryInterface(IID_IDispatch, dispatch.PutVoid());
    return direct_->WriteIniFromXml(dispatch.Get());
  }

  ComPtr<IDispatch> ini_;
  ComPtr<IOrvIniFileUtil> direct_;
  // Tests may add paths they made up themselves, such as a file in the Windows folder, to have
  // them deleted as well. Entries are never removed while a test runs, because the size of the
  // list is the number in the next file name.
  std::vector<std::string> paths_;
};

// The listing members and the export report the missing file, while the two value members do not
// tell it from a missing key: the text comes back empty with S_OK, and the integer gives the
// not-found status of a key, not that of a file.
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
  // The names are neither in alphabetical order nor in its reverse, so a sorted list would fail
  // the comparison. Section "a" has no entries and must be listed all the same.
  const std::wstring path = Wide(NewFile("[b]\r\nz=1\r\na=2\r\n[a]\r\n[c]\r\nk=v\r\n"));
  CallResult sections = Read(L"EnumSections", {path});
  ASSERT_EQ(sections.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*sections.value.Get()), (std::vector<std::wstring>{L"b", L"a", L"c"}));

  struct Case {
    const wchar_t* section;
    std::vector<std::wstring> names;
  };
  // An existing section without entries and a section that does not exist give the same answer,
  // S_OK with an empty list. A caller who needs the difference has to look at EnumSections.
  const Case cases[] = {{L"b", {L"z", L"a"}}, {L"c", {L"k"}}, {L"a", {}}, {L"missing", {}}};
  for (const Case& c : cases) {
    CallResult names = Read(L"EnumNames", {path, c.section});
    ASSERT_EQ(names.hr, S_OK) << c.section;
    EXPECT_EQ(ArrayTexts(*names.value.Get()), c.names) << c.section;
  }

  // An existing file without sections is a success with an empty array, unlike the missing file,
  // which is an error. The file of no bytes matters in its own right, because the size found for
  // it is 0.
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
  // The file in the temporary folder is 1 byte long and its namesake in the Windows folder 42
  // bytes. A buffer sized by the first alone would cut the lists read from the second.
  const std::string local = NewFile("x");
  const std::string name = local.substr(local.rfind('\\') + 1);
  const std::string read = std::string(windows) + "\\" + name;
  // Recorded before it is written, so that the file in the Windows folder is removed even when an
  // assertion below ends the test early.
  paths_.push_back(read);
  WriteFileBytes(read, "[first]\r\nk=v\r\nother=w\r\n[second]\r\n[third]\r\n");
  ASSERT_TRUE(::SetCurrentDirectoryA(local.substr(0, local.rfind('\\')).c_str()));

  // The current folder belongs to the whole process, so the results are gathered first and the
  // folder is put back before the first assertion that could leave the test. Export uses no fatal
  // checks and cannot cut this short.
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

// The writer shares both reading and writing, so the conflict must come from the other side: the
// size probe opens the file in a way that does not put up with a writer. Once the handle is closed
// the same call succeeds, which shows that the handle was the cause.
TEST_F(IniFileUtilTest, FileHeldOpenForWritingFailsTheSizeProbe) {
  const std::string path = NewFile("[a]\r\nk=v\r\n");
  HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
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
  // The last case is the cut: of 5,000 bytes the first 4,079 come back, and the status is still
  // S_OK, so a caller gets no sign that the value was longer.
  const Case cases[] = {{0, 0}, {254, 254}, {3000, 3000}, {4079, 4079}, {5000, 4079}};
  for (const Case& c : cases) {
    std::string value(c.length, ' ');
    // Neighbouring characters differ, so a value that lost or repeated a character would not
    // match, as it would if it were one letter throughout.
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + i % 26);
    const std::string path = NewFile("[s]\r\nk=" + value + "\r\n");
    EXPECT_EQ(ProfileString(path, L"s", L"k"), Wide(value.substr(0, c.expected))) << c.length;
  }
}

// 4,000,000,000 is above the signed 32-bit range and must come back as it is. Only the value whose
// bits are those of -1, 4,294,967,295 unsigned, is taken by the not-found answer: "m=-1" stands in
// the file and yet gives the same status as a key that is missing.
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

// The test creates no "x.ini", so a call that went to the file first could answer with a file
// status. E_POINTER shows that the result pointer is checked ahead of that.
TEST_F(IniFileUtilTest, MissingResultPointersGiveEPointer) {
  const Bstr path(L"x.ini"), s(L"s"), k(L"k");
  EXPECT_EQ(direct_->EnumSections(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->EnumNames(path.Get(), s.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->GetProfileStringA(path.Get(), s.Get(), k.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->GetProfileIntA(path.Get(), s.Get(), k.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->GetXmlFromIni(path.Get(), nullptr), E_POINTER);
}

// The bytes are compared after the writes and after each deletion, because reading a deleted key
// gives the same empty text as reading one that was emptied. They also show that new sections go
// to the end of the file and new keys to the end of their section.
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

// The system creates a missing file but not a missing folder. The test asks for any failure of the
// Win32 facility, so that the system's error has to come through without fixing which one it is.
TEST_F(IniFileUtilTest, WritingIntoAMissingFolderFailsWithTheSystemError) {
  const std::string path = NewPath() + ".folder\\x.ini";
  const HRESULT hr = Write(path, L"s", L"k", L"v");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32);
}

// The profile functions take a null file name to mean win.ini, so a null path passed through would
// change a file of the whole system. If win.ini does not exist, both reads give an empty text, and
// a file created by the call would still show up as a difference.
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
  // This attribute is what the import later writes to, so it has to hold the path just as the
  // caller gave it.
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

// The export marks the line without "=" by readonly="true", and the text "(null)" is a filler, not
// a value read from the file. An ordinary entry has no such attribute at all. The line "k=a=b" is
// split at its first "=", which gives key "k" and value "a=b".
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
  EXPECT_EQ(Attribute(entries[0].Get(), L"readonly"), L"true");
  EXPECT_EQ(Attribute(entries[1].Get(), L"key"), L"k");
  EXPECT_EQ(Attribute(entries[1].Get(), L"value"), L"a=b");
  EXPECT_EQ(Attribute(entries[1].Get(), L"readonly"), L"<missing>");
}

// A line without "=", and a key the writer refuses ("[x" from "  [x=1"), are exported as lines the
// import leaves alone: exporting and importing the unchanged document changes nothing.
TEST_F(IniFileUtilTest, ExportThenImportLeavesLinesItCannotWriteBackAsTheyWere) {
  const std::string original = "[S]\r\nbare\r\nk=v\r\n  [x=1\r\nanother bare line\r\n[T]\r\nalone\r\n";
  const std::string path = NewFile(original);
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  ASSERT_EQ(Import(document.Get()), S_OK);
  // An import that took the marked lines for ordinary ones would add "=(null)" to the bare lines.
  // Comparing all bytes also catches a change of order or of the blanks before "[x=1".
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_EQ(ProfileString(path, L"S", L"bare"), L"");
}

// One registry value as stored: the data are raw bytes, with a string's terminating zero included,
// so that comparing and writing back need no knowledge of the type.
struct RegistryValueData {
  std::wstring name;
  DWORD type;
  std::vector<BYTE> data;
};

std::vector<RegistryValueData> ValuesOf(HKEY key) {
  std::vector<RegistryValueData> values;
  // A registry value name has at most 16,383 characters, and the terminating zero makes it 16,384.
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    // The lengths are set anew on each turn, because the call takes them as the room in the
    // buffers and overwrites them with the lengths it found. Kept from the turn before, a short
    // value would leave too little room for a longer one.
    DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
    if (::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    values.push_back(
        {std::wstring(name.data(), nameLength), type, std::vector<BYTE>(data.begin(), data.begin() + size)});
  }
  return values;
}

// Wine maps [Desktop] of win.ini to HKCU\Control Panel\Desktop and hands a value that is not a
// string over as a line without "=": the round trip must leave every value's type and data alone.
// Values of the prefix that a failing import changed are put back.
TEST_F(IniFileUtilTest, ExportThenImportKeepsMappedNumbersAndBinaries) {
  // The data are laid out as in the registry: the number 7 as four bytes with the lowest first,
  // and the string "tx" as UTF-16 with its terminating zero, six bytes in all.
  const RegistryValueData created[] = {
      {L"CalvixIniTestNumber", REG_DWORD, {7, 0, 0, 0}},
      {L"CalvixIniTestBinary", REG_BINARY, {1, 2, 3}},
      {L"CalvixIniTestString", REG_SZ, {'t', 0, 'x', 0, 0, 0}},
  };
  UniqueHkey desktop;
  ASSERT_EQ(
      ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, desktop.Put()),
      ERROR_SUCCESS);
  for (const RegistryValueData& v : created)
    ASSERT_EQ(
        ::RegSetValueExW(desktop.Get(), v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
        ERROR_SUCCESS);
  // Taken after the three values were created, so the snapshot holds them along with whatever the
  // key held before. The loop below writes everything back from it, and then the three are
  // deleted.
  const std::vector<RegistryValueData> before = ValuesOf(desktop.Get());
  ComPtr<IXMLDOMDocument> document = Export(WindowsFolder() + "\\win.ini");
  // No fatal check may stand between here and the deletion of the created values, or a failure
  // would leave the user's settings changed. A failed export is still noticed, because importing a
  // null document gives a failing status.
  const HRESULT imported = Import(document.Get());
  const std::vector<RegistryValueData> after = ValuesOf(desktop.Get());
  for (const RegistryValueData& v : before)
    ::RegSetValueExW(desktop.Get(), v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
  for (const RegistryValueData& v : created) ::RegDeleteValueW(desktop.Get(), v.name.c_str());

  EXPECT_EQ(imported, S_OK);
  // Fatal, because the loop below reads both lists by the same index and would run past the end of
  // the shorter one.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].type, before[i].type) << std::string(before[i].name.begin(), before[i].name.end());
    EXPECT_EQ(after[i].data, before[i].data) << std::string(before[i].name.begin(), before[i].name.end());
  }
}

// A section name that is no XML name is exported in escaped form and imported under its own name;
// element names stay as they are, unless they hold a literal escape.
TEST_F(IniFileUtilTest, SectionNamesThatAreNoXmlNamesRoundTrip) {
  const std::string original =
      "[386Enh]\r\nwoafont=dosapp.fon\r\n[My Section]\r\nk=v\r\n[a_x0041_]\r\nz=1\r\n[caf\xe9 au lait]\r\nc=2\r\n"
      "[a:b]\r\nq=3\r\n[App]\r\nName=Demo\r\n";
  const std::string path = NewFile(original);
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
  ASSERT_TRUE(root);
  std::vector<std::wstring> elements;
  for (const auto& section : Children(root.Get())) elements.push_back(NodeName(section.Get()));
  // Traced through the names: "386Enh" may not start with a digit, so "3", U+0033, is escaped and
  // the rest stays. In "a_x0041_" the first underscore becomes "_x005F_", or the import would read
  // the name as "aA". The byte 0xE9 is exported as the letter U+00E9, which an XML name may hold.
  EXPECT_EQ(elements, (std::vector<std::wstring>{L"_x0033_86Enh", L"My_x0020_Section", L"a_x005F_x0041_",
                                                 L"caf\u00e9_x0020_au_x0020_lait", L"a_x003A_b", L"App"}));
  // With the file gone, the import has to write every section header itself from the decoded
  // element name, and no old header can make the comparison succeed.
  ASSERT_TRUE(::DeleteFileA(path.c_str()));
  ASSERT_EQ(Import(document.Get()), S_OK);
  EXPECT_EQ(ReadFileBytes(path), original);
}

// A text the parser cannot take never gives a success with an empty document: U+0001 is no XML
// character, and a document that large is refused before it is parsed (90 values of 32,000
// quotes, each written as "&quot;": 17 million characters).
TEST_F(IniFileUtilTest, ExportFailsWhereTheParserCannotHoldTheText) {
  const HRESULT unparsable = FailedExport(NewFile("[s]\r\nk=a\x01z\r\n"));
  EXPECT_TRUE(FAILED(unparsable)) << std::hex << unparsable;
  std::string large = "[s]\r\n";
  for (int i = 0; i < 90; ++i) {
    large += 'k';
    large += std::to_string(i);
    large += '=';
    // Each value stays below the longest text the export takes, 32,766 characters, so the refusal
    // below comes from the size of the whole document and not from one value.
    large.append(32000, '"');
    large += "\r\n";
  }
  EXPECT_EQ(FailedExport(NewFile(large)), kFileTooLarge);
}

// A section is first read into a buffer smaller than the file and read again into larger ones
// while its lines do not fit: a section of 120 KB, in a file read section by section (it holds a
// comment), comes back whole.
TEST_F(IniFileUtilTest, ExportReadsASectionLargerThanItsFirstBufferWhole) {
  std::string text = "[small]\r\na=1\r\n[large]\r\n; read with the profile calls\r\n";
  for (int i = 0; i < 30; ++i)
    text.append("k").append(std::to_string(i)).append("=").append(4000, static_cast<char>('a' + i % 26)).append("\r\n");
  ComPtr<IXMLDOMDocument> document = Export(NewFile(text + "[after]\r\nz=2\r\n"));
  ASSERT_TRUE(document);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
  const auto sections = Children(root.Get());
  ASSERT_EQ(sections.size(), 3u);
  const auto entries = Children(sections[1].Get());
  // The comment line in the section is not exported, so exactly the thirty keys are counted. The
  // last of them is checked in full, since it is the one a short buffer would lose first: 29 % 26
  // is 3, which makes its letter "d".
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(Attribute(entries[29].Get(), L"key"), L"k29");
  EXPECT_EQ(Attribute(entries[29].Get(), L"value"), std::wstring(4000, L'd'));
  EXPECT_EQ(Children(sections[2].Get()).size(), 1u);
}

// Export and import refuse the same texts with the same status: a section, key or value longer
// than the profile functions take, and a section name holding "]" (listed from "[x]y]").
TEST_F(IniFileUtilTest, ExportAndImportAgreeOnTheTextsTheyTake) {
  // 32,766 characters is the last length taken and 32,767 the first one refused, so the two stand
  // on either side of the limit. The export carries the long value whole, unlike GetProfileString,
  // which stops at 4,079 bytes.
  const std::string longest(32766, 'v'), tooLong(32767, 'v');
  const std::string path = NewFile("[s]\r\nk=" + longest + "\r\n" + longest + "=1\r\n");
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  ASSERT_TRUE(::DeleteFileA(path.c_str()));
  ASSERT_EQ(Import(document.Get()), S_OK);
  EXPECT_EQ(ReadFileBytes(path), "[s]\r\nk=" + longest + "\r\n" + longest + "=1\r\n");

  // In order: a value, a key, a line without "=" and a section name that are one character too
  // long, then the name "x]y". The third shows that the limit also holds for lines the import
  // would leave alone.
  const std::string refused[] = {"[s]\r\nk=" + tooLong + "\r\n", "[s]\r\n" + tooLong + "=1\r\n",
                                 "[s]\r\n" + tooLong + "\r\n", "[" + tooLong + "]\r\nk=v\r\n", "[x]y]\r\nk=v\r\n"};
  for (const std::string& bytes : refused) EXPECT_EQ(FailedExport(NewFile(bytes)), E_INVALIDARG) << bytes.substr(0, 12);
}

// Names the file format reads as structure would write other lines than the caller named: key
// "a=b" the key "a", key "[evil]" a section, section "x]y" the header of section "x".
TEST_F(IniFileUtilTest, NamesTheFileFormatReadsAsStructureAreRefused) {
  const std::string original = "[App]\r\nName=Old\r\n";
  const std::string path = NewFile(original);
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  };
  // Deleting is checked like writing: with a null value, "a=b" is refused too. A blank before
  // "[evil]" does not help either, because leading blanks are dropped when the line is read, and
  // "[x" is refused although it has no closing bracket.
  const Case cases[] = {
      {L"App", L"a=b", L"c"}, {L"App", L"a=b", nullptr}, {L"App", L"[evil]", L"1"}, {L"App", L" [evil]", L"1"},
      {L"App", L"[x", L"1"},  {L"App", L";c", L"1"},     {L"x]y", L"k", L"v"},      {L"x]y", nullptr, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Write(path, c.section, c.key, c.value), E_INVALIDARG)
        << std::wstring(c.section).size() << " " << (c.key ? std::wstring(c.key).size() : 0);
  EXPECT_EQ(ReadFileBytes(path), original);
  // Brackets and semicolons inside a key, and "[" or "=" in a section, are plain text.
  EXPECT_EQ(Write(path, L"a[b=c", L"k[1];x", L"v=[w]"), S_OK);
  // The line written is "k[1];x=v=[w]". It reads back right because the key ends at the first "="
  // and because a semicolon starts a comment only at the beginning of a line.
  EXPECT_EQ(ProfileString(path, L"a[b=c", L"k[1];x"), L"v=[w]");
}

// Every value the layout can carry comes back unchanged from a file rebuilt from its export.
TEST_F(IniFileUtilTest, ExportThenImportRebuildsTheFile) {
  const std::string path = NewFile(
      "[App]\r\nName=Demo\r\nPath=C:\\x\r\n[Marks]\r\namp=a&b\r\nlt=1<2\r\nquote=say \"hi\"\r\n"
      "gt=a>b\r\neq=x=y=z\r\nempty=\r\ntab=a\tb\r\naccent=caf\xe9\r\n[Blank]\r\n");
  ComPtr<IXMLDOMDocument> document = Export(path);
  ASSERT_TRUE(document);
  // The original is moved aside rather than copied, so the path named in the document no longer
  // exists and the import has to build the file from nothing. The new path is free for the move
  // because NewPath deletes what was there.
  const std::string original = NewPath();
  ASSERT_TRUE(::MoveFileA(path.c_str(), original.c_str()));

  ASSERT_EQ(Import(document.Get()), S_OK);

  CallResult sections = Read(L"EnumSections", {Wide(path)});
  CallResult originalSections = Read(L"EnumSections", {Wide(original)});
  // A section without entries has nothing to write, so the rebuilt file lacks it.
  EXPECT_EQ(ArrayTexts(*sections.value.Get()), (std::vector<std::wstring>{L"App", L"Marks"}));
  // The keys are compared as lists, order included, and then each value is read from both files
  // through the same member, so a difference can only come from the export and the import.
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
  // An XML parser turns a plain tab in an attribute into a space, so the tab survives only if the
  // export writes it as a character reference.
  EXPECT_EQ(ProfileString(path, L"Marks", L"tab"), L"a\tb");
  // The check on bytes shows that the letter goes back to the one byte it had in the file and not
  // to the two bytes of its UTF-8 form.
  EXPECT_NE(ReadFileBytes(path).find("accent=caf\xe9\r\n"), std::string::npos);
}

TEST_F(IniFileUtilTest, ImportOverwritesNamedKeysAndKeepsTheRest) {
  const std::string path = NewFile("[App]\r\nName=Old\r\nKeep=1\r\n[Other]\r\nk=v\r\n");
  // The root is called "root" and the entry "entry" here, not "configuration" and "add" as in an
  // export: the import goes by the attributes and by the place of the elements.
  ComPtr<IXMLDOMDocument> document =
      LoadDocument(L"<root filepath=\"" + Wide(path) + L"\"><App><entry key=\"Name\" value=\"New\"/></App></root>");
  ASSERT_EQ(Import(document.Get()), S_OK);
  EXPECT_EQ(ProfileString(path, L"App", L"Name"), L"New");
  EXPECT_EQ(ProfileString(path, L"App", L"Keep"), L"1");
  EXPECT_EQ(ProfileString(path, L"Other", L"k"), L"v");
}

// The first call measures and the second fills. Lengths are passed explicitly, so the result has
// no terminating zero of its own to cut off. An empty text gives size 0 and comes back as an empty
// string.
std::string Ansi(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), size, nullptr, nullptr);
  return ansi;
}

// A document's section elements with their entries, in document order.
struct ImportedSection {
  // The name as it stands in the XML, so in escaped form where the section name needs it:
  // "s_x0020_" stands for the section "s ".
  std::wstring element;
  // Pairs in a list and not a map, because the order of the entries and repeated keys are part of
  // what is tested.
  std::vector<std::pair<std::wstring, std::wstring>> entries;
};

// The import writes a section in one call where it can, and must leave the file as one write per
// entry does: the same import into a copy of the file, entry by entry through the profile
// functions, gives the bytes it must match.
TEST_F(IniFileUtilTest, ImportLeavesTheFileAsOneWritePerEntryWould) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<ImportedSection> sections;
    std::string expected;  // the bytes, where the case spells them out
  };
  // The first case traced: "NAME" finds "Name" regardless of case and leaves its spelling, "z" is
  // appended with 3 and then replaced by 4, and "x" is changed in place. "OTHER" goes into the
  // existing [Other], while [New] is added at the end of the file. Cases with an empty expected
  // text are held against the reference file alone.
  const Case cases[] = {
      {"entries kept, replaced in place and appended",
       "[App]\r\nx=1\r\nName=Old\r\ny=2\r\n[Other]\r\nk=v\r\n",
       {{L"App", {{L"NAME", L"New"}, {L"z", L"3"}, {L"x", L"9"}, {L"z", L"4"}}},
        {L"New", {{L"a", L"1"}}},
        {L"OTHER", {{L"j", L"2"}}}},
       "[App]\r\nx=9\r\nName=New\r\ny=2\r\nz=4\r\n[Other]\r\nk=v\r\nj=2\r\n[New]\r\na=1\r\n"},
      {"into a missing file",
       "",
       {{L"b", {{L"k", L"1"}}}, {L"a", {{L"k", L"2"}, {L"K", L"3"}}}},
       "[b]\r\nk=1\r\n[a]\r\nk=3\r\n"},
      {"comments and a line without = in a section",
       "; about\r\n[App]\r\n; note\r\nbare\r\nName=Old\r\n[B]\r\nk=1\r\n",
       {{L"App", {{L"Name", L"New"}, {L"n", L"1"}}}, {L"B", {{L"k", L"2"}, {L"j", L"3"}}}},
       "; about\r\n[App]\r\n; note\r\nbare\r\nName=New\r\nn=1\r\n[B]\r\nk=2\r\nj=3\r\n"},
      {"a comment in a section",
       "[App]\r\n; note\r\nName=Old\r\n[B]\r\nk=1\r\n",
       {{L"App", {{L"Name", L"New"}}}},
       "[App]\r\n; note\r\nName=New\r\n[B]\r\nk=1\r\n"},
      {"a line without = in the second section",
       "[A]\r\nk=1\r\n[B]\r\nbare\r\nk=1\r\n",
       {{L"A", {{L"k", L"2"}, {L"n", L"1"}}}, {L"B", {{L"k", L"2"}}}},
       ""},
      {"two sections of one name", "[a]\r\nk=1\r\n[A]\r\nj=1\r\n", {{L"a", {{L"k", L"2"}, {L"x", L"1"}}}}, ""},
      {"keys that fold outside ASCII",
       "[s]\r\ncaf\xe9=1\r\n",
       {{L"s", {{L"CAF\u00c9", L"2"}, {L"caf\u00e9", L"3"}}}},
       ""},
      {"a key with blanks around it", "[s]\r\nk=1\r\n", {{L"s", {{L" k", L"2"}, {L"j ", L"3"}}}}, ""},
      {"a section with blanks around it", "[s]\r\nk=1\r\n", {{L"s_x0020_", {{L"k", L"2"}}}}, ""},
      {"a section written entry by entry and later whole",
       "",
       {{L"a", {{L" k", L"1"}}}, {L"b", {{L"k", L"2"}}}, {L"A", {{L"j", L"3"}}}},
       "[a]\r\nk=1\r\nj=3\r\n[b]\r\nk=2\r\n"},
      {"a section name not compared, then one the system reads as the same",
       "[t]\r\nx=0\r\n",
       {{L"s_x0020_", {{L"k", L"1"}}}, {L"s", {{L"j", L"2"}}}},
       ""},
      {"values with leading blanks, = and none", "[s]\r\nk=1\r\n", {{L"s", {{L"k", L"  a=b"}, {L"e", L""}}}}, ""},
  };
  for (const Case& c : cases) {
    const std::string imported = NewPath(), reference = NewPath();
    // An empty text here means that neither file exists beforehand, not that both are empty, so
    // the case also covers the creation of the file.
    if (!c.file.empty()) {
      WriteFileBytes(imported, c.file);
      WriteFileBytes(reference, c.file);
    }
    std::wstring body;
    for (const ImportedSection& section : c.sections) {
      body += L"<" + section.element + L">";
      for (const auto& [key, value] : section.entries) {
        // Names and values go into the XML as they are, so the table may not hold "&", "<" or
        // quotes in them.
        body += L"<add key=\"" + key + L"\" value=\"" + value + L"\"/>";
        // The reference needs the decoded section name, and this line knows just the one escaped
        // element of the table. Another escaped name in a case needs its own translation here, or
        // the reference would get a section of the escaped name.
        const std::wstring name = section.element == L"s_x0020_" ? L"s " : section.element;
        ::WritePrivateProfileStringA(Ansi(name).c_str(), Ansi(key).c_str(), Ansi(value).c_str(), reference.c_str());
      }
      body += L"</" + section.element + L">";
    }
    ComPtr<IXMLDOMDocument> document =
        LoadDocument(L"<configuration filepath=\"" + Wide(imported) + L"\">" + body + L"</configuration>");
    EXPECT_EQ(Import(document.Get()), S_OK) << c.what;
    EXPECT_EQ(ReadFileBytes(imported), ReadFileBytes(reference)) << c.what;
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadFileBytes(imported), c.expected) << c.what;
    }
  }
}

// A section write that fails, here on a file another handle holds without sharing, stops the
// import with the system's status and leaves the file as it was.
TEST_F(IniFileUtilTest, ImportStopsWithTheStatusOfAFailedWrite) {
  const std::string original = "[a]\r\nk=1\r\n";
  const std::string path = NewFile(original);
  ComPtr<IXMLDOMDocument> document = LoadDocument(L"<configuration filepath=\"" + Wide(path) +
                                                  L"\"><a><add key=\"k\" value=\"2\"/></a></configuration>");
  HRESULT hr = S_OK;
  {
    // Share mode 0 makes every other open of the file fail while the handle lives. The block ends
    // its life before the bytes are read below, since that read would otherwise fail as well and
    // give an empty text.
    const UniqueHandle holder(
        ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    hr = Import(document.Get());
  }
  EXPECT_EQ(hr, kSharingViolation);
  EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(IniFileUtilTest, ImportStopsAtTheFirstBadEntryWithoutRollback) {
  const std::string path = NewPath();
  const std::wstring file = Wide(path);
  struct Case {
    std::wstring body;
    HRESULT status;
    std::string bytes;  // the file afterwards; empty: not created
  };
  // A missing attribute or a child that is no entry is noticed when the import reaches it: what
  // came before stays written, in the last case even a part of section "b", and what comes after,
  // section "c", is not touched. The element "b" without entries is no error and leaves no header
  // in the file.
  const Case cases[] = {
      {L"<a><add key=\"1\" value=\"x\"/><add key=\"2\" value=\"y\"/><add key=\"3\"/></a>", kInvalidData,
       "[a]\r\n1=x\r\n2=y\r\n"},
      {L"<a><add key=\"1\" value=\"x\"/><add value=\"y\"/></a>", kInvalidData, "[a]\r\n1=x\r\n"},
      {L"<a><add key=\"1\" value=\"x\"/><!-- note --></a>", kInvalidData, "[a]\r\n1=x\r\n"},
      {L"<a><add key=\"e\" value=\"\"/></a><b/>", S_OK, "[a]\r\ne=\r\n"},
      {L"<a><add key=\"1\" value=\"x\"/></a><b><add key=\"2\" value=\"y\"/><add key=\"3\"/></b>"
       L"<c><add key=\"4\" value=\"z\"/></c>",
       kInvalidData, "[a]\r\n1=x\r\n[b]\r\n2=y\r\n"},
  };
  for (const Case& c : cases) {
    ::DeleteFileA(path.c_str());
    ComPtr<IXMLDOMDocument> document =
        LoadDocument(L"<configuration filepath=\"" + file + L"\">" + c.body + L"</configuration>");
    EXPECT_EQ(Import(document.Get()), c.status) << std::string(c.body.begin(), c.body.end());
    // The file is deleted before each case, so the bytes come from this import alone and not from
    // the one before.
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << std::string(c.body.begin(), c.body.end());
  }
}

TEST_F(IniFileUtilTest, ImportRefusesDocumentsItCannotUse) {
  const std::string path = NewPath();
  // The file is named under another attribute: nothing may be written there.
  ComPtr<IXMLDOMDocument> noFilePath =
      LoadDocument(L"<configuration path=\"" + Wide(path) + L"\"><a><add key=\"k\" value=\"v\"/></a></configuration>");
  EXPECT_EQ(Import(noFilePath.Get()), kFileNotFound);
  ComPtr<IXMLDOMDocument> empty = NewDocument();
  ASSERT_TRUE(empty);
  // A document that was never loaded has no root element, which gives another status than a root
  // without the filepath attribute.
  EXPECT_EQ(Import(empty.Get()), E_INVALIDARG);
  EXPECT_EQ(direct_->WriteIniFromXml(nullptr), E_NOINTERFACE);
  // The object passed here is a valid dispatch object but no XML document, so it gets the same
  // answer as a null pointer.
  EXPECT_EQ(direct_->WriteIniFromXml(ini_.Get()), E_NOINTERFACE);
  EXPECT_FALSE(FileExists(path));
}

// A text of the given length, its last characters counting up so that a cut one differs.
std::wstring LongText(size_t length, wchar_t fill) {
  std::wstring text(length, fill);
  // LongText(6, L's') is "ss3210": the last character is "0", and the digits rise towards the
  // front. The second bound in the loop keeps a text shorter than four characters from being
  // written before its start.
  for (size_t i = 0; i < 4 && i < length; ++i) text[length - 1 - i] = static_cast<wchar_t>(L'0' + i);
  return text;
}

// The system reads an 8-bit name only up to its first zero byte: such a name would reach a file,
// section or key other than the one the caller checked.
TEST_F(IniFileUtilTest, ZeroCharactersInNamesAndValuesAreRefused) {
  const std::string path = NewFile("[App]\r\nName=Demo\r\n");
  const std::wstring file = Wide(path);
  // The zero is added as a counted string or a single character, because a literal holding it
  // would end there when converted and the text after it would be lost.
  const std::wstring cut = file + std::wstring(1, L'\0') + L".txt";
  const std::wstring app = std::wstring(L"App") + L'\0' + L"x";
  const std::wstring name = std::wstring(L"Name") + L'\0' + L"x";
  // Cut at the zero, each of these would name the existing file, section "App" and key "Name", and
  // the call would succeed. The refusal therefore shows that the whole text was checked, for each
  // argument in turn.
  ExpectReadsRefused({
      {L"EnumSections", {cut}},
      {L"EnumNames", {cut, L"App"}},
      {L"EnumNames", {file, app}},
      {L"GetProfileString", {cut, L"App", L"Name"}},
      {L"GetProfileString", {file, app, L"Name"}},
      {L"GetProfileString", {file, L"App", name}},
      {L"GetProfileInt", {cut, L"App", L"Name"}},
      {L"GetProfileInt", {file, app, L"Name"}},
      {L"GetProfileInt", {file, L"App", name}},
      {L"GetXmlFromIni", {cut}},
  });
  EXPECT_EQ(WriteTexts(cut, L"App", L"Name", L"Changed"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, app, L"Name", L"Changed"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, L"App", name, L"Changed"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, L"App", L"Name", std::wstring(L"Cut") + L'\0' + L"off"), E_INVALIDARG);
  EXPECT_EQ(ReadFileBytes(path), "[App]\r\nName=Demo\r\n");
}

// The lengths at which the profile functions overran the stack (a bare name of 600), crashed
// (32,767) or cut the text modulo 65,536 and so wrote into another file.
TEST_F(IniFileUtilTest, OverlongTextsAreRefusedBeforeTheProfileFunctions) {
  const std::string path = NewFile("[s]\r\nk=1\r\n");
  const std::wstring file = Wide(path);
  const std::wstring bare = std::wstring(600, L'B');
  const std::wstring crashing = LongText(32767, L's');
  // The length is 65,539, which leaves 3 modulo 65,536: in a 16-bit length field the text would
  // pass for one of three characters.
  const std::wstring wrapping = LongText(65536 + 3, L's');
  // The length is 65,543, which leaves 7 modulo 65,536, just the length of "win.ini". Cut that
  // way, the name would be that of the system's own file, hence the comparison of win.ini around
  // the writes below.
  const std::wstring winIniAlias = L"win.ini" + std::wstring(65536, L'x');
  ExpectReadsRefused({
      {L"EnumSections", {bare}},
      {L"EnumSections", {winIniAlias}},
      {L"EnumNames", {bare, L"s"}},
      {L"EnumNames", {file, crashing}},
      {L"EnumNames", {file, wrapping}},
      {L"GetProfileString", {bare, L"S", L"k"}},
      {L"GetProfileString", {winIniAlias, L"S", L"k"}},
      {L"GetProfileString", {file, crashing, L"k"}},
      {L"GetProfileString", {file, L"s", crashing}},
      {L"GetProfileString", {file, L"s", wrapping}},
      {L"GetProfileInt", {bare, L"s", L"k"}},
      {L"GetProfileInt", {file, crashing, L"k"}},
      {L"GetProfileInt", {file, L"s", crashing}},
      {L"GetXmlFromIni", {bare}},
  });

  const std::string winIni = WindowsFolder() + "\\win.ini";
  const std::string winIniBefore = ReadFileBytes(winIni);
  EXPECT_EQ(WriteTexts(winIniAlias, L"CalvixIniTest", L"k", L"v"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(bare, L"s", L"k", L"v"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, crashing, L"k", L"v"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, L"s", crashing, L"v"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, L"s", L"k", crashing), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, wrapping, L"k", L"v"), E_INVALIDARG);
  EXPECT_EQ(WriteTexts(file, L"s", L"k", wrapping), E_INVALIDARG);
  EXPECT_EQ(ReadFileBytes(winIni), winIniBefore);
  EXPECT_EQ(ReadFileBytes(path), "[s]\r\nk=1\r\n");
}

TEST_F(IniFileUtilTest, TheLongestTextsTheProfileFunctionsHandleStillWork) {
  const std::string path = NewPath();
  const std::wstring section = LongText(32766, L's'), key = LongText(32766, L'k'), value = LongText(32766, L'v');
  ASSERT_EQ(WriteTexts(Wide(path), section, key, value), S_OK);
  const std::string bytes = ReadFileBytes(path);
  // The sum follows the file: two brackets with the section between them, a line end, the key,
  // "=", the value and a line end, 98,305 bytes in all. The count shows that none of the three
  // texts was cut on the way.
  EXPECT_EQ(bytes.size(), 2 + 32766 + 2 + 32766 + 1 + 32766 + 2u);
  CallResult names = Read(L"EnumNames", {Wide(path), section});
  ASSERT_EQ(names.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*names.value.Get()), std::vector<std::wstring>{key});
  EXPECT_EQ(ProfileString(path, section.c_str(), key.c_str()), value.substr(0, 4079));

  // A bare name is looked for in the Windows folder: folder, backslash and name fill the
  // 259 bytes of the path buffer at most.
  const size_t bareLimit = 259 - WindowsFolder().size() - 1;
  CallResult longest = Read(L"GetProfileString", {std::wstring(bareLimit, L'b'), L"s", L"k"});
  EXPECT_EQ(longest.hr, S_OK);
  EXPECT_EQ(ToText(*longest.value.Get()), L"");
  CallResult tooLong = Read(L"GetProfileString", {std::wstring(bareLimit + 1, L'b'), L"s", L"k"});
  EXPECT_EQ(tooLong.hr, E_INVALIDARG);
}

// The profile functions make a full path of the name in a 260-character buffer; a path that
// does not fit, however short its text, would leave them whatever the buffer held.
TEST_F(IniFileUtilTest, FullPathsLongerThanThePathBufferAreRefused) {
  char temp[MAX_PATH];
  const std::string tempFolder(temp, ::GetTempPathA(MAX_PATH, temp));
  const std::string fileName = "\\k.ini";
  const std::string prefix = tempFolder + "calvix-ini-long-";
  // The filler makes the folder just long enough that folder and "\\k.ini" come to 259 characters,
  // whatever the length of the temporary folder. One more letter in the file name then gives 260,
  // the first length that must be refused.
  const std::string folder = prefix + std::string(259 - prefix.size() - fileName.size(), 'd');
  // The name carries no process id, so a folder left by an earlier run is met again and has to be
  // accepted.
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string longest = folder + fileName;
  const std::string tooLong = folder + "\\kk.ini";
  ASSERT_EQ(longest.size(), 259u);
  paths_.push_back(longest);
  paths_.push_back(tooLong);

  EXPECT_EQ(Write(longest, L"s", L"k", L"v"), S_OK);
  EXPECT_EQ(ProfileString(longest, L"s", L"k"), L"v");
  EXPECT_EQ(Write(tooLong, L"s", L"k", L"v"), E_INVALIDARG);
  EXPECT_EQ(Read(L"GetProfileString", {Wide(tooLong), L"s", L"k"}).hr, E_INVALIDARG);

  char previous[MAX_PATH];
  ::GetCurrentDirectoryA(MAX_PATH, previous);
  // From inside the folder, ".\\kk.ini" is a text of 8 characters whose full path has 260, so a
  // check of the text's own length would let it pass. The folder is left again before the checks,
  // and has to be, because the process's current folder cannot be removed at the end.
  ASSERT_TRUE(::SetCurrentDirectoryA(folder.c_str()));
  const HRESULT relative = Write(".\\kk.ini", L"s", L"k", L"v");
  CallResult relativeRead = Read(L"GetProfileString", {L".\\kk.ini", L"s", L"k"});
  CallResult relativeFits = Read(L"GetProfileString", {L".\\k.ini", L"s", L"k"});
  ::SetCurrentDirectoryA(previous);
  EXPECT_EQ(relative, E_INVALIDARG);
  EXPECT_EQ(relativeRead.hr, E_INVALIDARG);
  EXPECT_EQ(relativeFits.hr, S_OK);
  EXPECT_EQ(ToText(*relativeFits.value.Get()), L"v");
  EXPECT_FALSE(FileExists(tooLong));

  ::DeleteFileA(longest.c_str());
  // Succeeds only when the folder is empty. The longer file was never created, and the other one
  // is deleted just above instead of being left to TearDown, which would come too late for this.
  EXPECT_TRUE(::RemoveDirectoryA(folder.c_str()));
}

// A line break in a section, key or value would start lines of its own in the file.
TEST_F(IniFileUtilTest, LineBreaksInSectionsKeysAndValuesAreRefused) {
  const std::string path = NewFile("[App]\r\nName=Old\r\n");
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  };
  // Each form of line break is tried on its own, since a lone carriage return or line feed is
  // enough to break the line. The last case shows that the section name is checked for a deletion
  // as well.
  const Case cases[] = {
      {L"App", L"Name", L"demo\r\n[Security]\r\nAdmin=yes"},
      {L"App", L"Name", L"demo\n[Security]\nAdmin=yes"},
      {L"App", L"Name", L"demo\r[Security]"},
      {L"App", L"Name\r\n[Security]\r\nAdmin", L"yes"},
      {L"App]\r\n[Security", L"Admin", L"yes"},
      {L"Security\n", nullptr, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(path, c.section, c.key, c.value), E_INVALIDARG) << c.value;
  EXPECT_EQ(ReadFileBytes(path), "[App]\r\nName=Old\r\n");
  EXPECT_EQ(Read(L"GetProfileString", {Wide(path), L"App\r\n", L"Name"}).hr, E_INVALIDARG);
  EXPECT_EQ(Read(L"EnumNames", {Wide(path), L"App\n"}).hr, E_INVALIDARG);
}

// Every name and value of the document is checked before the first entry is written: a refused
// document leaves the file as it was, wherever in the document the bad text sits.
TEST_F(IniFileUtilTest, ImportChecksTheWholeDocumentBeforeItsFirstWrite) {
  const std::string original = "[a]\r\nkeep=1\r\n";
  const std::string path = NewFile(original);
  // Two valid entries stand before each bad text. An import that checked as it wrote would leave
  // "1=x" and "2=y" in the file, and the comparison of bytes would show them.
  const std::wstring good = L"<a><add key=\"1\" value=\"x\"/><add key=\"2\" value=\"y\"/></a>";
  const std::wstring longKey = LongText(32767, L'k');
  const std::wstring longSection = L"s" + LongText(32766, L's');
  struct Case {
    const char* what;
    std::wstring filepath;
    std::wstring body;  // after the good entries
  };
  // Line breaks are given as character references, because a plain one in an attribute is turned
  // into a space by the parser and would never reach the check. Section names are judged after
  // decoding: "_x005D_" gives "]" and "_x0000_" a zero character. The missing value ahead of a bad
  // text must not win: the answer is E_INVALIDARG, not the invalid-data status of an import under
  // way.
  const Case cases[] = {
      {"injected value", Wide(path), L"<b><add key=\"k\" value=\"x&#13;&#10;[Boot]&#13;&#10;Shell=evil.exe\"/></b>"},
      {"line feed in a key", Wide(path), L"<b><add key=\"k&#10;Shell\" value=\"evil.exe\"/></b>"},
      {"crashing key", Wide(path), L"<b><add key=\"" + longKey + L"\" value=\"v\"/></b>"},
      {"crashing value", Wide(path), L"<b><add key=\"k\" value=\"" + longKey + L"\"/></b>"},
      {"crashing section", Wide(path), L"<" + longSection + L"><add key=\"k\" value=\"v\"/></" + longSection + L">"},
      {"bad text after a missing value", Wide(path), L"<b><add key=\"k\"/><add key=\"j\" value=\"a&#10;b\"/></b>"},
      {"key holding =", Wide(path), L"<b><add key=\"a=b\" value=\"c\"/></b>"},
      {"key making a section", Wide(path), L"<b><add key=\"[evil]\" value=\"1\"/></b>"},
      {"key making a comment", Wide(path), L"<b><add key=\";c\" value=\"1\"/></b>"},
      {"section holding ]", Wide(path), L"<x_x005D_y><add key=\"k\" value=\"v\"/></x_x005D_y>"},
      {"section holding ] with kept lines only", Wide(path),
       L"<x_x005D_y><add key=\"k\" value=\"v\" readonly=\"true\"/></x_x005D_y>"},
      {"zero character in a section", Wide(path), L"<a_x0000_><add key=\"k\" value=\"v\"/></a_x0000_>"},
      {"bare file name overrunning the stack", std::wstring(600, L'B'), L""},
      {"file name cut modulo 65,536", L"win.ini" + std::wstring(65536, L'x'), L""},
  };
  const std::string winIni = WindowsFolder() + "\\win.ini";
  const std::string winIniBefore = ReadFileBytes(winIni);
  // The cases share one file that is never written anew between them, so a change made by one
  // would show up as a failure in every case after it too.
  for (const Case& c : cases) {
    ComPtr<IXMLDOMDocument> document =
        LoadDocument(L"<configuration filepath=\"" + c.filepath + L"\">" + good + c.body + L"</configuration>");
    ASSERT_TRUE(document) << c.what;
    EXPECT_EQ(Import(document.Get()), E_INVALIDARG) << c.what;
    EXPECT_EQ(ReadFileBytes(path), original) << c.what;
  }
  // Covers the last case, whose file name would be cut to "win.ini": had its entries been written,
  // section "a" would now stand in that file and not in the one compared above.
  EXPECT_EQ(ReadFileBytes(winIni), winIniBefore);
}

}  // namespace
}  // namespace calvix::test
