// Run-time library loads on a 64-bit system, where a 32-bit thread may have its file-system
// redirection switched off (a file-utility object does so for its thread): the load must run
// with redirection on, and leave the thread's setting as it found it. Wine's built-in libraries
// load even with redirection off, so the fault does not show as a failed load here: the tests
// watch the thread's redirection at the moment of the load instead, through the substituted
// load call (white box).
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemLibrary.h"
#include "platform/tests/SubstitutedLibraryCalls.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

// ---- Substituted calls: the order of the switches around the load ------------------------

std::vector<std::string> calls;
bool redirectionOn = false;

BOOL WINAPI FakeDisable(PVOID* previous) {
  calls.push_back("disable");
  *previous = reinterpret_cast<PVOID>(redirectionOn ? 1 : 2);
  redirectionOn = false;
  return TRUE;
}
BOOLEAN WINAPI FakeEnable(BOOLEAN enable) {
  calls.push_back(enable ? "enable" : "enable(false)");
  redirectionOn = enable;
  return TRUE;
}
BOOL WINAPI FakeRevert(PVOID previous) {
  calls.push_back("revert");
  redirectionOn = previous == reinterpret_cast<PVOID>(1);
  return TRUE;
}
HMODULE WINAPI FakeLoad(LPCSTR name, HANDLE, DWORD) {
  calls.push_back(std::string("load ") + name + (redirectionOn ? " redirected" : " unredirected"));
  ::SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

using Calls = std::vector<std::string>;

TEST(SystemLibraryTest, LoadsWithRedirectionOnAndPutsTheThreadsSettingBack) {
  SubstitutedLibraryCalls substitute({&FakeDisable, &FakeEnable, &FakeRevert, &FakeLoad, true});
  for (const bool before : {false, true}) {
    calls.clear();
    redirectionOn = before;
    EXPECT_EQ(LoadSystemLibrary("winspool.drv"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "the load's own error";
    EXPECT_EQ(calls, (Calls{"disable", "enable", "load winspool.drv redirected", "revert"}));
    EXPECT_EQ(redirectionOn, before);
  }
}

TEST(SystemLibraryTest, WithoutTheSwitchesTheLoadIsPlain) {
  SubstitutedLibraryCalls substitute({nullptr, nullptr, nullptr, &FakeLoad, true});
  calls.clear();
  redirectionOn = false;
  EXPECT_EQ(LoadSystemLibrary("crypt32.dll"), nullptr);
  EXPECT_EQ(calls, (Calls{"load crypt32.dll unredirected"}));
}

// ---- The real switches of a 32-bit process on a 64-bit system ---------------------------

// A file in syswow64 only: seen under system32 exactly while the thread is redirected.
class RedirectionProbe {
 public:
  RedirectionProbe() {
    char folder[MAX_PATH] = {}, windows[MAX_PATH] = {};
    ::GetSystemWow64DirectoryA(folder, MAX_PATH);
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    wow64_ = std::string(folder) + "\\CalvixRedirectionProbe.txt";
    viaSystem32_ = std::string(windows) + "\\system32\\CalvixRedirectionProbe.txt";
    std::ofstream(wow64_) << "probe";
  }
  ~RedirectionProbe() { ::DeleteFileA(wow64_.c_str()); }
  RedirectionProbe(const RedirectionProbe&) = delete;
  RedirectionProbe& operator=(const RedirectionProbe&) = delete;

  bool Created() const { return ::GetFileAttributesA(wow64_.c_str()) != INVALID_FILE_ATTRIBUTES; }
  bool ThreadRedirected() const { return ::GetFileAttributesA(viaSystem32_.c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::string wow64_, viaSystem32_;
};

const RedirectionProbe* probe = nullptr;
bool redirectedDuringLoad = false;

HMODULE WINAPI WatchedLoad(LPCSTR name, HANDLE reserved, DWORD flags) {
  redirectedDuringLoad = probe->ThreadRedirected();
  return ::LoadLibraryExA(name, reserved, flags);
}

TEST(SystemLibraryWow64Test, OnAThreadWithRedirectionOffTheRealLoadRunsRedirected) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64);
  const RedirectionProbe redirection;
  ASSERT_TRUE(redirection.Created());
  probe = &redirection;
  LibraryLoadCalls watched = SystemLibraryLoadCalls();
  ASSERT_TRUE(watched.disableRedirection && watched.enableRedirection && watched.revertRedirection);
  watched.loadLibrary = &WatchedLoad;
  SubstitutedLibraryCalls substitute(watched);

  std::thread([&] {
    ASSERT_TRUE(redirection.ThreadRedirected()) << "a new thread starts redirected";
    // What creating a file-utility object does to its thread.
    ASSERT_TRUE(::Wow64EnableWow64FsRedirection(FALSE));
    ASSERT_FALSE(redirection.ThreadRedirected());

    redirectedDuringLoad = false;
    const HMODULE spooler = LoadSystemLibrary("winspool.drv");
    ASSERT_NE(spooler, nullptr);
    EXPECT_TRUE(redirectedDuringLoad);
    EXPECT_FALSE(redirection.ThreadRedirected()) << "the thread's setting is put back";
    ::FreeLibrary(spooler);
  }).join();
  probe = nullptr;
}

}  // namespace
}  // namespace calvix::test
