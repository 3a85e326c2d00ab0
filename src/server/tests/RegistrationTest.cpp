// Self-registration against the prefix's real registry. Every test leaves the library
// registered from its build location again, whatever happens, so that other tests work.
#include "testkit/ComTestKit.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/Identifiers.h"
#include "server/tests/RegistrationEntries.h"
#include "platform/AutomationOwners.h"
#include "platform/Handles.h"

namespace calvix::test {
using namespace calvix::server;
namespace {

// Asks for the direct children of HKEY_CLASSES_ROOT by rising index until a call does not succeed,
// so an error ends the list just as running out of keys does. The prefix comparison is
// case-sensitive, although registry names are not. Sweeping the hive this way finds leftover
// ProgIDs that a fixed list of keys would miss.
std::vector<std::string> TopLevelKeysStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (DWORD index = 0;; ++index) {
    char name[512];
    // The call reads this as the buffer size and overwrites it with the length of the name, so it
    // must be set afresh on each pass.
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(HKEY_CLASSES_ROOT, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    const std::string key(name, nameLength);
    if (key.compare(0, prefix.size(), prefix) == 0) found.push_back(key);
  }
  return found;
}

// Resolves the ProgID through COM, as a client would, instead of reading the keys. Each char is
// widened on its own, which is right for ASCII names. Every failure becomes nullopt, so a test can
// compare the result directly with a CLSID or with nullopt.
std::optional<CLSID> ClassOfProgId(const char* progId) {
  CLSID clsid;
  const std::wstring wide(progId, progId + std::char_traits<char>::length(progId));
  if (FAILED(::CLSIDFromProgID(wide.c_str(), &clsid))) return std::nullopt;
  return clsid;
}

// ---- A copy of the library elsewhere ------------------------------------------------------

template <class Function>
Function Export(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the step through void* turns it into the
  // wanted type without a warning about mismatched function types.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

using ServerEntry = HRESULT(STDAPICALLTYPE*)();

// Widens char by char without a code page, so the text must be ASCII.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Read through the wide functions: a path that the ANSI code page cannot hold reads back whole.
std::optional<std::wstring> WideRegistryDefault(const std::string& path) {
  wchar_t data[1024] = {};
  // The size is counted in bytes, not characters: 1024 two-byte characters make 2048. A value too
  // long for the buffer, or of a type other than REG_SZ, fails the call and reads as nullopt.
  DWORD size = sizeof data;
  if (::RegGetValueW(HKEY_CLASSES_ROOT, Wide(path).c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(data);
}

// Runs the conversion with no output buffer, only to learn whether some character had to be
// replaced by the default one.
bool AnsiCodePageHolds(const std::wstring& text) {
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
  return !lossy;
}

// Stores the language of the first resource reported, through the WORD pointer carried in the last
// argument; returning FALSE ends the enumeration there.
BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  *reinterpret_cast<WORD*>(found) = language;
  return FALSE;
}

// Replaces the embedded type library (resource 1 of type TYPELIB) with bytes that are no
// library, as a damaged copy would hold. (Wine's UpdateResourceW reports success for a removal
// but keeps the resource, so it is overwritten instead.)
bool SpoilEmbeddedTypeLibrary(const std::wstring& path) {
  // A resource is identified by type, name and language together. Writing under another language
  // would add a second resource and leave the real library in place, so the existing language is
  // looked up first.
  WORD language = 0;
  {
    // Mapped as data, so none of the module's code runs. The inner scope releases the mapping
    // before the update starts, because the file cannot be rewritten while it is mapped.
    UniqueLibrary image(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!image.Get()) return false;
    ::EnumResourceLanguagesW(image.Get(), L"TYPELIB", MAKEINTRESOURCEW(1), TakeLanguage,
                             reinterpret_cast<LONG_PTR>(&language));
  }
  HANDLE update = ::BeginUpdateResourceW(path.c_str(), FALSE);
  if (!update) return false;
  // Ten characters followed by six zero bytes; all sixteen are written.
  char noLibrary[16] = "no library";
  const bool replaced =
      ::UpdateResourceW(update, L"TYPELIB", MAKEINTRESOURCEW(1), language, noLibrary, sizeof noLibrary);
  // The second argument means discard: after a failed replacement the pending update is dropped,
  // but the handle is still closed. The result is true only if both the replacement and the
  // writing of the file succeeded.
  return ::EndUpdateResourceW(update, !replaced) && replaced;
}

// Calvix.dll copied into a folder of its own, removed again when done.
class LibraryCopy {
 public:
  enum Contents { Whole, WithBrokenTypeLibrary };

  // Each failing step returns early and leaves module_ empty, so Loaded() is how a test learns
  // that the copy cannot be used. The result of creating the folder is not checked: a folder left
  // by an interrupted run is used again.
  LibraryCopy(const std::string& original, const std::wstring& folder, Contents contents = Whole)
      : folder_(folder), path_(folder + L"\\Calvix.dll") {
    ::CreateDirectoryW(folder_.c_str(), nullptr);
    // FALSE lets the copy overwrite a file that is already there.
    if (!::CopyFileW(Wide(original).c_str(), path_.c_str(), FALSE)) return;
    // The resource has to be replaced before the load below, since a loaded module's file cannot
    // be rewritten.
    if (contents == WithBrokenTypeLibrary && !SpoilEmbeddedTypeLibrary(path_)) return;
    module_.Reset(::LoadLibraryW(path_.c_str()));
  }
  // The module is unloaded first because Windows does not delete the file of a loaded library, and
  // the folder can be removed only once it is empty.
  ~LibraryCopy() {
    module_.Reset();
    ::DeleteFileW(path_.c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }
  // Two owners would each try to delete the same file and folder.
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  bool Loaded() const { return module_.Get() != nullptr; }
  const std::wstring& Path() const { return path_; }
  // Calls the export of this copy, so the module must be loaded: tests assert Loaded() before they
  // get here.
  HRESULT Register() const { return Export<ServerEntry>(module_.Get(), "DllRegisterServer")(); }
  HRESULT Unregister() const { return Export<ServerEntry>(module_.Get(), "DllUnregisterServer")(); }

 private:
  std::wstring folder_;
  std::wstring path_;
  UniqueLibrary module_;
};

// ---- Tests ---------------------------------------------------------------------------------

// These are about one build's registration: where the other build of a 64-bit system is
// registered beside it, that one is away during each test (RegistrationBothBuildsTest has both).
class RegistrationTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(library_.Loaded()) << "Calvix.dll is not registered";
    otherBuild_.emplace();
    ASSERT_EQ(library_.Register(), S_OK);
  }
  void TearDown() override {
    otherBuild_.reset();
    if (library_.Loaded()) {
      EXPECT_EQ(library_.Register(), S_OK) << "could not register the library again";
    }
    ComTest::TearDown();
  }

  CalvixLibrary library_;
  std::optional<OtherBuildAway> otherBuild_;
};

TEST_F(RegistrationTest, ClassKeysNameTheModuleAndTheirProgIds) {
  for (const ExpectedClass& entry : kExpectedClasses) {
    SCOPED_TRACE(entry.progId);
    const std::string key = ClassKey(entry);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key), entry.description);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key + "\\InprocServer32"), library_.Path());
    EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key + "\\ProgID"), entry.versionedProgId);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID"), entry.progId);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key + "\\Programmable"), std::nullopt);
    EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, key, "AppID"), GuidText(kAppId));
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key + "\\TypeLib"), GuidText(LIBID_CalvixLib));
  }
}

TEST_F(RegistrationTest, BothProgIdsResolveToTheClass) {
  for (const ExpectedClass& entry : kExpectedClasses) {
    SCOPED_TRACE(entry.progId);
    const std::string clsid = GuidText(entry.clsid);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, entry.versionedProgId), entry.description);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, std::string(entry.versionedProgId) + "\\CLSID"), clsid);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, entry.progId), entry.description);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, std::string(entry.progId) + "\\CLSID"), clsid);
    EXPECT_EQ(ClassOfProgId(entry.versionedProgId), entry.clsid);
    EXPECT_EQ(ClassOfProgId(entry.progId), entry.clsid);
  }
}

TEST_F(RegistrationTest, EveryCurVerNamesARegisteredProgIdOfTheSameClass) {
  for (const ExpectedClass& entry : kExpectedClasses) {
    SCOPED_TRACE(entry.progId);
    const std::optional<std::string> current =
        RegistryDefault(HKEY_CLASSES_ROOT, std::string(entry.progId) + "\\CurVer");
    ASSERT_EQ(current, entry.versionedProgId);
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, *current + "\\CLSID"), GuidText(entry.clsid));
  }
}

// Pins the spelling from both sides: the name without its final "n" must resolve, and the full
// spelling must be neither a key nor known to COM.
TEST_F(RegistrationTest, ProcessorsVersionedProgIdIsOneLetterShort) {
  EXPECT_EQ(ClassOfProgId("Vandrel.OrvPProcessorsCollectio.1"), CLSID_OrvPProcessorsCollection);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Vandrel.OrvPProcessorsCollection.1"));
  EXPECT_EQ(ClassOfProgId("Vandrel.OrvPProcessorsCollection.1"), std::nullopt);
}

TEST_F(RegistrationTest, AppIdKeysNameTheServer) {
  const std::string appId = GuidText(kAppId);
  EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, "AppID\\" + appId), "Calvix");
  EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, "AppID\\Calvix.DLL", "AppID"), appId);
  EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, "AppID\\Calvix.DLL"), std::nullopt);
}

TEST_F(RegistrationTest, OnlyTheGatedClassesImplementTheCategory) {
  for (const ExpectedClass& entry : kExpectedClasses) {
    SCOPED_TRACE(entry.progId);
    EXPECT_EQ(RegistryKeyExists(HKEY_CLASSES_ROOT, CategoryKey(entry)), ImplementsCategory(entry));
    if (!ImplementsCategory(entry)) {
      EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(entry) + "\\Implemented Categories"));
    }
  }
}

TEST_F(RegistrationTest, TypeLibraryIsRegisteredFromTheModule) {
  EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, TypeLibKey() + "\\1.0"), "Calvix 1.0 Type Library");
  EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, OwnLibraryFileKey()), library_.Path());
  const std::string& path = library_.Path();
  EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, TypeLibKey() + "\\1.0\\HELPDIR"),
            path.substr(0, path.find_last_of("\\/:") + 1));
  const std::vector<std::string> interfaces = InterfaceKeys();
  EXPECT_EQ(interfaces.size(), 23u);
  for (const std::string& key : interfaces) {
    EXPECT_EQ(RegistryDefault(HKEY_CLASSES_ROOT, key + "\\TypeLib"), GuidText(LIBID_CalvixLib)) << key;
  }
}

TEST_F(RegistrationTest, RegisteringAgainChangesNothing) {
  const std::vector<std::string> keys = LibraryKeys();
  const RegistrySnapshot once = Snapshot(keys);
  ASSERT_GT(once.size(), std::size(kExpectedClasses) * 10);
  ASSERT_EQ(library_.Register(), S_OK);
  EXPECT_EQ(Snapshot(keys), once);
}

TEST_F(RegistrationTest, UnregisteringLeavesOnlyTheSharedKeys) {
  // The list is taken while the library is still registered; the same keys are then looked up
  // after they should be gone.
  const std::vector<std::string> keys = LibraryKeys();
  ASSERT_EQ(library_.Unregister(), S_OK);

  EXPECT_EQ(Snapshot(keys), RegistrySnapshot{});
  EXPECT_EQ(TopLevelKeysStartingWith("Vandrel."), std::vector<std::string>{});
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" + GuidText(kCalvixCategory)));
  // These parents hold the entries of other servers as well, so unregistering must never take them
  // along.
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "AppID"));
  ComPtr<ITypeLib> library;
  EXPECT_HRESULT_FAILED(::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, library.Put()));
}

// The type library is gone by then, so the platform refuses to unregister it again and the
// status is a failure; what matters is that nothing comes back.
TEST_F(RegistrationTest, UnregisteringAgainLeavesNothingBehind) {
  const std::vector<std::string> keys = LibraryKeys();
  ASSERT_EQ(library_.Unregister(), S_OK);
  library_.Unregister();
  EXPECT_EQ(Snapshot(keys), RegistrySnapshot{});
  EXPECT_EQ(TopLevelKeysStartingWith("Vandrel."), std::vector<std::string>{});
}

// Complements the test that registers twice: here the entries are rebuilt from nothing and must
// equal those written over an existing registration.
TEST_F(RegistrationTest, RegisteringAfterUnregisteringRestoresTheSameEntries) {
  const std::vector<std::string> keys = LibraryKeys();
  const RegistrySnapshot registered = Snapshot(keys);
  ASSERT_EQ(library_.Unregister(), S_OK);
  ASSERT_EQ(library_.Register(), S_OK);
  EXPECT_EQ(Snapshot(keys), registered);
}

// Creates missing parent keys on the way and opens a key that already exists. A failed assertion
// in this helper marks the test as failed but returns only from the helper; the test goes on.
void CreateForeignKey(const std::string& path) {
  UniqueHkey key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr),
            ERROR_SUCCESS);
}

void SetForeignValue(const std::string& path, const char* name) {
  UniqueHkey key;
  // Opens without creating, so the key must already exist.
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_WRITE, key.Put()), ERROR_SUCCESS);
  const char data[] = "foreign";
  // The size covers the terminating zero, as REG_SZ data should: seven letters and the zero make 8
  // bytes.
  ASSERT_EQ(::RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data),
            ERROR_SUCCESS);
}

TEST_F(RegistrationTest, RegisteringReplacesClassKeysWholeAndKeepsOthersValues) {
  const ExpectedClass* regUtil = FindExpectedClass(CLSID_OrvRegUtil);
  ASSERT_NE(regUtil, nullptr);
  const ExpectedClass& entry = *regUtil;
  CreateForeignKey(ClassKey(entry) + "\\Foreign");
  CreateForeignKey(ClassKey(entry) + "\\Programmable\\Foreign");
  SetForeignValue(entry.progId, "Foreign");
  ASSERT_EQ(library_.Register(), S_OK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(entry) + "\\Foreign"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(entry) + "\\Programmable\\Foreign"));
  EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, entry.progId, "Foreign"), "foreign");
  ::RegDeleteKeyValueA(HKEY_CLASSES_ROOT, entry.progId, "Foreign");
}

// A key that someone else added to is left in place; values alone do not keep a key.
TEST_F(RegistrationTest, UnregisteringKeepsKeysOthersAddedTo) {
  const ExpectedClass* regUtil = FindExpectedClass(CLSID_OrvRegUtil);
  ASSERT_NE(regUtil, nullptr);
  const ExpectedClass& entry = *regUtil;
  CreateForeignKey(ClassKey(entry) + "\\Foreign");
  SetForeignValue(entry.progId, "Foreign");
  ASSERT_EQ(library_.Unregister(), S_OK);

  // Named values go; the default value stays with the key, as the registrar leaves it.
  const std::string key = ClassKey(entry);
  const RegistrySnapshot left = Snapshot({key});
  EXPECT_EQ(left, (RegistrySnapshot{{key + "\\", ""},
                                    {key + "|", std::to_string(REG_SZ) + ":" + std::string("OrvRegUtil Class", 17)},
                                    {key + "\\Foreign\\", ""}}));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, entry.progId));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, entry.versionedProgId));
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey(entry).c_str());
}

TEST_F(RegistrationTest, RegistrationRestoresTheThreadLocale) {
  const LCID saved = ::GetThreadLocale();
  // Primary language 0x19 and sublanguage 1 make 0x0419.
  const LCID russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT);
  ASSERT_TRUE(::SetThreadLocale(russian));
  // From here on the checks do not stop the test, so the line that restores the saved locale is
  // reached even after a failure.
  EXPECT_EQ(library_.Register(), S_OK);
  EXPECT_EQ(::GetThreadLocale(), russian);
  EXPECT_EQ(library_.Unregister(), S_OK);
  EXPECT_EQ(::GetThreadLocale(), russian);
  ::SetThreadLocale(saved);
}

// Objects answer from the library inside the module, not from the registered one: without
// a registration they are called by name all the same, and registering changes nothing.
TEST_F(RegistrationTest, DispatchAnswersFromTheModuleWhetherOrNotTheLibraryIsRegistered) {
  ASSERT_EQ(library_.Unregister(), S_OK);
  ComPtr<ITypeLib> missing;
  // Proves the starting point: the registry offers no library that the object could be answering
  // from.
  ASSERT_HRESULT_FAILED(::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, missing.Put()));

  ComPtr<IClassFactory> factory;
  // With the class keys gone, COM cannot find the server, so the factory is taken directly from
  // the loaded module.
  ASSERT_HRESULT_SUCCEEDED(library_.GetClassObject(CLSID_OrvLogicalDriveInfo, IID_IClassFactory, factory.PutVoid()));
  ComPtr<IDispatch> drive;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IDispatch, drive.PutVoid()));
  factory.Reset();

  EXPECT_EQ(IdOf(drive.Get(), L"MainDrivePath"), 4);
  ComPtr<ITypeInfo> info;
  ASSERT_HRESULT_SUCCEEDED(drive->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put()));
  TypeAttributes attributes;
  ASSERT_HRESULT_SUCCEEDED(attributes.Load(info.Get()));
  EXPECT_EQ(attributes->guid, IID_IOrvLogicalDriveInfo);
  EXPECT_HRESULT_SUCCEEDED(CallId(drive.Get(), 4).hr);

  ASSERT_EQ(library_.Register(), S_OK);
  // Asks the same object again, so a lookup that switched to the newly registered library and
  // numbered its members differently would show.
  EXPECT_EQ(IdOf(drive.Get(), L"MainDrivePath"), 4);
}

// Every place registration names the module: the class keys and the type library.
void ExpectRegisteredFrom(const std::wstring& path) {
  for (const ExpectedClass& entry : kExpectedClasses) {
    EXPECT_EQ(WideRegistryDefault(ClassKey(entry) + "\\InprocServer32"), path) << entry.progId;
  }
  EXPECT_EQ(WideRegistryDefault(OwnLibraryFileKey()), path);
}

void ExpectNoClassKeyLeft() {
  for (const ExpectedClass& entry : kExpectedClasses) {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(entry))) << entry.progId;
  }
}

// Written into a registrar script, a quote in the path must come out as one quote.
TEST_F(RegistrationTest, AModulePathWithASingleQuoteIsWrittenExactly) {
  LibraryCopy copy(library_.Path(), L"C:\\calvix 'quote'");
  ASSERT_TRUE(copy.Loaded());
  ASSERT_EQ(copy.Register(), S_OK);
  ExpectRegisteredFrom(copy.Path());
  EXPECT_EQ(copy.Unregister(), S_OK);
  ExpectNoClassKeyLeft();
}

// A folder a user may install to, whose name has no form in the ANSI code page: the keys
// name the file as the system does, and COM loads the server from there.
TEST_F(RegistrationTest, RegistersFromAFolderTheAnsiCodePageCannotName) {
  const std::wstring folder = L"C:\\calvix \u65E5\u672C";
  ASSERT_FALSE(AnsiCodePageHolds(folder)) << "the test needs a name without an ANSI form";
  LibraryCopy copy(library_.Path(), folder);
  ASSERT_TRUE(copy.Loaded());
  ASSERT_EQ(copy.Register(), S_OK);
  ExpectRegisteredFrom(copy.Path());

  ComPtr<IDispatch> drive;
  ASSERT_HRESULT_SUCCEEDED(
      ::CoCreateInstance(CLSID_OrvLogicalDriveInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, drive.PutVoid()));
  EXPECT_HRESULT_SUCCEEDED(Call(drive.Get(), L"MainDrivePath").hr);
  drive.Reset();
  ::CoFreeUnusedLibraries();

  EXPECT_EQ(copy.Unregister(), S_OK);
  ExpectNoClassKeyLeft();
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, TypeLibKey()));
}

// A copy whose type library is damaged cannot be registered: that is known before the first
// key is written, so the registration made from the build location stays whole.
TEST_F(RegistrationTest, ARegistrationThatCannotSucceedLeavesTheEarlierOneIntact) {
  const std::vector<std::string> keys = LibraryKeys();
  const RegistrySnapshot before = Snapshot(keys);
  LibraryCopy copy(library_.Path(), L"C:\\calvix damaged", LibraryCopy::WithBrokenTypeLibrary);
  // Only the resource was overwritten, so the module itself still loads and its registration code
  // can run.
  ASSERT_TRUE(copy.Loaded());
  ComPtr<ITypeLib> none;
  // Confirms that the damage took effect; REGKIND_NONE loads without registering, so the check
  // itself leaves the registry as it was.
  ASSERT_HRESULT_FAILED(::LoadTypeLibEx(copy.Path().c_str(), REGKIND_NONE, none.Put()));

  EXPECT_HRESULT_FAILED(copy.Register());
  EXPECT_EQ(Snapshot(keys), before);
  // The surviving entries must also still work: the class is created by name from the earlier
  // registration.
  EXPECT_TRUE(CreateByProgId(L"Vandrel.OrvLogicalDriveInfo"));
}

// ---- Per user ------------------------------------------------------------------------------

using InstallEntry = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

// What regsvr32 /n /i:COMMAND (with /u: install FALSE) calls.
HRESULT DllInstall(const CalvixLibrary& library, BOOL install, const wchar_t* commandLine) {
  const auto entry = Export<InstallEntry>(::GetModuleHandleA(library.Path().c_str()), "DllInstall");
  if (entry == nullptr) {
    ADD_FAILURE() << "Calvix.dll exports no DllInstall";
    return E_NOTIMPL;
  }
  return entry(install, commandLine);
}

HKEY OpenClasses(HKEY root, UniqueHkey& key) {
  ::RegOpenKeyExW(root, L"Software\\Classes", 0, KEY_READ, key.Put());
  return key.Get();
}

// Everything below HKEY_CURRENT_USER\Software\Classes (or HKEY_LOCAL_MACHINE's).
RegistrySnapshot WholeClasses(HKEY root) {
  RegistrySnapshot snapshot;
  UniqueHkey classes;
  if (!OpenClasses(root, classes)) return snapshot;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(classes.Get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    SnapshotKey(classes.Get(), std::string(name, nameLength), snapshot);
  }
  return snapshot;
}

RegistrySnapshot LibraryKeysBelow(HKEY root, const std::vector<std::string>& keys) {
  UniqueHkey classes;
  if (!OpenClasses(root, classes)) return {};
  return Snapshot(keys, classes.Get());
}

// The keys below a classes root that hold the library's keys beside other servers'.
const char* const kSharedKeys[] = {"AppID\\", "CLSID\\", "Interface\\", "TypeLib\\"};

// Windows shows a user the keys below HKEY_CURRENT_USER\Software\Classes as part of
// HKEY_CLASSES_ROOT; Wine's HKEY_CLASSES_ROOT does not merge them, so creating an object from a
// per-user registration cannot be shown here. What is shown: the user's keys are exactly the
// machine registration's (from which the other tests create every object), and none of them
// reaches the machine.
TEST_F(RegistrationTest, PerUserRegistrationWritesTheMachinesKeysForTheUserAlone) {
  const std::vector<std::string> keys = LibraryKeys();
  const RegistrySnapshot machine = Snapshot(keys);
  ASSERT_GT(machine.size(), std::size(kExpectedClasses) * 10);
  ASSERT_EQ(library_.Unregister(), S_OK);
  const RegistrySnapshot userBefore = WholeClasses(HKEY_CURRENT_USER);

  ASSERT_EQ(DllInstall(library_, TRUE, L"user"), S_OK);
  EXPECT_EQ(LibraryKeysBelow(HKEY_CURRENT_USER, keys), machine);
  RegistrySnapshot expected = userBefore;
  expected.insert(machine.begin(), machine.end());
  for (const char* shared : kSharedKeys) expected.emplace(shared, "");
  EXPECT_EQ(WholeClasses(HKEY_CURRENT_USER), expected);
  EXPECT_EQ(LibraryKeysBelow(HKEY_LOCAL_MACHINE, keys), RegistrySnapshot{});
  EXPECT_EQ(Snapshot(keys), RegistrySnapshot{});

  EXPECT_EQ(DllInstall(library_, FALSE, L"user"), S_OK);
}

// The command line is a switch, matched without regard to case; a key another program added
// below the user's shared keys stays.
TEST_F(RegistrationTest, PerUserUnregistrationRemovesExactlyThePerUserRegistration) {
  const std::vector<std::string> keys = LibraryKeys();
  const RegistrySnapshot machine = Snapshot(keys);
  UniqueHkey foreign;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\Foreign", 0, nullptr, 0, KEY_WRITE, nullptr,
                              foreign.Put(), nullptr),
            ERROR_SUCCESS);
  foreign.Reset();
  // As for a user who never registered anything else: shared keys without subkeys go first.
  for (const char* shared : kSharedKeys) {
    const std::string path = std::string("Software\\Classes\\") + shared;
    ::RegDeleteKeyA(HKEY_CURRENT_USER, path.substr(0, path.size() - 1).c_str());
  }
  ASSERT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Classes\\TypeLib"));
  const RegistrySnapshot userBefore = WholeClasses(HKEY_CURRENT_USER);
  const RegistrySnapshot machineBefore = WholeClasses(HKEY_LOCAL_MACHINE);

  ASSERT_EQ(DllInstall(library_, TRUE, L"User"), S_OK);
  ASSERT_NE(WholeClasses(HKEY_CURRENT_USER), userBefore);
  EXPECT_EQ(DllInstall(library_, FALSE, L"USER"), S_OK);
  EXPECT_EQ(WholeClasses(HKEY_CURRENT_USER), userBefore);
  EXPECT_EQ(WholeClasses(HKEY_LOCAL_MACHINE), machineBefore);
  EXPECT_EQ(Snapshot(keys), machine);
  ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\Foreign");

  // Once more, after everything of the user's went: nothing to remove is no failure.
  EXPECT_EQ(DllInstall(library_, FALSE, L"user"), S_OK);
}

std::string Ascii(const wchar_t* text) {
  std::string ascii;
  for (; *text; ++text) ascii += static_cast<char>(*text);
  return ascii;
}

TEST_F(RegistrationTest, DllInstallRefusesAnyOtherCommandLine) {
  const RegistrySnapshot userBefore = WholeClasses(HKEY_CURRENT_USER);
  const RegistrySnapshot machineBefore = WholeClasses(HKEY_LOCAL_MACHINE);
  for (const wchar_t* commandLine :
       {static_cast<const wchar_t*>(nullptr), L"", L"machine", L"users", L" user", L"user "}) {
    for (const BOOL install : {TRUE, FALSE}) {
      SCOPED_TRACE(testing::Message() << (commandLine ? Ascii(commandLine) : "(null)") << " install=" << install);
      EXPECT_EQ(DllInstall(library_, install, commandLine), E_INVALIDARG);
    }
  }
  EXPECT_EQ(WholeClasses(HKEY_CURRENT_USER), userBefore);
  EXPECT_EQ(WholeClasses(HKEY_LOCAL_MACHINE), machineBefore);
}

}  // namespace
}  // namespace calvix::test
