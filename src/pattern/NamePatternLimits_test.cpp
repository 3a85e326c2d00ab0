// The bounds of one call: the budget and the stack cap end a hostile match with their own
// answers. Apart from NamePattern_test because these cases take most of the pattern tests'
// time under the sanitizers; ctest labels them slow.
#include "pattern/NamePattern.h"

#include "pattern/HostileExpressions.h"

#include <gtest/gtest.h>

#include <string>

namespace calvix::pattern {
namespace {

TEST(NamePatternLimitsTest, BackReferencesEndWithTheBudgetErrorNotNoMatch) {
  NamePattern pattern;
  ASSERT_EQ(pattern.Compile(hostile::EightWaySplit()), PatternError::Success);
  EXPECT_EQ(pattern.Matches(hostile::BudgetName()), MatchResult::BudgetExhausted);
  // The budget is per call: the next name starts afresh.
  EXPECT_EQ(pattern.Matches("aaX"), MatchResult::Match);
  EXPECT_EQ(pattern.Matches("b"), MatchResult::NoMatch);
}

TEST(NamePatternLimitsTest, AStackPastItsCapIsOutOfMemoryNotNoMatch) {
  NamePattern pattern;
  ASSERT_EQ(pattern.Compile(hostile::StackFlood()), PatternError::Success);
  EXPECT_EQ(pattern.Matches(hostile::FloodName()), MatchResult::OutOfMemory);
  EXPECT_EQ(pattern.Matches("aa"), MatchResult::Match);  // a short name fits
}

TEST(NamePatternLimitsTest, SearchMatchKeepsTheFirstFailure) {
  NamePattern pattern;
  ASSERT_EQ(pattern.Compile(hostile::StackFlood()), PatternError::Success);
  SearchMatch matches(pattern);
  EXPECT_TRUE(matches("aa"));
  EXPECT_EQ(matches.Failure(), MatchResult::NoMatch);
  EXPECT_FALSE(matches(hostile::FloodName()));
  EXPECT_EQ(matches.Failure(), MatchResult::OutOfMemory);
  EXPECT_FALSE(matches("aa"));  // nothing after a failure counts
  EXPECT_EQ(matches.Failure(), MatchResult::OutOfMemory);
}

// Each case finishes within the test's timeout: the thread matcher's work is bounded by the
// name's length times the program's size, the backtracker's by kMatchStepBudget.
TEST(NamePatternLimitsTest, CatastrophicCasesEndWithTheRightAnswerOrTheBudgetError) {
  for (const hostile::Catastrophe& c : hostile::Catastrophes(10'000)) {
    SCOPED_TRACE(c.family + (" " + c.expression.substr(0, 60)));
    NamePattern pattern;
    ASSERT_EQ(pattern.Compile(c.expression), PatternError::Success);
    const MatchResult result = pattern.Matches(c.name);
    if (hostile::HasBackReference(c.expression)) {
      EXPECT_FALSE(pattern.RunsAsThreads());
      EXPECT_TRUE(result == c.answer || result == MatchResult::BudgetExhausted) << static_cast<int>(result);
    } else {
      EXPECT_TRUE(pattern.RunsAsThreads());
      EXPECT_EQ(result, c.answer);
    }
  }
}

}  // namespace
}  // namespace calvix::pattern
