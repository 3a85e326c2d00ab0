/*
 * Checks the line and column count on whole texts and on text split between calls.
 */
#include "host/TextPosition.h"

#include <gtest/gtest.h>

namespace calvix::host {
namespace {

TEST(TextPosition, CountsLinesAndColumnsFromOne) {
  struct Case {
    std::wstring_view consumed;
    long line, column;
  };
  // The carriage return counts as a character: "one\r" is four characters and ends at column 5.
  const Case cases[] = {
      {L"", 1, 1},       {L"ab", 1, 3},        {L"ab\n", 2, 1},  {L"ab\r\n", 2, 1},
      {L"\n\n\n", 4, 1}, {L"one\r\ntw", 2, 3}, {L"one\r", 1, 5},
  };
  for (const Case& c : cases) {
    TextPosition position;
    position.Advance(c.consumed);
    EXPECT_EQ(position.Line(), c.line) << c.consumed.size();
    EXPECT_EQ(position.Column(), c.column) << c.consumed.size();
  }
}

// The CR and LF arrive in separate calls and still make one line break.
TEST(TextPosition, AdvancesInPieces) {
  TextPosition position;
  position.Advance(L"first\r");
  position.Advance(L"\nse");
  EXPECT_EQ(position.Line(), 2);
  EXPECT_EQ(position.Column(), 3);
}

}  // namespace
}  // namespace calvix::host
