#pragma once
// The matcher: runs a program over one name with an explicit backtracking stack, remembering the
// states it has seen fail once the work passes the memo threshold.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pattern/NamePattern.h"
#include "pattern/Program.h"

namespace calvix::pattern::detail {

class Matcher {
 public:
  explicit Matcher(MemoTuning tuning);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // Whether a match starts at some offset of text, which the caller has cut at its first zero
  // byte and lowered for a case-insensitive program, or BudgetExhausted once the call has
  // executed `budget` steps. Throws std::bad_alloc, also when the stack would pass its cap.
  MatchResult Matches(const Program& program, std::string_view text, std::uint64_t budget);

 private:
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace calvix::pattern::detail
