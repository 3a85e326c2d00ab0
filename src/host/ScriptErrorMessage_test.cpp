/*
 * Compares whole messages, so spacing and punctuation are pinned along with the content. The facts
 * are filled in or cleared step by step to show what each one adds.
 */
#include "host/ScriptErrorMessage.h"

#include <gtest/gtest.h>

namespace calvix::host {
namespace {

TEST(ScriptErrorMessage, ShowsPositionFromOneSourceDescriptionAndStatus) {
  ScriptErrorFacts facts;
  facts.scriptPath = L"Z:\\t\\a.vbs";
  facts.hasPosition = true;
  facts.line = 11;
  facts.column = 4;
  facts.number = 0x800A000D;
  facts.source = L"Microsoft VBScript runtime error";
  facts.description = L"Type mismatch";
  EXPECT_EQ(ScriptErrorMessage(facts),
            L"Z:\\t\\a.vbs(12, 5) Microsoft VBScript runtime error: Type mismatch (0x800A000D)");

  // Only the indented second line may be new; the first must stay the same.
  facts.lineText = L"x = 1 + \"a\"";
  EXPECT_EQ(ScriptErrorMessage(facts),
            L"Z:\\t\\a.vbs(12, 5) Microsoft VBScript runtime error: Type mismatch (0x800A000D)\n    x = 1 + \"a\"");
}

// No position is set, so no parentheses follow the path. The three steps cover neither text,
// description only and source only; the colon appears in none of them.
TEST(ScriptErrorMessage, LeavesOutWhatTheEngineDidNotTell) {
  ScriptErrorFacts facts;
  facts.scriptPath = L"a.js";
  facts.number = 0x80070005;
  EXPECT_EQ(ScriptErrorMessage(facts), L"a.js error (0x80070005)");
  facts.description = L"Permission denied";
  EXPECT_EQ(ScriptErrorMessage(facts), L"a.js Permission denied (0x80070005)");
  facts.description.clear();
  facts.source = L"Microsoft VBScript compilation error";
  EXPECT_EQ(ScriptErrorMessage(facts), L"a.js Microsoft VBScript compilation error (0x80070005)");
}

// Covers zero, padding, all bits set and a mix of letters and digits.
TEST(ScriptErrorMessage, StatusIsEightHexDigits) {
  EXPECT_EQ(HexStatus(0), L"0x00000000");
  EXPECT_EQ(HexStatus(0x1A), L"0x0000001A");
  EXPECT_EQ(HexStatus(0xFFFFFFFFu), L"0xFFFFFFFF");
  EXPECT_EQ(HexStatus(0x800A01ADu), L"0x800A01AD");
}

}  // namespace
}  // namespace calvix::host
