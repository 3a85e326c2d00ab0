// Run-time loads of system libraries come from the system folder only: never from the
// program's folder, where a file of the same name may have been dropped.
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/SystemLibrary.h"
#include "platform/tests/SubstitutedLibraryCalls.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

// A stand-in library copied beside this program under a name the system folder lacks.
class PlantedBesideProgram {
 public:
  explicit PlantedBesideProgram(const wchar_t* name) : path_(FolderOf(ModulePath(nullptr)) + name) {
    copied_ = ::CopyFileW((FolderOf(ModulePath(nullptr)) + L"PlantedLibrary.dll").c_str(), path_.c_str(), FALSE);
  }
  ~PlantedBesideProgram() {
    ::DeleteFileW(path_.c_str());
    ::DeleteFileW(Marker().c_str());
  }
  PlantedBesideProgram(const PlantedBesideProgram&) = delete;
  PlantedBesideProgram& operator=(const PlantedBesideProgram&) = delete;

  bool Copied() const { return copied_ != FALSE; }
  bool WasLoaded() const { return ::GetFileAttributesW(Marker().c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::wstring Marker() const { return path_ + L".loaded"; }
  std::wstring path_;
  BOOL copied_ = FALSE;
};

TEST(SystemLibraryTest, AFileBesideTheProgramIsNotLoaded) {
  const PlantedBesideProgram planted(L"CalvixPlantedProbe.dll");
  ASSERT_TRUE(planted.Copied()) << "PlantedLibrary.dll is built beside this test";
  EXPECT_EQ(LoadSystemLibrary("CalvixPlantedProbe.dll"), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(planted.WasLoaded()) << "the copy beside the program was loaded";
}

TEST(SystemLibraryTest, TheSystemsCopyIsLoaded) {
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  UniqueLibrary spooler(LoadSystemLibrary("winspool.drv"));
  ASSERT_TRUE(spooler);
  EXPECT_EQ(_wcsicmp(FolderOf(ModulePath(spooler.Get())).c_str(), (std::wstring(system) + L"\\").c_str()), 0)
      << "loaded from " << ModulePath(spooler.Get());
}

// ---- Where the loader cannot be told to search the system folder alone -----------------

std::vector<std::string> loads;

HMODULE WINAPI RecordingLoad(LPCSTR name, HANDLE, DWORD flags) {
  loads.push_back(std::string(name) + " flags " + std::to_string(flags));
  ::SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

TEST(SystemLibraryTest, TheLoaderIsToldWhereToLook) {
  char system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  const struct {
    bool searchesSystemFolder;
    std::string load;
  } cases[] = {
      {true, "crypt32.dll flags " + std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32)},
      {false, std::string(system) + "\\crypt32.dll flags 0"},  // the full path instead
  };
  for (const auto& c : cases) {
    LibraryLoadCalls calls;
    calls.loadLibrary = &RecordingLoad;
    calls.searchesSystemFolder = c.searchesSystemFolder;
    SubstitutedLibraryCalls substitute(calls);
    loads.clear();
    EXPECT_EQ(LoadSystemLibrary("crypt32.dll"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(loads, std::vector<std::string>{c.load});
  }
}

TEST(SystemLibraryTest, TheSystemTakesTheSearchFlagsHere) {
  EXPECT_TRUE(SystemLibraryLoadCalls().searchesSystemFolder) << "Wine 8 exports AddDllDirectory";
}

}  // namespace
}  // namespace calvix::test
