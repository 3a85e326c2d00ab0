#include "pattern/NamePattern.h"

#include <memory>
#include <new>

#include "pattern/Matcher.h"
#include "pattern/Parser.h"
#include "pattern/Program.h"

// and joining never copy), which are flattened into one instruction list. The matcher runs that
// list with an explicit backtracking stack; nothing in either grows the native stack with the
// length of the expression or of the text.

namespace calvix::pattern {

NamePattern::NamePattern(MemoTuning memoTuning) noexcept : memoTuning_(memoTuning) {}
NamePattern::~NamePattern() = default;
NamePattern::NamePattern(NamePattern&&) noexcept = default;
NamePattern& NamePattern::operator=(NamePattern&&) noexcept = default;

PatternError NamePattern::Compile(const char* expression, bool caseSensitive) noexcept {
  if (expression == nullptr) {
    program_.reset();
    return PatternError::InvalidInput;
  }
  return Compile(std::string_view(expression), caseSensitive);
}

PatternError NamePattern::Compile(std::string_view expression, bool caseSensitive) noexcept {
  program_.reset();
  try {
    auto program = std::make_unique<detail::Program>();
    const PatternError error = detail::BuildProgram(expression, caseSensitive, *program);
    if (error == PatternError::Success) program_ = std::move(program);
    return error;
  } catch (...) {
    return PatternError::PatternOutOfMemory;
  }
}

MatchResult NamePattern::Matches(std::string_view text) noexcept {
  if (!program_) return MatchResult::NoMatch;
  try {
    if (!matcher_) matcher_ = std::make_unique<detail::Matcher>(memoTuning_);
    return matcher_->Matches(*program_, text);
  } catch (...) {
    return MatchResult::OutOfMemory;  // the matchers throw only std::bad_alloc
  }
}

}  // namespace calvix::pattern
