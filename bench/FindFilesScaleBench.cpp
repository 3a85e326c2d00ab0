// FindFiles' result at scale: a search of COUNT matching paths of 236 bytes each, walked over a
// tree the program makes up as it is listed (no disk), handed over as the member hands it over,
// in one process per run. Prints the outcome, the time, the process's peak memory and what the
// result itself holds, so that runs at growing counts find the ceiling.
//
//   FindFilesScaleBench COUNT [PATH_BYTES]
//   -> "scale COUNT PATH_BYTES STATUS SECONDS LISTED PEAK_WS_MIB PEAK_PRIVATE_MIB RESULT_MIB"
//      STATUS is the member's status, LISTED how many matches the walk had met when it ended,
//      PEAK_WS_MIB and PEAK_PRIVATE_MIB the process's peak working set and private memory less
//      what it held before the search, RESULT_MIB the bytes of the array and its strings.
#include <windows.h>
#include <oleauto.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/FileSearchResult.h"
#include "files/ListingPrefetch.h"
#include "platform/NoThrow.h"

namespace {

constexpr std::size_t kFilesPerDirectory = 1000;
const std::string kRoot = "C:\\calvix-scale";

// root\dNNNNNNN holds kFilesPerDirectory files named fNNNN padded with x to the path length.
class MadeUpTree final : public calvix::files::DirectoryLister {
 public:
  MadeUpTree(std::size_t count, std::size_t pathBytes) : count_(count), pathBytes_(pathBytes) {}

  std::uint32_t List(const std::string& directory,
                     const std::function<void(const calvix::files::DirectoryEntry&)>& onEntry) override {
    onEntry({".", true, false});
    onEntry({"..", true, false});
    if (directory == kRoot) {
      const std::size_t directories = (count_ + kFilesPerDirectory - 1) / kFilesPerDirectory;
      for (std::size_t d = 0; d < directories; ++d) {
        const std::string name = DirectoryName(d);
        onEntry({name, true, false});
      }
      return 0;
    }
    const std::size_t d = std::strtoul(directory.c_str() + kRoot.size() + 2, nullptr, 10);
    const std::size_t first = d * kFilesPerDirectory;
    const std::size_t nameBytes = pathBytes_ - directory.size() - 1;
    for (std::size_t f = first; f < count_ && f < first + kFilesPerDirectory; ++f) {
      std::string name(nameBytes, 'x');
      char number[16];
      const int digits = std::snprintf(number, sizeof number, "f%zu", f - first);
      name.replace(0, static_cast<std::size_t>(digits), number);
      listed_.fetch_add(1, std::memory_order_relaxed);
      onEntry({name, false, false});
    }
    return 0;
  }
  std::optional<calvix::files::DirectoryIdentity> Identify(const std::string&) override { return std::nullopt; }
  std::size_t Listed() const { return listed_; }

 private:
  static std::string DirectoryName(std::size_t d) {
    char name[16];
    std::snprintf(name, sizeof name, "d%07zu", d);
    return name;
  }
  const std::size_t count_;
  const std::size_t pathBytes_;
  std::atomic<std::size_t> listed_{0};
};

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters;
}

// The array's elements and its strings' own bytes (their length, count and terminating zero).
std::size_t ResultBytes(const VARIANT& result) {
  if (V_VT(&result) != (VT_ARRAY | VT_VARIANT)) return 0;
  SAFEARRAY* array = V_ARRAY(&result);
  const std::size_t count = array->rgsabound[0].cElements;
  std::size_t bytes = count * sizeof(VARIANT);
  const VARIANT* slots = static_cast<const VARIANT*>(array->pvData);
  for (std::size_t i = 0; i < count; ++i)
    bytes += sizeof(DWORD) + ::SysStringByteLen(V_BSTR(&slots[i])) + sizeof(WCHAR);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: FindFilesScaleBench COUNT [PATH_BYTES]\n");
    return 2;
  }
  const std::size_t count = std::strtoul(argv[1], nullptr, 10);
  const std::size_t pathBytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 236;
  MadeUpTree tree(count, pathBytes);
  const PROCESS_MEMORY_COUNTERS before = Memory();
  VARIANT result;
  ::VariantInit(&result);
  const auto start = std::chrono::steady_clock::now();
  const HRESULT hr = calvix::NoThrow([&]() -> HRESULT {
    calvix::files::AutomationStringMemory memory;
    calvix::files::SearchOutcome outcome = calvix::files::SearchFilesOnThreads(
        tree, kRoot, [](std::string_view) { return true; }, true, calvix::files::ListingThreadsForThisMachine(),
        memory);
    if (outcome.error != 0) return HRESULT_FROM_WIN32(outcome.error);
    return calvix::files::HandOverPaths(outcome.paths, &result);
  });
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const PROCESS_MEMORY_COUNTERS after = Memory();
  std::printf("scale %zu %zu 0x%08lx %.2f %zu %.0f %.0f %.0f\n", count, pathBytes, static_cast<unsigned long>(hr),
              seconds.count(), tree.Listed(), MiB(after.PeakWorkingSetSize - before.WorkingSetSize),
              MiB(after.PeakPagefileUsage - before.PagefileUsage), MiB(ResultBytes(result)));
  ::VariantClear(&result);
  return 0;
}
