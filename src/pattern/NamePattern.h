#pragma once

// The system's own name-matching dialect: a backtracking expression language over bytes, compiled
// once per search and then asked, name after name, whether a name contains a match. Braces
// capture, parentheses only group, a bar joins single items, "!" negates one atom and a backslash
// before a letter names an abbreviation.
//
// Expressions and names are C strings: everything from the first zero byte on is ignored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace calvix::pattern {

namespace detail {
struct Program;
class Matcher;
class ThreadMatcher;
}  // namespace detail

// The registry search hands these numbers to scripts inside a status code: never renumber.
enum class PatternError : int {
  Success = 0,
  PatternOutOfMemory = 1,
  BraceExpected = 2,
  ParenExpected = 3,
  BracketExpected = 4,  // also a backslash as the last byte inside a class
  AbbreviationFailed = 5,
  EmptyClass = 6,
  InvalidGroup = 7,
  InvalidRange = 8,
  EmptyRepeat = 9,
  InvalidInput = 10,
  TrailingBackslash = 11,  // a backslash as the last byte outside a class escapes nothing
  // Not a Compile result: the number under which the registry search reports a Matches call that
  // used up its step budget.
  MatchBudgetExhausted = 12,
};

// The answer of one Matches call. The last two are failures, never "no match": the caller must
// stop and report them.
enum class MatchResult : int {
  NoMatch = 0,
  Match = 1,
  OutOfMemory = 2,      // memory for the matching state ran out, or its cap was reached
  BudgetExhausted = 3,  // the backtracking matcher used up kMatchStepBudget
};

inline bool IsMatchFailure(MatchResult result) {
  return result == MatchResult::OutOfMemory || result == MatchResult::BudgetExhausted;
}

// When the matcher starts remembering the states it has seen fail, so that nested repetitions
// cannot take exponential time: once one Matches call has passed more choice points (alternatives,
// repetitions) than baseSteps + stepsPerByteAndChoice x choice points in the expression x (text
// length + 1). Below that the work is modest and remembering would only cost time and memory;
// short names never get there. Expressions with more than eight back-referenced groups are never
// remembered.
struct MemoTuning {
  std::size_t baseSteps = 1u << 14;
  std::size_t stepsPerByteAndChoice = 4;
};

inline constexpr MemoTuning kRememberFromStart{0, 0};

// Which matcher answers. Automatic: an expression the thread matcher can run (see
// ThreadMatcher.h) is tried by backtracking for as many steps as the thread matcher would take
// at most, then, if that did not settle it, by the thread matcher: linear in the name's length
// either way. The rest (back-references, and the few constructs the thread matcher cannot
// follow) are matched by backtracking within kMatchStepBudget. Backtracking and Threads use one
// matcher only, for tests and the benchmark.
enum class MatchEngine { Automatic, Backtracking, Threads };

class NamePattern {
 public:
  explicit NamePattern(MemoTuning memoTuning = {}, MatchEngine engine = MatchEngine::Automatic) noexcept;
  ~NamePattern();
  NamePattern(NamePattern&&) noexcept;
  NamePattern& operator=(NamePattern&&) noexcept;
  NamePattern(const NamePattern&) = delete;
  NamePattern& operator=(const NamePattern&) = delete;

  // Discards any earlier compilation. On failure the pattern matches nothing until a later
  // Compile succeeds. Case-insensitive mode folds only the ASCII letters A to Z.
  PatternError Compile(std::string_view expression, bool caseSensitive = true) noexcept;
  // A null expression gives InvalidInput.
  PatternError Compile(const char* expression, bool caseSensitive = true) noexcept;

  bool IsCompiled() const noexcept { return program_ != nullptr; }
  // Whether the thread matcher bounds the work of Matches (else the step budget does).
  bool RunsAsThreads() const noexcept;

  // Match when a match starts at some offset of `text`; NoMatch also when nothing is compiled.
  MatchResult Matches(std::string_view text) noexcept;

 private:
  detail::Matcher& Backtracker();

  std::unique_ptr<detail::Program> program_;
  std::unique_ptr<detail::Matcher> matcher_;
  std::unique_ptr<detail::ThreadMatcher> threads_;
  std::string lowered_;  // the name in lower case, for a case-insensitive expression
  MemoTuning memoTuning_;
  MatchEngine engine_;
};

// Asks one pattern about name after name for a search that cannot stop at once: it keeps the
// first failure, answers "no match" for every name after it, and the search reports Failure()
// in place of what it found.
class SearchMatch {
 public:
  explicit SearchMatch(NamePattern& pattern) noexcept : pattern_(pattern) {}

  bool operator()(std::string_view name) noexcept {
    if (IsMatchFailure(failure_)) return false;
    const MatchResult result = pattern_.Matches(name);
    if (IsMatchFailure(result)) failure_ = result;
    return result == MatchResult::Match;
  }

  // NoMatch while no call has failed.
  MatchResult Failure() const noexcept { return failure_; }

 private:
  NamePattern& pattern_;
  MatchResult failure_ = MatchResult::NoMatch;
};

}  // namespace calvix::pattern
