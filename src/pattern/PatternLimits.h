#pragma once
// The bounds of one Matches call of the pattern engine (FindFiles, SearchSubKeysAndNames).
#include <cstddef>
#include <cstdint>

namespace calvix::pattern {

// Matches with the backtracking matcher (expressions with back-references, and the few the
// thread matcher cannot run): the instructions it may execute for one name, counting every
// byte a repetition scans, before it gives up with MatchBudgetExhausted. The same order as
// PCRE2's default match limit; a few tenths of a second of work.
inline constexpr std::uint64_t kMatchStepBudget = 10'000'000;

// The thread matcher follows, for each name, every repetition whose pass may consume nothing and
// whether its current pass began at the current offset: 2^depth states per instruction at most.
// An expression with such repetitions nested deeper than this goes to the backtracking matcher.
inline constexpr int kThreadMaxEmptyLoopDepth = 4;

// An expression the thread matcher can run is first tried by backtracking, which is faster on
// ordinary names, for at most (name length + 1) x instructions steps, the thread matcher's own
// bound, and never more than this; past it the thread matcher answers. So the work stays linear.
inline constexpr std::uint64_t kTrialStepMax = 100'000;

// The backtracking matcher's stack of choices and undo records, in entries of 16 bytes: 16 MiB.
// A name that needs more fails with OutOfMemory rather than growing a 32-bit process further.
inline constexpr std::size_t kMatchStackMaxEntries = std::size_t{1} << 20;

// The backtracking matcher's memory of failed states, in 32-bit words (16 MiB). Past it the
// matcher stops remembering; the step budget still bounds the work.
inline constexpr std::size_t kMatchMemoMaxWords = std::size_t{1} << 22;

}  // namespace calvix::pattern
