// The file utility object against the real file system of the prefix, on a tree each run builds
// under the temporary folder. Members are called by name, as a script does; the extended
// WriteTextFile through the dual interface, which the dispatcher's gate does not see.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/tests/AddressSpace.h"
#include "files/tests/TestTrees.h"
#include "pattern/HostileExpressions.h"
#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80070003);

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Letters(std::size_t count) {
  std::string text(count, 'a');
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// What the dispatcher copied from the member's error record into the exception information.
struct Reported {
  std::wstring source;
  std::wstring description;
  bool present() const { return !description.empty() || !source.empty(); }
};
Reported ReportedBy(const CallResult& result) {
  const EXCEPINFO& e = result.exception;
  return Reported{e.bstrSource ? e.bstrSource : L"", e.bstrDescription ? e.bstrDescription : L""};
}

// The tree every test reads:
//   a.txt  txt.doc  mytxtfile  readme.md  ReadMe.txt  notes.TXT  star.bin
//   match.txt\inner.txt      (a directory whose name matches)
//   sub\deep.txt  sub\README  sub\sub2\z.txt
//   empty (a directory with nothing in it)
class FileUtilTest : public ComTest {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    std::ostringstream root;
    root << temp << "calvix-files-" << ::GetCurrentProcessId();
    root_ = root.str();
    RemoveTree(root_);
    for (const char* directory : {"", "\\match.txt", "\\sub", "\\sub\\sub2", "\\empty", "\\facts"})
      ::CreateDirectoryA((root_ + directory).c_str(), nullptr);
    for (const char* file : {"a.txt", "txt.doc", "mytxtfile", "readme.md", "ReadMe.txt", "notes.TXT", "star.bin",
                             "match.txt\\inner.txt", "sub\\deep.txt", "sub\\README", "sub\\sub2\\z.txt"})
      WriteFileBytes(root_ + "\\" + file, file);
  }
  static void TearDownTestSuite() { RemoveTree(root_); }

  void SetUp() override {
    ComTest::SetUp();
    util_ = CreateByProgId(L"Vandrel.OrvFileUtil");
    ASSERT_TRUE(util_);
    ASSERT_HRESULT_SUCCEEDED(util_->QueryInterface(IID_IOrvFileUtil, direct_.PutVoid()));
  }
  void TearDown() override {
    direct_.Reset();
    util_.Reset();
    ComTest::TearDown();
  }

  // A file of the facts folder with the given bytes.
  static std::string FactFile(const std::string& name, const std::string& bytes) {
    const std::string path = root_ + "\\facts\\" + name;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFileBytes(path, bytes);
    return path;
  }

  CallResult CallText(const wchar_t* member, const std::wstring& text) {
    const Bstr argument(text);
    return Call(util_.Get(), member, {Str(argument)});
  }
  CallResult OnPath(const wchar_t* member, const std::string& path) { return CallText(member, Wide(path)); }
  std::wstring TextOf(const wchar_t* member, const std::string& path) {
    CallResult result = OnPath(member, path);
    EXPECT_EQ(result.hr, S_OK) << member << " " << path;
    EXPECT_EQ(result.value.Type(), VT_BSTR) << member << " " << path;
    return ToText(*result.value.Get());
  }

  CallResult Find(const std::string& root, const std::wstring& expression, bool recurse) {
    const Bstr rootText(Wide(root)), expressionText(expression);
    VARIANT recurseFlag;
    V_VT(&recurseFlag) = VT_BOOL;
    V_BOOL(&recurseFlag) = recurse ? VARIANT_TRUE : VARIANT_FALSE;
    return Call(util_.Get(), L"FindFiles", {Str(rootText), Str(expressionText), recurseFlag});
  }
  // Paths of a successful search with the root cut off.
  std::vector<std::wstring> Found(const std::wstring& expression, bool recurse) {
    CallResult result = Find(root_, expression, recurse);
    EXPECT_EQ(result.hr, S_OK) << expression;
    std::vector<std::wstring> names;
    for (const std::wstring& path : ArrayTexts(*result.value.Get())) {
      EXPECT_EQ(path.substr(0, root_.size() + 1), Wide(root_ + "\\")) << path;
      names.push_back(path.substr(root_.size() + 1));
    }
    return names;
  }

  HRESULT Write(const std::string& path, const std::wstring& content) {
    const Bstr file(Wide(path)), text(content);
    return direct_->WriteTextFile(file.Get(), text.Get());
  }

  static std::string root_;
  ComPtr<IDispatch> util_;
  ComPtr<IOrvFileUtil> direct_;
};

std::string FileUtilTest::root_;

using Names = std::vector<std::wstring>;

// ---- FindFiles ----------------------------------------------------------------------------

TEST_F(FileUtilTest, FindFilesMatchesNamesWithTheDialectAndItsSlashForm) {
  const struct {
    const wchar_t* expression;
    Names found;
  } cases[] = {
      {L"txt", {L"ReadMe.txt", L"a.txt", L"mytxtfile", L"txt.doc"}},  // anywhere in the name, case-sensitive
      {L"\\.txt$", {L"ReadMe.txt", L"a.txt"}},
      {L"*.txt", {}},  // a literal asterisk, not a wildcard
      {L"/README/i", {L"ReadMe.txt", L"readme.md"}},
      {L"/README/", {}},
      {L"/txt$/xiz", {L"ReadMe.txt", L"a.txt", L"notes.TXT"}},
      {L"/^[a-m]/", {L"a.txt", L"mytxtfile"}},
      {L"", {L"ReadMe.txt", L"a.txt", L"mytxtfile", L"notes.TXT", L"readme.md", L"star.bin", L"txt.doc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.expression, false), c.found) << c.expression;
}

TEST_F(FileUtilTest, FindFilesDescendsOnlyWhenAskedAndNeverReturnsDirectories) {
  EXPECT_EQ(Found(L"\\.txt$", true),
            (Names{L"ReadMe.txt", L"a.txt", L"match.txt\\inner.txt", L"sub\\deep.txt", L"sub\\sub2\\z.txt"}));
  EXPECT_EQ(Found(L"^README$", true), (Names{L"sub\\README"}));
  EXPECT_EQ(Found(L"^sub", true), Names{});
  // Only the automation value true recurses; a caller of the dual interface may pass 1.
  const Bstr root(Wide(root_)), expression(L"z");
  Variant result;
  ASSERT_EQ(direct_->FindFiles(root.Get(), expression.Get(), static_cast<VARIANT_BOOL>(1), result.Put()), S_OK);
  EXPECT_EQ(ArrayTexts(*result.Get()), Names{});
  ASSERT_EQ(direct_->FindFiles(root.Get(), expression.Get(), VARIANT_TRUE, result.Put()), S_OK);
  EXPECT_EQ(ArrayTexts(*result.Get()), (Names{Wide(root_ + "\\sub\\sub2\\z.txt")}));
}

TEST_F(FileUtilTest, FindFilesJoinsWithOneBackslashAndKeepsTheRootAsGiven) {
  CallResult result = Find(root_ + "\\sub\\", L"/e/i", false);
  ASSERT_EQ(result.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*result.value.Get()),
            (Names{Wide(root_ + "\\sub\\\\README"), Wide(root_ + "\\sub\\\\deep.txt")}));

  CallResult none = Find(root_ + "\\empty", L"", true);
  ASSERT_EQ(none.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*none.value.Get()), Names{});  // no match is an empty array, not a failure
}

// The search sets no record of its own: the dispatch gives the failure the system's text.
TEST_F(FileUtilTest, FindFilesFailsForAMissingRootWithTheSystemsText) {
  const std::wstring systemText = SystemMessageOf(kPathNotFound);
  ASSERT_FALSE(systemText.empty());
  for (const std::string& root : {root_ + "\\missing", root_ + "\\missing\\deeper"}) {
    CallResult result = Find(root, L"txt", true);
    EXPECT_EQ(result.hr, kPathNotFound) << root;
    EXPECT_EQ(result.value.Type(), VT_EMPTY) << root;
    EXPECT_EQ(ReportedBy(result).description, systemText) << root;
    EXPECT_EQ(ReportedBy(result).source, L"Vandrel.OrvFileUtil.1") << root;
  }
  CallResult fileAsRoot = Find(root_ + "\\a.txt", L"txt", false);
  EXPECT_TRUE(FAILED(fileAsRoot.hr));
  EXPECT_EQ(HRESULT_FACILITY(fileAsRoot.hr), FACILITY_WIN32);
}

TEST_F(FileUtilTest, FindFilesRefusesMalformedExpressionsWithARecord) {
  for (const wchar_t* malformed : {L"/", L"//", L"/abc", L"(a", L"[z-a]", L"(a*)*", L"/[]/i"}) {
    CallResult result = Find(root_ + "\\missing", malformed, true);  // refused before any directory is read
    EXPECT_EQ(result.hr, E_INVALIDARG) << malformed;
    EXPECT_EQ(result.value.Type(), VT_EMPTY) << malformed;
    const Reported record = ReportedBy(result);
    EXPECT_EQ(record.description, L"Invalid Regular Expression") << malformed;
    EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1") << malformed;
  }
}

// One folder holds a name that matches, one on which the eight-way split uses up the matcher's
// step budget, and one on which the stack flood passes the stack's cap. Either failure fails the
// whole call, whatever else matched: nothing partial comes back.
TEST_F(FileUtilTest, FindFilesFailsWholeWhenMatchingANameUsesUpTheBudgetOrTheMemory) {
  const std::string hostile = root_ + "\\hostile";
  ::CreateDirectoryA(hostile.c_str(), nullptr);
  for (const std::string& name : {std::string("aaX"), pattern::hostile::BudgetName(), pattern::hostile::FloodName()})
    WriteFileBytes(hostile + "\\" + name, "x");

  CallResult budget = Find(hostile, Wide(pattern::hostile::EightWaySplit()), false);
  EXPECT_EQ(budget.hr, static_cast<HRESULT>(0x8004000Cu));
  EXPECT_EQ(budget.value.Type(), VT_EMPTY);
  const Reported record = ReportedBy(budget);
  EXPECT_EQ(record.description, L"Regular Expression Too Complex");
  EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1");

  CallResult memory = Find(hostile, Wide(pattern::hostile::StackFlood()), false);
  EXPECT_EQ(memory.hr, E_OUTOFMEMORY);
  EXPECT_EQ(memory.value.Type(), VT_EMPTY);
  EXPECT_FALSE(ReportedBy(memory).present());

  EXPECT_EQ(Found(L"^aaX$", true), Names{L"hostile\\aaX"});  // the folder itself is searchable
  RemoveTree(hostile);
}

// The build makes WideTree next to this program: 100 folders of 100 files with names of about
// 100 bytes. With less and less address space left, a recursive search of it (its listing
// threads too) either finds every file or fails with E_OUTOFMEMORY: the process neither ends nor
// hangs.
TEST_F(FileUtilTest, FindFilesOutOfAddressSpaceFailsWithOutOfMemory) {
  // Reserving the address space is how this test runs the search out of memory: a 32-bit
  // process's 2 GiB are taken in moments, a 64-bit process's 128 TiB are far beyond the squeeze
  // (and such a process runs short of memory the system can back, not of addresses). The search's
  // handling of a failed allocation is the same code in both builds, shown by the 32-bit lanes.
  if (sizeof(void*) == 8) GTEST_SKIP() << "a 64-bit address space cannot be used up by reservation";
  const Bstr rootText(Wide(ModuleFolder() + "WideTree")), everything(L"");
  Variant unsqueezed;
  ASSERT_EQ(direct_->FindFiles(rootText.Get(), everything.Get(), VARIANT_TRUE, unsqueezed.Put()), S_OK);
  const std::size_t all = ArrayTexts(*unsqueezed.Get()).size();
  ASSERT_EQ(all, 10000u);

  // Finely around what the search needs here (between 6 and 8 MiB), where any of its threads
  // may be the one that runs out.
  const SIZE_T step = 1 << 19;
  const SIZE_T headrooms[] = {0,         step / 2,  2 * step,  8 * step,  9 * step,  10 * step, 11 * step, 12 * step,
                              13 * step, 14 * step, 15 * step, 16 * step, 17 * step, 18 * step, 20 * step, 128 * step};
  HRESULT outcomes[std::size(headrooms)] = {};
  std::size_t found[std::size(headrooms)] = {};
  for (std::size_t i = 0; i < std::size(headrooms); ++i) {
    Variant result;
    const AddressSpaceSqueeze squeeze(headrooms[i]);
    outcomes[i] = direct_->FindFiles(rootText.Get(), everything.Get(), VARIANT_TRUE, result.Put());
    LONG upper = -1;
    if (outcomes[i] == S_OK) ::SafeArrayGetUBound(V_ARRAY(result.Get()), 1, &upper);
    found[i] = static_cast<std::size_t>(upper + 1);
  }
  int outOfMemory = 0;
  for (std::size_t i = 0; i < std::size(headrooms); ++i) {
    // With nothing left at all, the system's own listing may be what runs out: the search then
    // fails as a listing that the system refused, with error 8 (not enough memory) or, where the
    // system could not make the path it lists from, error 3 (path not found).
    const bool listingRefused = headrooms[i] == 0 && (outcomes[i] == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) ||
                                                      outcomes[i] == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    const bool clean = (outcomes[i] == S_OK && found[i] == all) || outcomes[i] == E_OUTOFMEMORY || listingRefused;
    EXPECT_TRUE(clean) << headrooms[i] << " bytes left: 0x" << std::hex << outcomes[i] << std::dec << ", " << found[i];
    outOfMemory += outcomes[i] == E_OUTOFMEMORY || listingRefused;
  }
  EXPECT_GT(outOfMemory, 0);                            // the squeeze reached the search
  EXPECT_EQ(outcomes[std::size(headrooms) - 1], S_OK);  // and with room enough it succeeds
}

// The build makes LinkTree next to this program with Unix symbolic links, which the system shows
// as directory links:
//   top.txt  inner\inner.txt  inner\deeper\deeper.txt  other\other.txt
//   inner\back -> ..   inner\self -> .   inner\deeper\up2 -> ..\..   other\root -> the tree by its full path
//   inner\side -> ..\other   (not inside the walk: listed as any directory)
TEST_F(FileUtilTest, FindFilesEntersNoDirectoryLinkThatLeadsBackInside) {
  const std::string tree = ModuleFolder() + "LinkTree";
  ASSERT_NE(::GetFileAttributesA((tree + "\\inner\\back").c_str()), INVALID_FILE_ATTRIBUTES);
  CallResult result = Find(tree, L"\\.txt$", true);
  ASSERT_EQ(result.hr, S_OK);
  std::vector<std::wstring> found;
  for (const std::wstring& path : ArrayTexts(*result.value.Get())) found.push_back(path.substr(tree.size() + 1));
  EXPECT_EQ(found, (Names{L"inner\\deeper\\deeper.txt", L"inner\\inner.txt", L"inner\\side\\other.txt",
                          L"other\\other.txt", L"top.txt"}));

  // A root given with a backslash after it is still known as the directory the links lead to.
  CallResult slashed = Find(tree + "\\", L"\\.txt$", true);
  ASSERT_EQ(slashed.hr, S_OK);
  EXPECT_EQ(ArrayTexts(*slashed.value.Get()).size(), 5u);

  // The walk is inside the directories from its own root down: searched from inner\side, the
  // link other\root leads to no directory the walk is in, and the tree is listed once below it.
  const std::string side = tree + "\\inner\\side";
  CallResult fromSide = Find(side, L"txt", true);
  ASSERT_EQ(fromSide.hr, S_OK);
  found.clear();
  for (const std::wstring& path : ArrayTexts(*fromSide.value.Get())) found.push_back(path.substr(side.size() + 1));
  EXPECT_EQ(found, (Names{L"other.txt", L"root\\inner\\deeper\\deeper.txt", L"root\\inner\\inner.txt",
                          L"root\\other\\other.txt", L"root\\top.txt"}));
}

// ---- File facts ---------------------------------------------------------------------------

TEST_F(FileUtilTest, GetFileVersionPrefersTheStringTableOverTheFixedNumbers) {
  EXPECT_EQ(TextOf(L"GetFileVersion", ModuleFolder() + "VersionStrings.dll"), L"1.2.3.4 (test build)");
  EXPECT_EQ(TextOf(L"GetFileVersion", ModuleFolder() + "VersionFixed.dll"), L"6,0,0,1");
  for (const std::string& path : {root_ + "\\a.txt", root_ + "\\missing.dll"}) {
    CallResult none = OnPath(L"GetFileVersion", path);
    EXPECT_TRUE(FAILED(none.hr)) << path;
    EXPECT_EQ(HRESULT_FACILITY(none.hr), FACILITY_WIN32) << path;
  }
}

TEST_F(FileUtilTest, GetFileAttributesNamesTheBitsWithATrailingSpace) {
  const std::string hidden = FactFile("hidden.txt", "x");
  ASSERT_TRUE(::SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  // Wine keeps the archive bit on every file whatever is set.
  const bool archive = (::GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_ARCHIVE) != 0;
  EXPECT_EQ(TextOf(L"GetFileAttributes", hidden), archive ? L"archive,hidden,read only " : L"hidden,read only ");
  EXPECT_EQ(TextOf(L"GetFileAttributes", root_ + "\\empty"), L"directory ");
  EXPECT_EQ(OnPath(L"GetFileAttributes", root_ + "\\missing").hr, kFileNotFound);
}

TEST_F(FileUtilTest, FileExistIsFalseForWhatCannotBeReadOpened) {
  const std::string held = FactFile("held.txt", "x");
  UniqueHandle writer(::CreateFileA(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  const struct {
    std::string path;
    bool exists;
  } cases[] = {{root_ + "\\a.txt", true}, {root_ + "\\empty", true}, {root_ + "\\missing", false}, {held, false}};
  for (const auto& c : cases) {
    CallResult result = OnPath(L"FileExist", c.path);
    EXPECT_EQ(result.hr, S_OK) << c.path;
    ASSERT_EQ(result.value.Type(), VT_BOOL) << c.path;
    EXPECT_EQ(V_BOOL(result.value.Get()), c.exists ? VARIANT_TRUE : VARIANT_FALSE) << c.path;
  }
  writer.Reset();
  EXPECT_EQ(V_BOOL(OnPath(L"FileExist", held).value.Get()), VARIANT_TRUE);
}

TEST_F(FileUtilTest, GetFileDateGivesTheLocalDateOfTheLastWrite) {
  const std::string dated = FactFile("dated.txt", "x");
  SYSTEMTIME noon{2006, 12, 0, 6, 12, 0, 0, 0};
  FILETIME local, universal;
  ASSERT_TRUE(::SystemTimeToFileTime(&noon, &local));
  ASSERT_TRUE(::LocalFileTimeToFileTime(&local, &universal));
  {
    UniqueHandle file(::CreateFileA(dated.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, nullptr, &universal));
  }
  EXPECT_EQ(TextOf(L"GetFileDate", dated), L"2006-12-06");
  const std::wstring directoryDate = TextOf(L"GetFileDate", root_ + "\\sub");  // backup semantics open directories
  EXPECT_EQ(directoryDate.size(), 10u);
  EXPECT_EQ(directoryDate[4], L'-');
  EXPECT_EQ(OnPath(L"GetFileDate", root_ + "\\missing").hr, kFileNotFound);
}

TEST_F(FileUtilTest, GetFileSizeAndReadTextFile) {
  const std::string large = FactFile("large.txt", Letters(70000));
  const std::string empty = FactFile("empty.txt", "");
  using namespace std::string_literals;
  const std::string zero = FactFile("zero.txt", "ab\0cd"s);

  CallResult size = OnPath(L"GetFileSize", large);
  ASSERT_EQ(size.hr, S_OK);
  ASSERT_EQ(size.value.Type(), VT_I4);
  EXPECT_EQ(V_I4(size.value.Get()), 70000);
  EXPECT_EQ(V_I4(OnPath(L"GetFileSize", empty).value.Get()), 0);
  EXPECT_EQ(OnPath(L"GetFileSize", root_ + "\\missing").hr, kFileNotFound);

  EXPECT_EQ(TextOf(L"ReadTextFile", large), Wide(Letters(65535)));
  EXPECT_EQ(TextOf(L"ReadTextFile", empty), L"");
  EXPECT_EQ(TextOf(L"ReadTextFile", zero), L"ab");
  EXPECT_EQ(OnPath(L"ReadTextFile", root_ + "\\missing").hr, kFileNotFound);
}

TEST_F(FileUtilTest, WriteTextFileOverwritesFromTheStartWithoutTruncating) {
  const std::string path = FactFile("written.txt", "xyzuvw");
  EXPECT_EQ(Write(path, L"abc"), S_OK);
  EXPECT_EQ(ReadFileBytes(path), "abcuvw");
  EXPECT_EQ(Write(path, L""), S_OK);
  EXPECT_EQ(ReadFileBytes(path), "abcuvw");

  const std::string created = root_ + "\\facts\\created.txt";
  ::DeleteFileA(created.c_str());
  EXPECT_EQ(Write(created, L""), S_OK);
  EXPECT_EQ(::GetFileAttributesA(created.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(ReadFileBytes(created), "");
  // Written in the thread's code page, line ends untouched, no byte-order mark.
  EXPECT_EQ(Write(created, L"a\r\nb\n\x4E00"), S_OK);
  EXPECT_EQ(ReadFileBytes(created), "a\r\nb\n?");
  EXPECT_EQ(Write(root_ + "\\missing\\x.txt", L"abc"), kPathNotFound);
}

TEST_F(FileUtilTest, GetFileSignerSaysWhenAFileIsNotSigned) {
  for (const std::string& path : {root_ + "\\a.txt", ModuleFolder() + "VersionFixed.dll"})
    EXPECT_EQ(TextOf(L"GetFileSigner", path), L"File Not Signed") << path;
  EXPECT_EQ(OnPath(L"GetFileSigner", root_ + "\\missing.dll").hr, kFileNotFound);
}

// The test build signs a copy of the fixed-version file with a throw-away root of its own.
TEST_F(FileUtilTest, GetFileSignerNamesTheIssuerOfTheSignersCertificate) {
  const std::string signedFile = ModuleFolder() + "VersionSigned.dll";
  if (::GetFileAttributesA(signedFile.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no signing tools in this build";
  EXPECT_EQ(TextOf(L"GetFileSigner", signedFile), L"CN=Calvix Test Root, O=Vandrel Test, C=US");
  // A signature that no longer matches the file is the verification's failure, not "not signed".
  CallResult spoiled = OnPath(L"GetFileSigner", ModuleFolder() + "VersionTampered.dll");
  EXPECT_EQ(spoiled.hr, static_cast<HRESULT>(0x80096010));  // TRUST_E_BAD_DIGEST
}

TEST_F(FileUtilTest, EveryMemberRefusesANullResultLocation) {
  const Bstr path(Wide(root_ + "\\a.txt")), text(L"WINDOWS");
  IOrvFileUtil* util = direct_.Get();
  EXPECT_EQ(util->FindFiles(path.Get(), text.Get(), VARIANT_TRUE, nullptr), E_POINTER);
  EXPECT_EQ(util->GetFileDate(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->GetFileVersion(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->GetFileSize(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->GetFileAttributesA(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->GetFileSigner(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->FileExist(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->GetSpecialFolder(text.Get(), nullptr), E_POINTER);
  EXPECT_EQ(util->ReadTextFile(path.Get(), nullptr), E_POINTER);
}

// ---- Arguments the system would read otherwise -------------------------------------------

// A member's call on one argument text, and whether the member leaves an error record of its own.
struct MemberOnText {
  const wchar_t* member;
  bool reports;
};

class FileUtilArgumentTest : public FileUtilTest {
 protected:
  CallResult FindUnder(const std::wstring& root, const std::wstring& expression) {
    const Bstr rootText(root), expressionText(expression);
    VARIANT recurse;
    V_VT(&recurse) = VT_BOOL;
    V_BOOL(&recurse) = VARIANT_TRUE;
    return Call(util_.Get(), L"FindFiles", {Str(rootText), Str(expressionText), recurse});
  }

  // Every member that names something with its argument, refusing `path` (a file or folder) and
  // `name` (a special folder) with E_INVALIDARG before the system sees them.
  void ExpectEveryMemberRefuses(const std::wstring& path, const std::wstring& name, const std::string& what) {
    for (const MemberOnText& m : {MemberOnText{L"GetFileDate", false}, MemberOnText{L"GetFileVersion", false},
                                  MemberOnText{L"GetFileSize", false}, MemberOnText{L"GetFileAttributes", false},
                                  MemberOnText{L"GetFileSigner", false}, MemberOnText{L"FileExist", false},
                                  MemberOnText{L"ReadTextFile", false}}) {
      CallResult result = CallText(m.member, path);
      EXPECT_EQ(result.hr, E_INVALIDARG) << what << ": " << m.member;
      EXPECT_FALSE(ReportedBy(result).present()) << what << ": " << m.member;
    }
    CallResult folder = CallText(L"GetSpecialFolder", name);
    EXPECT_EQ(folder.hr, E_INVALIDARG) << what << ": GetSpecialFolder";
    EXPECT_EQ(ReportedBy(folder).description, L"Special Folder Id not Recognized") << what;

    CallResult search = FindUnder(path, L"");
    EXPECT_EQ(search.hr, E_INVALIDARG) << what << ": FindFiles";
    EXPECT_EQ(search.value.Type(), VT_EMPTY) << what << ": FindFiles";
    EXPECT_EQ(ReportedBy(search).source, L"Vandrel.OrvFileUtil.1") << what << ": FindFiles";
    EXPECT_FALSE(ReportedBy(search).description.empty()) << what << ": FindFiles";

    const Bstr file(path), text(L"written");
    ::SetErrorInfo(0, nullptr);
    EXPECT_EQ(direct_->WriteTextFile(file.Get(), text.Get()), E_INVALIDARG) << what << ": WriteTextFile";
    const ErrorRecord record = TakeErrorRecord();
    EXPECT_TRUE(record.present) << what << ": WriteTextFile";
    EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1") << what << ": WriteTextFile";
  }
};

TEST_F(FileUtilArgumentTest, ANameHoldingAZeroCharacterIsRefusedNotCutAtTheZero) {
  using namespace std::string_literals;
  const std::string target = root_ + "\\facts\\target.ini";
  ::DeleteFileA(target.c_str());
  // Cut at the zero, each would name a file that is there (or, for WriteTextFile, one it creates).
  // A copy of a file with a version, since a write cut at the zero would spoil the file.
  const std::string versioned = root_ + "\\facts\\versioned.dll";
  ASSERT_TRUE(::CopyFileA((ModuleFolder() + "VersionStrings.dll").c_str(), versioned.c_str(), FALSE));
  ExpectEveryMemberRefuses(Wide(versioned) + L"\0x"s, L"WINDOWS\0x"s, "zero in a file");
  ExpectEveryMemberRefuses(Wide(target) + L"\0.txt"s, L"TEMP\0"s, "zero before an extension");
  EXPECT_EQ(::GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << "WriteTextFile wrote the cut name";

  // Cut at the zero, the root would list itself as its own subdirectory without end.
  CallResult search = FindUnder(Wide(root_) + L"\0x"s, L"");
  EXPECT_EQ(search.hr, E_INVALIDARG);

  // The expression "txt" would match; the whole text is no expression the engine can take.
  for (const std::wstring& expression : {L"txt\0("s, L"/txt\0/i"s, L"\0"s}) {
    CallResult result = FindUnder(Wide(root_), expression);
    EXPECT_EQ(result.hr, E_INVALIDARG);
    EXPECT_EQ(ReportedBy(result).description, L"Invalid Regular Expression");
  }

  // A text file's content is no name: its zero characters are written as they are.
  const std::string written = FactFile("zeros.txt", "");
  EXPECT_EQ(Write(written, L"a\0b"s), S_OK);
  EXPECT_EQ(ReadFileBytes(written), "a\0b"s);
}

TEST_F(FileUtilArgumentTest, TextsOfAnyLengthAreRefusedBeyondWhatTheSystemHolds) {
  // 32,767 characters crashed the version query; from 65,536 on the system counts the length
  // modulo 65,536, so a.txt followed by 65,536 characters named a.txt.
  ExpectEveryMemberRefuses(std::wstring(32767, L'B'), std::wstring(32767, L'B'), "32,767 characters");
  ExpectEveryMemberRefuses(Wide(root_ + "\\a.txt") + std::wstring(65536, L'x'), L"WINDOWS" + std::wstring(65536, L'x'),
                           "a.txt and 65,536 more");
  ExpectEveryMemberRefuses(std::wstring(100000, L'B'), std::wstring(100000, L'B'), "100,000 characters");

  const std::wstring longExpression(32767, L'a');
  CallResult search = FindUnder(Wide(root_), longExpression);
  EXPECT_EQ(search.hr, E_INVALIDARG);
  EXPECT_EQ(ReportedBy(search).description, L"Invalid Regular Expression");
  // The longest expression the search takes is compiled and matched as usual.
  EXPECT_EQ(FindUnder(Wide(root_), std::wstring(32766, L'a')).hr, S_OK);
}

TEST_F(FileUtilArgumentTest, PathsUpToEachLimitReachTheSystem) {
  const std::string folder = root_ + "\\facts\\";
  const auto missing = [&](std::size_t length) { return folder + std::string(length - folder.size(), 'm'); };
  // The version functions take a path of at most 259 bytes; the others much longer ones, which
  // the system may then refuse itself.
  const struct {
    const wchar_t* member;
    std::size_t length;
    bool refused;
  } cases[] = {
      {L"GetFileVersion", 259, false}, {L"GetFileVersion", 260, true}, {L"GetFileSize", 260, false},
      {L"GetFileDate", 2000, false},   {L"FileExist", 2000, false},    {L"ReadTextFile", 32766, false},
  };
  for (const auto& c : cases) {
    CallResult result = OnPath(c.member, missing(c.length));
    if (c.refused) {
      EXPECT_EQ(result.hr, E_INVALIDARG) << c.member << " " << c.length;
    } else if (std::wstring(c.member) == L"FileExist") {
      EXPECT_EQ(result.hr, S_OK) << c.length;
    } else {
      EXPECT_TRUE(FAILED(result.hr)) << c.member << " " << c.length;
      EXPECT_NE(result.hr, E_INVALIDARG) << c.member << " " << c.length;
    }
  }
}

// ---- Special folders ----------------------------------------------------------------------

TEST_F(FileUtilTest, GetSpecialFolderReadsNamesInAnyCase) {
  char windows[MAX_PATH] = {}, system[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  ::GetSystemDirectoryA(system, MAX_PATH);
  for (const wchar_t* name : {L"windows", L"Windows", L"WINDOWS"})
    EXPECT_EQ(ToText(*CallText(L"GetSpecialFolder", name).value.Get()), Wide(windows)) << name;
  EXPECT_EQ(ToText(*CallText(L"GetSpecialFolder", L"system").value.Get()), Wide(system));

  const std::wstring temp = ToText(*CallText(L"GetSpecialFolder", L"TEMP").value.Get());
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), L'\\');
  EXPECT_NE(Wide(windows).back(), L'\\');

  const std::wstring desktop = ToText(*CallText(L"GetSpecialFolder", L"Desktop").value.Get());
  EXPECT_FALSE(desktop.empty());
  EXPECT_EQ(desktop, ToText(*CallText(L"GetSpecialFolder", L"DESKTOPDIRECTORY").value.Get()));

  // A 32-bit system has no 32-bit system folder of its own: empty, and no failure. On a 64-bit
  // system, where a 64-bit process always runs and a 32-bit one under WOW64, it is the folder of
  // 32-bit programs for both (com64.FileUtilWow64Test says more).
  char x86Folder[MAX_PATH] = {};
  BOOL wow64 = FALSE;
  const bool sixtyFourBitSystem = sizeof(void*) == 8 || (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64);
  if (sixtyFourBitSystem) {
    ASSERT_GT(::GetSystemWow64DirectoryA(x86Folder, MAX_PATH), 0u);
  }
  CallResult x86 = CallText(L"GetSpecialFolder", L"SYSTEMX86");
  EXPECT_EQ(x86.hr, S_OK);
  EXPECT_EQ(ToText(*x86.value.Get()), Wide(x86Folder));
}

TEST_F(FileUtilTest, GetSpecialFolderRefusesUnknownNamesWithInvalidArgument) {
  for (const wchar_t* name : {L"FOO", L"", L"WINDOWS ", L"TEMP\\"}) {
    CallResult result = CallText(L"GetSpecialFolder", name);
    EXPECT_EQ(result.hr, E_INVALIDARG) << name;
    const Reported record = ReportedBy(result);
    EXPECT_EQ(record.description, L"Special Folder Id not Recognized") << name;
    EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1") << name;
  }
}

TEST_F(FileUtilTest, GetSpecialFolderAnswersEveryNameOfTheTable) {
  // clang-format off
  const wchar_t* names[] = {
      L"ADMINTOOLS", L"ALTSTARTUP", L"APPDATA", L"BITBUCKET", L"COMMON_ADMINTOOLS", L"COMMON_ALTSTARTUP",
      L"COMMON_APPDATA", L"COMMON_DESKTOPDIRECTORY", L"COMMON_DOCUMENTS", L"COMMON_FAVORITES", L"COMMON_PROGRAMS",
      L"COMMON_STARTMENU", L"COMMON_STARTUP", L"COMMON_TEMPLATES", L"CONTROLS", L"COOKIES", L"DESKTOP",
      L"DESKTOPDIRECTORY", L"DRIVES", L"FAVORITES", L"FONTS", L"HISTORY", L"INTERNET", L"INTERNET_CACHE",
      L"LOCAL_APPDATA", L"MYMUSIC", L"MYPICTURES", L"NETHOOD", L"NETWORK", L"PERSONAL", L"PRINTERS", L"PRINTHOOD",
      L"PROFILE", L"PROGRAM_FILES", L"PROGRAM_FILESX86", L"PROGRAM_FILES_COMMON", L"PROGRAM_FILES_COMMONX86",
      L"PROGRAMS", L"RECENT", L"SENDTO", L"STARTMENU", L"STARTUP", L"SYSTEM", L"SYSTEMX86", L"TEMPLATES",
      L"WINDOWS", L"TEMP"};
  // clang-format on
  ASSERT_EQ(std::size(names), 47u);
  for (const wchar_t* name : names) {
    CallResult result = CallText(L"GetSpecialFolder", name);
    const Reported record = ReportedBy(result);
    // A folder either resolves, or fails with the shell's reason in a record.
    if (SUCCEEDED(result.hr)) {
      EXPECT_EQ(result.hr, S_OK) << name;
      EXPECT_EQ(result.value.Type(), VT_BSTR) << name;
    } else {
      EXPECT_NE(result.hr, E_INVALIDARG) << name;
      EXPECT_FALSE(record.description.empty()) << name;
      EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1") << name;
    }
  }
  // Virtual folders have no path; the shell fails them without an error number, and the call
  // still fails.
  for (const wchar_t* name : {L"INTERNET", L"BITBUCKET", L"DRIVES", L"NETWORK"})
    EXPECT_TRUE(FAILED(CallText(L"GetSpecialFolder", name).hr)) << name;
  // Real folders resolve.
  for (const wchar_t* name : {L"APPDATA", L"FONTS", L"PROGRAM_FILES", L"PERSONAL", L"PROFILE"})
    EXPECT_EQ(CallText(L"GetSpecialFolder", name).hr, S_OK) << name;
}

}  // namespace
}  // namespace calvix::test
