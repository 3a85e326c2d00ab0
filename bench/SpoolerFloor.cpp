// Benchmark, not a test: the plain spooler calls a full snapshot needs (printers at level 2,
// each printer's jobs, drivers, monitors, ports, print processors, default printer, driver
// directory), each as a sizing call and one call with a buffer, from C++ with nothing built
// around them. Prints "floor SECONDS_PER_PASS printers=N jobs=N drivers=N monitors=N ports=N
// processors=N" (the best of three rounds of 50 passes, or of the passes given).
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/SpoolerFloor.exe [PASSES]
// With "lean [PASSES]": the same calls but each enumeration as one call with a buffer of the
// size it needs, learnt beforehand, as a snapshot makes them at best; with "fresh BYTES" that
// pass alone, first in its process, the printers' buffer BYTES.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchClock.h"

namespace {

struct Counts {
  DWORD printers = 0, jobs = 0, drivers = 0, monitors = 0, ports = 0, processors = 0;
};

// One enumeration: a sizing call, then one call with a buffer of the size reported.
template <typename Enumerate>
DWORD Enumerated(std::vector<BYTE>& buffer, Enumerate&& enumerate) {
  DWORD needed = 0, returned = 0;
  enumerate(nullptr, 0, &needed, &returned);
  if (needed == 0) return 0;
  buffer.resize(needed);
  return enumerate(buffer.data(), needed, &needed, &returned) ? returned : 0;
}

// The buffer sizes each enumeration needs, as learnt by a pass of the lean floor.
struct Sizes {
  DWORD printers = 0, jobs = 0, drivers = 0, monitors = 0, ports = 0, processors = 0;
};

// One call with a buffer of the given size; the records returned, or 0.
template <typename Enumerate>
DWORD Lean(std::vector<BYTE>& buffer, DWORD& size, Enumerate&& enumerate) {
  DWORD needed = 0, returned = 0;
  buffer.resize(std::max<DWORD>(size, 1));
  const BOOL ok = enumerate(buffer.data(), size, &needed, &returned);
  size = std::max(size, needed);  // what a later pass brings, should this one have been short
  return ok ? returned : 0;
}

// Every enumeration of a snapshot, each made by one(buffer, size, enumerate), then the two
// queries. With queues, every printer's queue is opened for its jobs.
template <typename One>
Counts EveryKind(Sizes& sizes, bool queues, One&& one) {
  Counts counts;
  std::vector<BYTE> printers, jobs, other;
  counts.printers = one(printers, sizes.printers, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, b, size, needed, returned);
  });
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(printers.data());
  for (DWORD i = 0; queues && i < counts.printers; ++i) {
    HANDLE printer = nullptr;
    if (!::OpenPrinterA(info[i].pPrinterName, &printer, nullptr)) continue;
    counts.jobs += one(jobs, sizes.jobs, [&](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
      return ::EnumJobsA(printer, 0, info[i].cJobs, 2, b, size, needed, returned);
    });
    ::ClosePrinter(printer);
  }
  counts.drivers = one(other, sizes.drivers, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPrinterDriversA(nullptr, nullptr, 3, b, size, needed, returned);
  });
  counts.monitors = one(other, sizes.monitors, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumMonitorsA(nullptr, 2, b, size, needed, returned);
  });
  counts.ports = one(other, sizes.ports, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPortsA(nullptr, 2, b, size, needed, returned);
  });
  counts.processors = one(other, sizes.processors, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPrintProcessorsA(nullptr, nullptr, 1, b, size, needed, returned);
  });
  char text[MAX_PATH];
  DWORD size = sizeof text;
  ::GetDefaultPrinterA(text, &size);
  ::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(text), sizeof text, &size);
  return counts;
}

// Each enumeration as a sizing call and a call; the sizes are not kept.
constexpr auto kSized = [](std::vector<BYTE>& buffer, DWORD&, auto&& enumerate) {
  return Enumerated(buffer, enumerate);
};
// Each enumeration as the one call it needs when its size is already known.
constexpr auto kLean = [](std::vector<BYTE>& buffer, DWORD& size, auto&& enumerate) {
  return Lean(buffer, size, enumerate);
};

Counts Pass() {
  Sizes unused;
  return EveryKind(unused, true, kSized);
}

// "sized SECONDS" (one pass of sizing calls and calls, the sizes unknown) and "lean
// SECONDS_PER_PASS printers=N" (the best of the passes given, each enumeration one call). No
// queue is opened: the bench printers hold no jobs.
int LeanFloor(int passes) {
  Sizes sizes;
  EveryKind(sizes, false, kLean);  // learns the sizes (and loads the libraries) outside the timing
  const double sizedSeconds = calvix::bench::Seconds([&] { EveryKind(sizes, false, kSized); });
  Counts counts;
  const double seconds = calvix::bench::BestSeconds(passes, [&] { counts = EveryKind(sizes, false, kLean); });
  std::printf("sized %.6f\nlean %.6f printers=%lu needed=%lu\n", sizedSeconds, seconds, counts.printers,
              sizes.printers);
  return 0;
}

// "fresh SECONDS printers=N": the lean pass as this process's first spooler work, as a fresh
// process's first snapshot meets the spooler; the printers' size given (a lean run's needed=),
// every other enumeration's buffer large enough for its records.
int FreshLeanFloor(DWORD printerBytes) {
  constexpr DWORD kSmallKind = 1u << 20;
  Sizes sizes{printerBytes, kSmallKind, kSmallKind, kSmallKind, kSmallKind, kSmallKind};
  Counts counts;
  const double seconds = calvix::bench::Seconds([&] { counts = EveryKind(sizes, false, kLean); });
  std::printf("fresh %.6f printers=%lu\n", seconds, counts.printers);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "lean") return LeanFloor(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3);
  if (argc >= 3 && std::string(argv[1]) == "fresh") return FreshLeanFloor(std::strtoul(argv[2], nullptr, 10));
  const int kPasses = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 50;
  Counts counts = Pass();  // loads the spooler libraries outside the timing
  const double seconds = calvix::bench::BestSeconds(3, [&] {
    for (int i = 0; i < kPasses; ++i) counts = Pass();
  });
  std::printf("floor %.6f printers=%lu jobs=%lu drivers=%lu monitors=%lu ports=%lu processors=%lu\n", seconds / kPasses,
              counts.printers, counts.jobs, counts.drivers, counts.monitors, counts.ports, counts.processors);
  return 0;
}
