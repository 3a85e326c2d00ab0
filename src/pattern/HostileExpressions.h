#pragma once
// Expressions and names that drive a matcher to its worst case, shared by the tests of every
// lane and by the benchmark. Each entry says what it is meant to show; none is used by the
// shipped server.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/NamePattern.h"

namespace calvix::pattern::hostile {

inline std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Eight groups that each may take any share of a run of "a", all read back: remembering cannot
// help, and every way to split the run is tried before the "X" is found out of reach. On
// BudgetName() it ends with the budget error; "aaX" matches.
inline std::string EightWaySplit() { return Repeat("{a*}", 8).append("\\0\\1\\2\\3\\4\\5\\6\\7X"); }
inline std::string BudgetName() { return Repeat("a", 40).append("bX"); }

// Every pass of the loop records kFloodGroups groups that back-references read, and each record
// is undone on the way back: on FloodName() the undo records pass the stack's cap, and the call
// fails with OutOfMemory. The expression stays under 16 KB and the name under 255 bytes, so that
// file and registry search take both.
inline constexpr std::size_t kFloodGroups = 2200;
inline std::string StackFlood() {
  std::string expression = "(";
  expression.append(Repeat("{}", kFloodGroups)).append(".)*");
  for (std::size_t group = 0; group < kFloodGroups; ++group) expression.append("\\").append(std::to_string(group));
  return expression;
}
inline std::string FloodName() { return Repeat("a", 250); }

// Classes stand where a literal would do, so that no search for a required byte settles the
// case before matching starts. Expressions that take a backtracking matcher exponential time (or, for the long run of
// optional items, time quadratic in a large expression), on names of the given length. Those
// without back-references must be run by the thread matcher and give the right answer; those with
// them must end with the right answer or with the budget error.
struct Catastrophe {
  const char* family;
  std::string expression;
  std::string name;
  MatchResult answer;  // the right answer
};

inline std::string Nested(std::size_t depth, std::string_view inner, std::string_view after) {
  std::string expression = Repeat("(", depth);
  expression.append(inner);
  expression.append(Repeat(")+", depth));
  expression.append(after);
  return expression;
}

inline std::vector<Catastrophe> Catastrophes(std::size_t length) {
  const std::string as = Repeat("a", length);
  const std::string xs = Repeat("x", length);
  return {
      {"nested quantifiers", "(a+)+[b]", as, MatchResult::NoMatch},
      {"nested quantifiers", Nested(34, "a+", "[b]"), as, MatchResult::NoMatch},
      {"nested quantifiers", "(x+x+)+[y]", xs, MatchResult::NoMatch},
      {"nested quantifiers", "^(.+)+\\d$", as, MatchResult::NoMatch},
      {"many optional items", Repeat("z?", 2000).append("(a+)+[b]"), as, MatchResult::NoMatch},
      {"adjacent unbounded runs", ".*.*.*[=].*[X]", xs, MatchResult::NoMatch},
      {"overlapping alternatives", "^((a)|(aa)|(aaa))+[b]", as, MatchResult::NoMatch},
      {"overlapping alternatives", "^(a|a|.)+[b]", as, MatchResult::NoMatch},
      {"overlapping alternatives", "((\\w)|(\\a)|[a-z])+[0-9]", as, MatchResult::NoMatch},
      {"empty-width loops", "(()|a)+[b]", as, MatchResult::NoMatch},
      {"empty-width loops", "((!b)|a)+[c]", as, MatchResult::NoMatch},
      {"empty-width loops", "(((()|a)+)|a)+[b]", as, MatchResult::NoMatch},
      {"empty-width loops", "^(!b.)+$", as, MatchResult::Match},
      {"back-references after ambiguous groups", EightWaySplit(), as + "bX", MatchResult::NoMatch},
      {"back-references after ambiguous groups", "^(a+)+{x}?\\0b", as + "cb", MatchResult::NoMatch},
      {"back-references after ambiguous groups", "^{(a)|(aa)}+\\0[c]", as, MatchResult::NoMatch},
      {"back-references after ambiguous groups", "{a*}{a*}\\0\\1X", as + "bX", MatchResult::NoMatch},
      {"back-references after ambiguous groups", "^{a+}+\\0$", Repeat("a", 60), MatchResult::Match},
  };
}

inline bool HasBackReference(std::string_view expression) {
  for (std::size_t i = 0; i + 1 < expression.size(); ++i) {
    if (expression[i] == '\\') {
      if (expression[i + 1] >= '0' && expression[i + 1] <= '9') return true;
      ++i;
    }
  }
  return false;
}

}  // namespace calvix::pattern::hostile
