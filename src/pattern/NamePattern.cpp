#include "pattern/NamePattern.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pattern/Matcher.h"
#include "pattern/Parser.h"
#include "pattern/PatternLimits.h"
#include "pattern/Program.h"
#include "pattern/ThreadMatcher.h"

// An expression is compiled through code fragments (linked lists, so that wrapping and joining
// never copy) flattened into one instruction list. A name is matched by the thread matcher when
// it can run that list, otherwise by the backtracking matcher with its explicit stack; nothing
// in either grows the native stack with the length of the expression or of the text.

namespace calvix::pattern {

namespace {

using detail::LowerAscii;
using detail::Shortcut;

bool MatchesShortcut(Shortcut kind, std::string_view text, std::string_view bytes) {
  switch (kind) {
    case Shortcut::Contains:
      return text.find(bytes) != std::string_view::npos;
    case Shortcut::Prefix:
      return text.starts_with(bytes);
    case Shortcut::Suffix:
      return text.ends_with(bytes);
    default:
      return text == bytes;
  }
}

bool FoldedMatchAt(std::string_view text, std::size_t at, std::string_view lowered) {
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (LowerAscii(text[at + i]) != lowered[i]) return false;
  }
  return true;
}

// Contains, for several texts: one pass over the name that tries the texts only at offsets whose
// byte may begin one of them.
bool ContainsOneOf(const detail::Program& program, std::string_view text) {
  if (program.shortcutEmptyText) return true;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char here = program.caseSensitive ? text[at] : LowerAscii(text[at]);
    if (!program.shortcutFirst[detail::Byte(here)]) continue;
    for (const std::string& bytes : program.shortcutTexts) {
      if (bytes.size() > text.size() - at) continue;
      if (program.caseSensitive ? std::memcmp(text.data() + at, bytes.data(), bytes.size()) == 0
                                : FoldedMatchAt(text, at, bytes))
        return true;
    }
  }
  return false;
}

// The same answers as lowering a copy of the text first, without the copy.
bool MatchesFoldedShortcut(Shortcut kind, std::string_view text, std::string_view lowered) {
  if (text.size() < lowered.size()) return false;
  const std::size_t last = text.size() - lowered.size();
  switch (kind) {
    case Shortcut::Contains:
      for (std::size_t at = 0; at <= last; ++at) {
        if (FoldedMatchAt(text, at, lowered)) return true;
      }
      return false;
    case Shortcut::Prefix:
      return FoldedMatchAt(text, 0, lowered);
    case Shortcut::Suffix:
      return FoldedMatchAt(text, last, lowered);
    default:
      return last == 0 && FoldedMatchAt(text, 0, lowered);
  }
}

}  // namespace

detail::Matcher& NamePattern::Backtracker() {
  if (!matcher_) matcher_ = std::make_unique<detail::Matcher>(memoTuning_);
  return *matcher_;
}

NamePattern::NamePattern(MemoTuning memoTuning, MatchEngine engine) noexcept
    : memoTuning_(memoTuning), engine_(engine) {}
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
  threads_.reset();  // it keeps what it learnt about the program
  try {
    auto program = std::make_unique<detail::Program>();
    const PatternError error = detail::BuildProgram(expression, caseSensitive, *program);
    if (error != PatternError::Success) return error;
    detail::PrepareThreads(*program);
    program_ = std::move(program);
    return error;
  } catch (...) {
    return PatternError::PatternOutOfMemory;
  }
}

bool NamePattern::RunsAsThreads() const noexcept {
  return program_ && program_->threadable && engine_ != MatchEngine::Backtracking;
}

// What the program's shortcuts settle is answered here, for both matchers.
MatchResult NamePattern::Matches(std::string_view text) noexcept {
  if (!program_) return MatchResult::NoMatch;
  const detail::Program& program = *program_;
  try {
    text = detail::UpToZero(text);
    if (program.shortcut != Shortcut::None) {
      if (program.shortcut == Shortcut::Contains && program.shortcutTexts.size() > 1)
        return ContainsOneOf(program, text) ? MatchResult::Match : MatchResult::NoMatch;
      const auto standsThere = [&](const std::string& bytes) {
        return program.caseSensitive ? MatchesShortcut(program.shortcut, text, bytes)
                                     : MatchesFoldedShortcut(program.shortcut, text, bytes);
      };
      const bool found = std::any_of(program.shortcutTexts.begin(), program.shortcutTexts.end(), standsThere);
      return found ? MatchResult::Match : MatchResult::NoMatch;
    }
    if (!program.caseSensitive) {
      lowered_.assign(text);
      std::transform(lowered_.begin(), lowered_.end(), lowered_.begin(), detail::LowerAscii);
      text = lowered_;
    }
    if (!program.required.empty() && text.find(program.required) == std::string_view::npos) return MatchResult::NoMatch;
    // An anchored expression that cannot begin with the first byte fails before either matcher
    // sets up (an empty name may still meet an end anchor).
    if (program.anchored && !text.empty() && !program.reach.passes && !program.reach.first[detail::Byte(text[0])])
      return MatchResult::NoMatch;
    if (!RunsAsThreads()) return Backtracker().Matches(program, text, kMatchStepBudget);
    if (engine_ == MatchEngine::Automatic) {
      const std::uint64_t trial =
          std::min<std::uint64_t>(kTrialStepMax, (text.size() + 1) * static_cast<std::uint64_t>(program.code.size()));
      const MatchResult answer = Backtracker().Matches(program, text, trial);
      if (answer != MatchResult::BudgetExhausted) return answer;
    }
    if (!threads_) threads_ = std::make_unique<detail::ThreadMatcher>();
    return threads_->Matches(program, text);
  } catch (...) {
    return MatchResult::OutOfMemory;  // the matchers throw only std::bad_alloc
  }
}

}  // namespace calvix::pattern
