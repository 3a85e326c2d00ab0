/*
 * Exercises the parser with whole argument lists and the named-argument splitter with single
 * strings, checking results and exact error texts. Refusals and named arguments run from tables,
 * so a new case is one more row.
 */
#include "host/HostCommandLine.h"

#include <gtest/gtest.h>

namespace calvix::host {
namespace {

// Host options stand before, between and after the script's own arguments, which must keep their
// order once the options are taken out. "/mode:fast" has a single slash and stays with the script.
TEST(HostCommandLine, HostOptionsStandAnywhereAndTheRestBelongsToTheScript) {
  std::wstring error;
  const auto line = ParseHostCommandLine({L"//nologo", L"run.vbs", L"/mode:fast", L"//B", L"plain", L"//T:30"}, error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->script, L"run.vbs");
  EXPECT_EQ(line->arguments, (std::vector<std::wstring>{L"/mode:fast", L"plain"}));
  EXPECT_TRUE(line->batch);
  EXPECT_FALSE(line->logo);
  EXPECT_EQ(line->timeLimitSeconds, 30u);
}

// The option cases also name a script, so the bad option alone causes the failure. 32768 is one
// past the limit.
TEST(HostCommandLine, RefusesWhatCscriptRefuses) {
  struct Case {
    std::vector<std::wstring> arguments;
    const wchar_t* error;
  };
  const Case cases[] = {
      {{}, L"no script named"},
      {{L"//nologo"}, L"no script named"},
      {{L"//X", L"a.vbs"}, L"unknown option //X"},
      {{L"//T:", L"a.vbs"}, L"unknown option //T:"},
      {{L"//T:1x", L"a.vbs"}, L"unknown option //T:1x"},
      {{L"//T:32768", L"a.vbs"}, L"unknown option //T:32768"},
  };
  for (const Case& c : cases) {
    std::wstring error;
    EXPECT_FALSE(ParseHostCommandLine(c.arguments, error));
    EXPECT_EQ(error, c.error);
  }
  std::wstring error;
  // The accepted counterpart: the limit itself, lower-case letters, and //i undoing the //b before
  // it.
  const auto line = ParseHostCommandLine({L"//t:32767", L"//logo", L"//b", L"//i", L"a.js"}, error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->timeLimitSeconds, 32767u);
  EXPECT_TRUE(line->logo);
  EXPECT_FALSE(line->batch);
}

TEST(HostCommandLine, NamedArgumentsHaveANameAndMaybeAValue) {
  struct Case {
    const wchar_t* argument;
    bool named;
    const wchar_t* name;
    const wchar_t* value;  // null: no value
  };
  const Case cases[] = {
      {L"/out:C:\\a.txt", true, L"out", L"C:\\a.txt"},
      {L"/verbose", true, L"verbose", nullptr},
      {L"/empty:", true, L"empty", L""},
      {L"plain", false, nullptr, nullptr},
      {L"/", false, nullptr, nullptr},
      {L"/:x", false, nullptr, nullptr},
      {L"-x", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto named = NamedArgumentOf(c.argument);
    ASSERT_EQ(named.has_value(), c.named) << c.argument;
    // The remaining checks read the result, which an unnamed argument does not have.
    if (!named) continue;
    EXPECT_EQ(named->name, c.name);
    // Tells a missing value (null) from an empty one (L"").
    EXPECT_EQ(named->value.has_value(), c.value != nullptr);
    if (c.value) {
      EXPECT_EQ(*named->value, c.value);
    }
  }
}

}  // namespace
}  // namespace calvix::host
