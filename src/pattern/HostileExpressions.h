#pragma once
// Expressions and names that drive a matcher to its worst case, shared by the tests of every
// lane and by the benchmark. Each entry says what it is meant to show; none is used by the
// shipped server.
#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace calvix::pattern::hostile
