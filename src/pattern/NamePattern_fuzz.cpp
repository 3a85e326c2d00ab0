// Fuzz target for the pattern compiler and matcher. The first byte chooses the mode, the rest is
// the expression up to the first zero byte and the text after it (which may hold zero bytes of
// its own). Each input is matched by the dispatcher and by the backtracking matcher alone, which
// must agree. The sanitizers catch any read outside the expression, the text or the program, and a
// hang or runaway memory shows up as a timeout or an out-of-memory report.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pattern/NamePattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool caseSensitive = (data[0] & 1) == 0;
  const bool rememberFromStart = (data[0] & 2) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t separator = input.find('\0');
  const std::string_view expression = input.substr(0, separator);
  const std::string_view text = separator == std::string_view::npos ? std::string_view() : input.substr(separator + 1);

  calvix::pattern::NamePattern pattern(rememberFromStart ? calvix::pattern::kRememberFromStart
                                                         : calvix::pattern::MemoTuning{});
  if (pattern.Compile(expression, caseSensitive) != calvix::pattern::PatternError::Success) {
    if (pattern.Matches(text) != calvix::pattern::MatchResult::NoMatch) __builtin_trap();  // nothing compiled
    return 0;
  }
  const calvix::pattern::MatchResult first = pattern.Matches(text);
  if (pattern.Matches(text) != first) __builtin_trap();  // state left by one call must not leak
  // Both matchers give the same answer wherever neither fails.
  calvix::pattern::NamePattern backtracking(calvix::pattern::MemoTuning{}, calvix::pattern::MatchEngine::Backtracking);
  if (backtracking.Compile(expression, caseSensitive) != calvix::pattern::PatternError::Success) __builtin_trap();
  const calvix::pattern::MatchResult second = backtracking.Matches(text);
  if (!calvix::pattern::IsMatchFailure(first) && !calvix::pattern::IsMatchFailure(second) && first != second)
    __builtin_trap();
  pattern.Matches(expression);
  return 0;
}
