// Benchmark, not a test: SearchSubKeysAndNames over a generated tree of 20,000 keys and
// 60,000 values, beside reg.exe query /s of the same tree (what a support script has) and a
// plain RegEnumKeyExA/RegEnumValueA walk in C++ (the floor set by the registry round trips).
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/RegUtilBench.exe [calls]
// ("costs" prints only the cost of each call; "calls" times only the plain walks with and without the two calls a walk
// could add per key)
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

// The search's own round trips, without Calvix code: every key opened from its parent, values
// listed by RegEnumValueA and subkeys by RegEnumKeyExW, as the search lists them; with or
// without the two calls a walk could add per key (RegQueryInfoKeyA for the name lengths,
// NtQueryKey for the key's system name, against link loops), to measure what each would cost;
// the search makes neither outside links. It does read each key's last-write time once after
// listing it (NtQueryKey's basic information), to tell a key another program changed meanwhile:
// its cost is in the call costs.
struct ExtraCalls {
  bool queryInfo;
  bool queryName;
};

using QueryKeyFunction = LONG(WINAPI*)(HANDLE key, int informationClass, void* information, ULONG length, ULONG* size);

void QueryKey(HKEY key, int informationClass) {
  static const auto query = reinterpret_cast<QueryKeyFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
  ULONG buffer[1024];
  ULONG size = 0;
  if (query) query(key, informationClass, buffer, sizeof buffer, &size);
}

void QueryKernelName(HKEY key) { QueryKey(key, 3); }  // KeyNameInformation
// KeyBasicInformation: what the search reads after listing each key, to tell whether it changed.
void QueryLastWrite(HKEY key) { QueryKey(key, 0); }

size_t WalkFromParents(HKEY start, ExtraCalls extra) {
  size_t entries = 0;
  std::vector<UniqueHkey> pending;
  {
    UniqueHkey key;
    if (::RegOpenKeyExW(start, nullptr, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return 0;
    pending.push_back(std::move(key));
  }
  char valueName[16384];
  wchar_t subkeyName[256];
  while (!pending.empty()) {
    UniqueHkey key = std::move(pending.back());
    pending.pop_back();
    if (extra.queryName) QueryKernelName(key.Get());
    if (extra.queryInfo) {
      DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValue = 0;
      ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                         &longestValue, nullptr, nullptr, nullptr);
    }
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof valueName;
      if (::RegEnumValueA(key.Get(), i, valueName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      ++entries;
    }
    for (DWORD i = 0;; ++i) {
      DWORD length = 256;
      if (::RegEnumKeyExW(key.Get(), i, subkeyName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      ++entries;
      UniqueHkey subkey;
      if (::RegOpenKeyExW(key.Get(), subkeyName, 0, KEY_READ, subkey.Put()) == ERROR_SUCCESS)
        pending.push_back(std::move(subkey));
    }
  }
  return entries;
}

// The cost of one call, robust to a busy machine: the fastest of many short batches.
template <class Call>
double MicrosecondsPerCall(Call call) {
  constexpr int kBatches = 40, kCallsPerBatch = 250;
  double best = 1e30;
  for (int batch = 0; batch < kBatches; ++batch)
    best = std::min(best, Seconds([&] {
                      for (int i = 0; i < kCallsPerBatch; ++i) call();
                    }));
  return best / kCallsPerBatch * 1e6;
}

// Per call: what the floor makes per key, and the two calls a walk could add.
void MeasureCallCosts(HKEY base) {
  UniqueHkey key;  // K0\L1: 3 values, 110 subkeys
  ::RegOpenKeyExW(base, L"K0\\L1", 0, KEY_READ, key.Put());
  char valueName[16384];
  wchar_t subkeyName[256];
  const double open = MicrosecondsPerCall([&] {
    UniqueHkey subkey;
    ::RegOpenKeyExW(key.Get(), L"M1", 0, KEY_READ, subkey.Put());
  });
  const double enumValue = MicrosecondsPerCall([&] {
    DWORD length = sizeof valueName;
    ::RegEnumValueA(key.Get(), 0, valueName, &length, nullptr, nullptr, nullptr, nullptr);
  });
  const double enumKey = MicrosecondsPerCall([&] {
    DWORD length = 256;
    ::RegEnumKeyExW(key.Get(), 0, subkeyName, &length, nullptr, nullptr, nullptr, nullptr);
  });
  const double info = MicrosecondsPerCall([&] {
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValue = 0;
    ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values, &longestValue,
                       nullptr, nullptr, nullptr);
  });
  const double stamp = MicrosecondsPerCall([&] { QueryLastWrite(key.Get()); });
  const double name = MicrosecondsPerCall([&] { QueryKernelName(key.Get()); });
  // Per key of the fixture (20,000 keys, 60,000 values): one open, 3 values and the end of the
  // list, and one subkey name (each key is listed once by its parent) plus the end of the list.
  const double floorPerKey = open + 4 * enumValue + 2 * enumKey;
  std::printf(
      "call costs (us): open %.1f, RegEnumValueA %.1f, RegEnumKeyExW %.1f, RegQueryInfoKeyA %.1f, "
      "NtQueryKey for the last-write time %.1f, NtQueryKey for the name %.1f; per key: floor's calls %.1f, both extra "
      "calls %.1f (%.0f%%)\n",
      open, enumValue, enumKey, info, stamp, name, floorPerKey, info + name, (info + name) / floorPerKey * 100);
}

std::function<void()> WalkingFromParents(HKEY start, ExtraCalls extra) {
  return [start, extra] { WalkFromParents(start, extra); };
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

int main(int argc, char** argv) {
  // "calls": only the walks that measure the extra round trips, three rounds.
  const bool callsOnly = argc >= 2 && std::string(argv[1]) == "calls";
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
        {"from parents, W names", WalkingFromParents(base.Get(), {false, false})},
        {"from parents + RegQueryInfoKeyA", WalkingFromParents(base.Get(), {true, false})},
        {"from parents + NtQueryKey", WalkingFromParents(base.Get(), {false, true})},
        {"from parents + both (the search)", WalkingFromParents(base.Get(), {true, true})},
    };
    MeasureCallCosts(base.Get());
    if (argc >= 2 && std::string(argv[1]) == "costs") return 0;  // the call costs alone
    // The walks with and without the extra calls take minutes on a busy machine: by request only.
    walks.erase(callsOnly ? walks.begin() + 1 : walks.begin() + 4, callsOnly ? walks.begin() + 4 : walks.end());
    RunRounds(walks, callsOnly ? 3 : kRuns);
    if (callsOnly) {
      std::printf(
          "round trips: floor %.3f s, from parents %.3f s, +RegQueryInfoKeyA %.3f s, +NtQueryKey %.3f s, "
          "+both %.3f s\n",
          walks[0].best, walks[1].best, walks[2].best, walks[3].best, walks[4].best);
      std::printf("cleaning up...\n");
      return 0;
    }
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
