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

TEST(StandardScriptError, TextsByLanguageAndNumber) {
  struct Case {
    ScriptLanguage language;
    std::uint32_t number;
    const wchar_t* source;
    const wchar_t* description;
  };
  const Case cases[] = {
      {ScriptLanguage::VBScript, 0x800A000B, L"Microsoft VBScript runtime error", L"Division by zero"},
      {ScriptLanguage::VBScript, 0x800A01C2, L"Microsoft VBScript runtime error",
       L"Wrong number of arguments or invalid property assignment"},
      {ScriptLanguage::VBScript, 0x800A01AD, L"Microsoft VBScript runtime error",
       L"ActiveX component can't create object"},
      {ScriptLanguage::VBScript, 0x800A01F4, L"Microsoft VBScript runtime error", L"Variable is undefined"},
      {ScriptLanguage::VBScript, 0x800A03EA, L"Microsoft VBScript compilation error", L"Syntax error"},
      {ScriptLanguage::VBScript, 0x800A03F4, L"Microsoft VBScript compilation error", L"Expected 'If'"},
      {ScriptLanguage::JScript, 0x800A000B, L"Microsoft JScript runtime error", L"Division by zero"},
      {ScriptLanguage::JScript, 0x800A01AD, L"Microsoft JScript runtime error",
       L"Automation server can't create object"},
      {ScriptLanguage::JScript, 0x800A1391, L"Microsoft JScript runtime error", L"Undefined identifier"},
      {ScriptLanguage::JScript, 0x800A03F4, L"Microsoft JScript compilation error", L"Expected '/'"},
      {ScriptLanguage::JScript, 0x800A03EC, L"Microsoft JScript compilation error", L"Expected ';'"},
      // Automation's statuses for the languages' own errors.
      {ScriptLanguage::VBScript, 0x80020012, L"Microsoft VBScript runtime error", L"Division by zero"},
      {ScriptLanguage::VBScript, 0x8002000E, L"Microsoft VBScript runtime error",
       L"Wrong number of arguments or invalid property assignment"},
      {ScriptLanguage::JScript, 0x80020006, L"Microsoft JScript runtime error",
       L"Object doesn't support this property or method"},
  };
  for (const Case& c : cases) {
    const auto standard = StandardScriptErrorOf(c.language, c.number);
    ASSERT_TRUE(standard) << std::hex << c.number;
    EXPECT_EQ(standard->source, c.source) << std::hex << c.number;
    EXPECT_EQ(standard->description, c.description) << std::hex << c.number;
  }
}

TEST(StandardScriptError, NoTextOutsideTheLanguagesNumbers) {
  EXPECT_FALSE(StandardScriptErrorOf(ScriptLanguage::VBScript, 0x80070005));  // a system status
  EXPECT_FALSE(StandardScriptErrorOf(ScriptLanguage::VBScript, 0x800A0001));  // no such error
  EXPECT_FALSE(StandardScriptErrorOf(ScriptLanguage::VBScript, 0x800A1391));  // JScript's alone
  EXPECT_FALSE(StandardScriptErrorOf(ScriptLanguage::JScript, 0x800A01F4));   // VBScript's alone
  EXPECT_FALSE(StandardScriptErrorOf(ScriptLanguage::VBScript, 0x800A0000));
}

TEST(StandardScriptError, FillsOnlyWhatTheEngineLeftOut) {
  ScriptErrorFacts facts;
  facts.scriptPath = L"a.vbs";
  facts.hasPosition = true;
  facts.number = 0x800A000B;
  FillStandardTexts(ScriptLanguage::VBScript, facts);
  EXPECT_EQ(ScriptErrorMessage(facts), L"a.vbs(1, 1) Microsoft VBScript runtime error: Division by zero (0x800A000B)");

  facts.source = L"engine";
  facts.description.clear();
  FillStandardTexts(ScriptLanguage::VBScript, facts);
  EXPECT_EQ(facts.source, L"engine");
  EXPECT_EQ(facts.description, L"Division by zero");

  facts.description = L"own text";
  FillStandardTexts(ScriptLanguage::VBScript, facts);
  EXPECT_EQ(facts.description, L"own text");

  ScriptErrorFacts unknown;
  unknown.number = 0x800A0001;
  FillStandardTexts(ScriptLanguage::JScript, unknown);
  EXPECT_TRUE(unknown.source.empty() && unknown.description.empty());
}

}  // namespace
}  // namespace calvix::host
