#pragma once
// CALVIX_ASSERT states an invariant that the code around it relies on: a condition that no input
// can make false unless the code itself is wrong. The native builds (sanitizers, unit tests and
// fuzz targets) and Debug cross builds check it, so a fuzzer finds broken logic and not only
// undefined behaviour; the optimised DLL compiles it out, condition and all, so a check may cost
// what it needs to. A broken invariant writes where it broke to the error stream and aborts.
//
// Portable: no Windows headers, so that the logic rooms state their invariants too.
#include <cstdio>
#include <cstdlib>

namespace calvix {

[[noreturn]] inline void InvariantBroken(const char* condition, const char* file, int line,
                                         const char* function) noexcept {
  std::fprintf(stderr, "%s:%d: %s: invariant broken: %s\n", file, line, function, condition);
  std::fflush(stderr);
  std::abort();
}

// For a check too large for one condition: `if constexpr (kInvariantsChecked) CheckWhole(x);`.
#if defined(CALVIX_ASSERTIONS) && CALVIX_ASSERTIONS
inline constexpr bool kInvariantsChecked = true;
#else
inline constexpr bool kInvariantsChecked = false;
#endif

}  // namespace calvix

#if defined(CALVIX_ASSERTIONS) && CALVIX_ASSERTIONS
#define CALVIX_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::calvix::InvariantBroken(#condition, __FILE__, __LINE__, __func__))
#else
// Not evaluated, but still compiled: the names it uses stay used and stay correct.
#define CALVIX_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
