// Not a test: how long a synchronous snapshot of 1,000 substituted printers with 5 jobs
// each takes, and how much memory it holds. Run it in the private prefix:
//   scripts/wine-run.sh build/win32/wineprefix build/win32/src/spooler/tests/SpoolerSnapshotBenchmark.exe
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "FakeSpooler.h"
#include "spooler/SpoolerQuery.h"

// Every C++ allocation of the process is counted, the snapshot's objects and texts included.
namespace {
// Sum of the sizes asked of operator new and not yet deleted. The headers are left out, and so is
// memory from other allocators, such as BSTRs.
long long g_liveBytes = 0;
// Space in front of each block for its size. It is 16 bytes, more than a size_t needs, so that the
// address handed out keeps malloc's alignment.
constexpr std::size_t kHeader = 16;

// A request for 100 bytes takes 116 from malloc, stores 100 at the start and returns the address
// 16 bytes in. A failed malloc leaves the count unchanged.
void* CountedAllocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  g_liveBytes += static_cast<long long>(size);
  return block + kHeader;
}

// Steps back over the header to find the size and the address malloc gave, so it accepts only
// pointers from CountedAllocate, or null.
void CountedFree(void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_liveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}
}  // namespace

// The replaced forms of new and delete must stay together: a block from another allocator has no
// header, and CountedFree would read a wrong size and free a wrong address.
void* operator new(std::size_t size) {
  if (void* p = CountedAllocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
// The sized forms ignore the size they are given, because the header already holds it.
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

using calvix::test::FakeJob;
using calvix::test::FakePrinter;
using calvix::test::FakeSpooler;

// Answers each event with S_OK and does nothing else, so event handling adds next to nothing to
// the measured time.
class SilentOwner final : public calvix::spooler::SnapshotOwner {
 public:
  HRESULT RaiseSpoolerEvent(const VARIANT&) override { return S_OK; }
};

std::string Numbered(const char* prefix, int number) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %d", prefix, number);
  return text;
}

FakeSpooler ThousandPrinters() {
  FakeSpooler spooler;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = Numbered("Printer", i);
    // The floor number cycles through 0 to 8, so many printers share the same text there.
    spooler.printers.push_back(
        {name, "LPT1:", "Generic PostScript", "winprint", Numbered("Floor", i % 9), WORD{0x0301}, 5});
    auto& queue = spooler.queues[name];
    for (DWORD j = 0; j < 5; ++j)
      queue.push_back(
          {name, "user", Numbered("Document", static_cast<int>(j)), "Printing", JOB_STATUS_PRINTING, j + 1});
  }
  // The last printer made, as the numbers run from 0 to 999.
  spooler.defaultName = "Printer 999";
  // The explicit length of 15 keeps the embedded nulls: two names of 6 characters, a null after
  // each, and one more to end the list. Built from the bare literal, the string would stop at
  // "ps.dll".
  spooler.drivers = {{"Generic PostScript",
                      "ps.dll",
                      {},
                      "Windows NT x86",
                      "ps.ppd",
                      "ps.dll",
                      {},
                      std::string("ps.dll\0ps.ppd\0\0", 15),
                      "RAW"}};
  spooler.monitors = {{"Local Port", "localspl.dll"}};
  spooler.ports = {{"LPT1:", "Local Port", "Local Port", PORT_TYPE_WRITE}};
  spooler.processors = {"winprint"};
  spooler.driverDirectory = "C:\\windows\\system32\\spool\\drivers\\w32x86";
  return spooler;
}

// The counters start zeroed, so a failed query gives 0.
SIZE_T WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // The inner block ends before CoUninitialize, so the COM pointers are released while COM is
    // still initialized.
    FakeSpooler spooler = ThousandPrinters();
    SilentOwner owner;
    const int runs = 5;
    for (int run = 0; run < runs; ++run) {
      const SIZE_T before = WorkingSet();
      // Taken anew in each run, so memory left from earlier runs is not charged to this one.
      const long long liveBefore = g_liveBytes;
      LARGE_INTEGER start, built, walked;
      calvix::spooler::SnapshotRequest request;
      request.owner = &owner;
      request.spooler = &spooler;
      ::QueryPerformanceCounter(&start);
      // Called directly on this thread, so the time between the two counter readings is the whole
      // query.
      calvix::spooler::SpoolerQueryThread(request);
      ::QueryPerformanceCounter(&built);
      // Read before the walk, so objects the walk creates are not counted as part of the snapshot.
      const long long held = g_liveBytes - liveBefore;
      const long long grown = static_cast<long long>(WorkingSet()) - static_cast<long long>(before);
      // A script's walk: every printer's name through Item.
      calvix::ComPtr<IOrvPrintersCollection> printers;
      request.result->get_Printers(printers.Put());
      LONG count = 0;
      printers->get_Count(&count);
      // Item counts from 1, so the last index is the count itself.
      for (LONG i = 1; i <= count; ++i) {
        VARIANT entry;
        printers->get_Item(i, &entry);
        calvix::ComPtr<IOrvPrinterRead> printer;
        // QueryInterface adds a reference of its own, which the ComPtr drops at the end of the
        // pass; VariantClear releases the one held by the entry.
        V_DISPATCH(&entry)->QueryInterface(__uuidof(IOrvPrinterRead), printer.PutVoid());
        BSTR name = nullptr;
        printer->get_PrinterName(&name);
        ::SysFreeString(name);
        ::VariantClear(&entry);
      }
      ::QueryPerformanceCounter(&walked);
      // Fetched after the last counter reading, so counting the jobs is in neither time.
      calvix::ComPtr<IOrvPJobsCollection> jobs;
      request.result->get_Jobs(jobs.Put());
      LONG jobCount = 0;
      jobs->get_Count(&jobCount);
      std::printf(
          "run %d: %ld printers, %ld jobs: snapshot %.1f ms, walk %.1f ms, %lld KiB held on the heap, "
          "working set %+lld KiB\n",
          run + 1, count, jobCount, Seconds(start, built) * 1000.0, Seconds(built, walked) * 1000.0, held / 1024,
          grown / 1024);
    }
  }
  ::CoUninitialize();
  return 0;
}
