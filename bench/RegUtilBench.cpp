// Benchmark, not a test: SearchSubKeysAndNames over a generated tree of 20,000 keys and
// 60,000 values, beside reg.exe query /s of the same tree (what a support script has) and a
// plain RegEnumKeyExA/RegEnumValueA walk in C++ (the floor set by the registry round trips).
//   scripts/wine-run.sh build/win32/wineprefix build/win32/src/registry/tests/RegUtilBench.exe
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Handles.h"
#include "registry/tests/RegTestSupport.h"
#include "testkit/ComTestKit.h"

namespace {

using namespace calvix;
using namespace calvix::test;

constexpr int kRuns = 5;

using calvix::bench::Seconds;

// The contenders run in turn within each round, so that a busy machine slows all of them alike;
// the best round of each is reported.
struct Contender {
  const char* name;
  std::function<void()> work;
  double best = 1e30;
};

void RunRounds(std::vector<Contender>& contenders, int rounds) {
  for (int round = 1; round <= rounds; ++round)
    for (Contender& c : contenders) {
      const double s = Seconds(c.work);
      std::printf("  round %d  %-34s %8.3f s\n", round, c.name, s);
      c.best = std::min(c.best, s);
    }
}

// 20 keys, each with 9, each of those with 110: 20,000 keys below the base, 3 values each.
void Generate(const ScratchKey& base) {
  for (int a = 0; a < 20; ++a)
    for (int b = 0; b <= 9; ++b)
      for (int c = 0; c <= (b == 0 ? 0 : 110); ++c) {
        std::wstring path = L"K" + std::to_wstring(a);
        if (b > 0) path += L"\\L" + std::to_wstring(b);
        if (c > 0) path += L"\\M" + std::to_wstring(c);
        for (int v = 0; v < 3; ++v) base.SetNumber(path, L"Value" + std::to_wstring(v), static_cast<DWORD>(v));
      }
}

// The floor: every name listed once, nothing else done.
size_t PlainWalk(const std::string& keyPath) {
  size_t entries = 0;
  std::vector<std::string> pending{keyPath};
  char name[256];
  while (!pending.empty()) {
    const std::string path = std::move(pending.back());
    pending.pop_back();
    UniqueHkey key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) continue;
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      if (::RegEnumValueA(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      ++entries;
    }
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      if (::RegEnumKeyExA(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      ++entries;
      pending.push_back(path + '\\' + std::string(name, length));
    }
  }
  return entries;
}

size_t Search(IDispatch* util, const std::wstring& path, const wchar_t* expression) {
  Bstr regPath(path), regExpr(expression);
  CallResult result = Call(util, L"SearchSubKeysAndNames", {Str(regPath), Str(regExpr)});
  if (FAILED(result.hr)) {
    std::printf("  search failed: 0x%08lX\n", static_cast<unsigned long>(result.hr));
    return 0;
  }
  return Elements(*result.value.Get()).size();
}

DWORD RegQuery(const std::wstring& key, const std::wstring& outputFile) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle output(::CreateFileW(outputFile.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.Get();
  startup.hStdError = output.Get();
  startup.hStdInput = nullptr;
  std::wstring command = L"reg.exe query \"" + key + L"\" /s";
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return ::GetLastError();
  UniqueHandle processHandle(process.hProcess), thread(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  return code;
}

}  // namespace

int main() {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    ScratchKey base(L"Bench");
    std::printf("generating 20,000 keys and 60,000 values...\n");
    std::printf("  generated in %.3f s\n", Seconds([&] { Generate(base); }));
    ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvRegUtil");
    if (!util) {
      std::printf("Vandrel.OrvRegUtil is not registered\n");
      return 1;
    }
    const std::string relative(base.Relative().begin(), base.Relative().end());
    size_t floorEntries = 0, everything = 0, some = 0;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring output = std::wstring(temp) + L"calvix-reg-query.txt";
    DWORD regExit = 0;
    std::vector<Contender> walks = {
        {"plain RegEnum walk (floor)", [&] { floorEntries = PlainWalk(relative); }},
        {"SearchSubKeysAndNames \"\"", [&] { everything = Search(util.Get(), base.Path(L"\\"), L""); }},
        {"SearchSubKeysAndNames \"^M9\\d$\"", [&] { some = Search(util.Get(), base.Path(L"\\"), L"^M9\\d$"); }},
        {"reg.exe query /s to a file", [&] { regExit = RegQuery(base.Path(), output); }},
    };
    RunRounds(walks, kRuns);
    const double floor = walks[0].best, all = walks[1].best, pattern = walks[2].best, reg = walks[3].best;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    ::GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &attributes);
    ::DeleteFileW(output.c_str());

    std::printf("\nentries: floor %zu, search(all) %zu, search(pattern) %zu; reg.exe exit %lu, %lu bytes\n",
                floorEntries, everything, some, static_cast<unsigned long>(regExit),
                static_cast<unsigned long>(attributes.nFileSizeLow));
    std::printf("best of %d: floor %.3f s, search(all) %.3f s, search(pattern) %.3f s, reg.exe %.3f s\n", kRuns, floor,
                all, pattern, reg);
    std::printf(
        "ratios: search(all)/floor %.2f, search(pattern)/floor %.2f, reg.exe/floor %.2f, "
        "search(all)/reg.exe %.2f\n",
        all / floor, pattern / floor, reg / floor, all / reg);
    std::printf("cleaning up...\n");
  }
  ::CoUninitialize();
  return 0;
}
