// The file utility object on a 64-bit system. In a 32-bit process, creating it switches file-system
// redirection off for the creating thread, so its members see the native system folder where a
// 32-bit program would otherwise be sent to syswow64. A 64-bit process has nothing to switch and
// sees the native folders anyway: the object answers there as the 32-bit one does after its
// switch. The fixture puts one file name into both folders, a different file in each; every case
// runs on a thread of its own, since the switch belongs to the thread and is never turned back.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <shlobj.h>

#include "files/tests/TestTrees.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

constexpr const char* kFixtureName = "CalvixWow64Fixture.dll";
// A 64-bit process is never redirected: system32 is its own system folder.
constexpr bool kSixtyFourBitProcess = sizeof(void*) == 8;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string WindowsFolder() {
  char windows[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  return windows;
}
std::string NativeSystemFolder() { return WindowsFolder() + "\\system32"; }
std::string Wow64SystemFolder() {
  char folder[MAX_PATH] = {};
  ::GetSystemWow64DirectoryA(folder, MAX_PATH);
  return folder;
}

// Runs body on a new thread in an apartment of its own and waits for it.
void OnFreshThread(const std::function<void()>& body) {
  std::thread thread([&body] {
    ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    body();
    ::CoUninitialize();
  });
  thread.join();
}

// Runs body with redirection off on the calling thread, then turns it back on.
void Unredirected(const std::function<void()>& body) {
  if (kSixtyFourBitProcess) {
    body();
    return;
  }
  PVOID previous = nullptr;
  ASSERT_TRUE(::Wow64DisableWow64FsRedirection(&previous));
  body();
  ::Wow64RevertWow64FsRedirection(previous);
}

LONGLONG SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class FileUtilWow64Test : public ComTest {
 protected:
  // The native system folder gets the file with a version string table, syswow64 the one with
  // fixed numbers only, under one name.
  static void SetUpTestSuite() {
    native_ = NativeSystemFolder() + "\\" + kFixtureName;
    wow64_ = Wow64SystemFolder() + "\\" + kFixtureName;
    Unredirected([] { ::CopyFileA((ModuleFolder() + "VersionStrings.dll").c_str(), native_.c_str(), FALSE); });
    ::CopyFileA((ModuleFolder() + "VersionFixed.dll").c_str(), wow64_.c_str(), FALSE);
  }
  static void TearDownTestSuite() {
    Unredirected([] { ::DeleteFileA(native_.c_str()); });
    ::DeleteFileA(wow64_.c_str());
  }

  static CallResult CallText(IDispatch* util, const wchar_t* member, const std::string& text) {
    const Bstr argument(Wide(text));
    return Call(util, member, {Str(argument)});
  }
  static std::wstring TextOf(IDispatch* util, const wchar_t* member, const std::string& text) {
    CallResult result = CallText(util, member, text);
    EXPECT_EQ(result.hr, S_OK) << text;
    return ToText(*result.value.Get());
  }

  static std::string native_;
  static std::string wow64_;
};

std::string FileUtilWow64Test::native_;
std::string FileUtilWow64Test::wow64_;

TEST_F(FileUtilWow64Test, ThisIsA64BitSystemWithTheFixtureInBothFolders) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  ASSERT_EQ(wow64 != FALSE, !kSixtyFourBitProcess);  // a 32-bit process here runs under WOW64
  LONGLONG nativeSize = -1;
  Unredirected([&] { nativeSize = SizeOf(native_); });
  ASSERT_GT(nativeSize, 0);
  ASSERT_GT(SizeOf(wow64_), 0);
  ASSERT_NE(nativeSize, SizeOf(wow64_));
}

TEST_F(FileUtilWow64Test, SpecialFoldersGiveTheNativeAndThe32BitFolders) {
  OnFreshThread([] {
    ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvFileUtil");
    ASSERT_TRUE(util);
    char native[MAX_PATH] = {}, common[MAX_PATH] = {}, x86[MAX_PATH] = {}, commonX86[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableA("ProgramW6432", native, MAX_PATH), 0u);
    ASSERT_GT(::GetEnvironmentVariableA("CommonProgramW6432", common, MAX_PATH), 0u);
    ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, x86, CSIDL_PROGRAM_FILESX86, FALSE));
    ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, commonX86, CSIDL_PROGRAM_FILES_COMMONX86, FALSE));
    ASSERT_STRNE(native, x86);  // "Program Files" and "Program Files (x86)"

    EXPECT_EQ(TextOf(util.Get(), L"GetSpecialFolder", "PROGRAM_FILES"), Wide(native));
    EXPECT_EQ(TextOf(util.Get(), L"GetSpecialFolder", "PROGRAM_FILESX86"), Wide(x86));
    EXPECT_EQ(TextOf(util.Get(), L"GetSpecialFolder", "PROGRAM_FILES_COMMON"), Wide(common));
    EXPECT_EQ(TextOf(util.Get(), L"GetSpecialFolder", "PROGRAM_FILES_COMMONX86"), Wide(commonX86));
    EXPECT_EQ(TextOf(util.Get(), L"GetSpecialFolder", "SYSTEMX86"), Wide(Wow64SystemFolder()));
    EXPECT_NE(Wide(Wow64SystemFolder()), Wide(NativeSystemFolder()));
  });
}

TEST_F(FileUtilWow64Test, AfterCreationTheThreadSeesTheNativeSystemFolder) {
  LONGLONG nativeSize = -1;
  Unredirected([&] { nativeSize = SizeOf(native_); });
  const std::string redirected = NativeSystemFolder() + "\\" + kFixtureName;
  OnFreshThread([&] {
    // Before any object: a 32-bit process's thread is redirected to syswow64.
    ASSERT_EQ(SizeOf(redirected), kSixtyFourBitProcess ? nativeSize : SizeOf(wow64_));

    ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvFileUtil");
    ASSERT_TRUE(util);
    EXPECT_EQ(TextOf(util.Get(), L"GetFileSize", redirected), std::to_wstring(nativeSize));
    EXPECT_EQ(TextOf(util.Get(), L"GetFileVersion", redirected), L"1.2.3.4 (test build)");
    EXPECT_EQ(TextOf(util.Get(), L"GetFileVersion", wow64_), L"6,0,0,1");

    const Bstr root(Wide(NativeSystemFolder())), expression(L"^CalvixWow64Fixture\\.dll$");
    VARIANT noRecursion;
    V_VT(&noRecursion) = VT_BOOL;
    V_BOOL(&noRecursion) = VARIANT_FALSE;
    CallResult found = Call(util.Get(), L"FindFiles", {Str(root), Str(expression), noRecursion});
    ASSERT_EQ(found.hr, S_OK);
    EXPECT_EQ(ArrayTexts(*found.value.Get()), (std::vector<std::wstring>{Wide(redirected)}));

    // The switch stays off after the object is gone.
    util.Reset();
    EXPECT_EQ(SizeOf(redirected), nativeSize);
  });
}

// A tree under one name in both system folders, alike in its folder names and different in its
// files, with a folder that only the native side has.
class FileSearchWow64Test : public ComTest {
 protected:
  static constexpr int kFolders = 24;
  static std::string NativeRoot() { return NativeSystemFolder() + "\\CalvixSearchFixture"; }
  static std::string Wow64Root() { return Wow64SystemFolder() + "\\CalvixSearchFixture"; }

  static void SetUpTestSuite() {
    Unredirected([] { MakeTree(NativeRoot(), "native", true); });
    MakeTree(Wow64Root(), "wow64", false);
  }
  static void TearDownTestSuite() {
    Unredirected([] { RemoveTree(NativeRoot()); });
    RemoveTree(Wow64Root());
  }

  static void MakeTree(const std::string& root, const std::string& side, bool withOwnFolder) {
    ::CreateDirectoryA(root.c_str(), nullptr);
    std::vector<std::string> folders;
    for (int f = 0; f < kFolders; ++f) folders.push_back(root + "\\f" + std::to_string(f));
    if (withOwnFolder) folders.push_back(root + "\\" + side + "-only");
    for (const std::string& folder : folders) {
      ::CreateDirectoryA(folder.c_str(), nullptr);
      std::ofstream(folder + "\\" + side + ".txt") << side;
    }
  }
};

// The search lists folders on more threads than the caller's; every one of them must see the
// native folder, as the caller does once the object is made.
TEST_F(FileSearchWow64Test, ARecursiveSearchSeesTheNativeSystemFolderOnEveryListingThread) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: the search lists on one thread";
  std::vector<std::wstring> expected;
  for (int f = 0; f < kFolders; ++f)
    expected.push_back(Wide(NativeRoot() + "\\f" + std::to_string(f) + "\\native.txt"));
  expected.push_back(Wide(NativeRoot() + "\\native-only\\native.txt"));
  std::sort(expected.begin(), expected.end());
  OnFreshThread([&] {
    ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvFileUtil");
    ASSERT_TRUE(util);
    const Bstr root(Wide(NativeRoot())), everything(L"");
    VARIANT recurse;
    V_VT(&recurse) = VT_BOOL;
    V_BOOL(&recurse) = VARIANT_TRUE;
    for (int run = 0; run < 3; ++run) {
      CallResult found = Call(util.Get(), L"FindFiles", {Str(root), Str(everything), recurse});
      ASSERT_EQ(found.hr, S_OK) << "run " << run;
      EXPECT_EQ(ArrayTexts(*found.value.Get()), expected) << "run " << run;
    }
  });
}

}  // namespace
}  // namespace calvix::test
