#pragma once
// Wall-clock timing for the benchmark programs: the best of a few runs, in seconds.
#include <windows.h>

#include <algorithm>

namespace calvix::bench {

template <typename Work>
double Seconds(Work&& work) {
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  work();
  ::QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Work>
double BestSeconds(int runs, Work&& work) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) best = std::min(best, Seconds(work));
  return best;
}

}  // namespace calvix::bench
