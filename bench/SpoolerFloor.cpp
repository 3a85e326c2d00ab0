// Benchmark, not a test: the plain spooler calls a full snapshot needs (printers at level 2,
// each printer's jobs, drivers, monitors, ports, print processors, default printer, driver
// directory), each as a sizing call and one call with a buffer, from C++ with nothing built
// around them. Prints "floor SECONDS_PER_PASS printers=N jobs=N drivers=N monitors=N ports=N
// processors=N" (the best of three rounds of 50 passes, or of the passes given).
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/SpoolerFloor.exe
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

Counts Pass() {
  Counts counts;
  std::vector<BYTE> printers, jobs, other;
  counts.printers = Enumerated(printers, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, b, size, needed, returned);
  });
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(printers.data());
  for (DWORD i = 0; i < counts.printers; ++i) {
    HANDLE printer = nullptr;
    if (!::OpenPrinterA(info[i].pPrinterName, &printer, nullptr)) continue;
    counts.jobs += Enumerated(jobs, [&](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
      return ::EnumJobsA(printer, 0, info[i].cJobs, 2, b, size, needed, returned);
    });
    ::ClosePrinter(printer);
  }
  counts.drivers = Enumerated(other, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPrinterDriversA(nullptr, nullptr, 3, b, size, needed, returned);
  });
  counts.monitors = Enumerated(other, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumMonitorsA(nullptr, 2, b, size, needed, returned);
  });
  counts.ports = Enumerated(other, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPortsA(nullptr, 2, b, size, needed, returned);
  });
  counts.processors = Enumerated(other, [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
    return ::EnumPrintProcessorsA(nullptr, nullptr, 1, b, size, needed, returned);
  });
  char text[MAX_PATH];
  DWORD size = sizeof text;
  ::GetDefaultPrinterA(text, &size);
  ::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(text), sizeof text, &size);
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const int kPasses = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 50;
  Counts counts = Pass();  // loads the spooler libraries outside the timing
  const double seconds = calvix::bench::BestSeconds(3, [&] {
    for (int i = 0; i < kPasses; ++i) counts = Pass();
  });
  std::printf("floor %.6f printers=%lu jobs=%lu drivers=%lu monitors=%lu ports=%lu processors=%lu\n", seconds / kPasses,
              counts.printers, counts.jobs, counts.drivers, counts.monitors, counts.ports, counts.processors);
  return 0;
}
