// The invariant check: where it is on, a broken invariant stops the program and says where; where
// it is compiled out, its condition is not even evaluated.
#include "platform/Invariant.h"

#include <gtest/gtest.h>

namespace calvix {
namespace {

#if defined(CALVIX_ASSERTIONS) && CALVIX_ASSERTIONS

TEST(InvariantDeathTest, ABrokenInvariantAbortsNamingTheConditionAndThePlace) {
  const int nodes = 3;
  EXPECT_DEATH(CALVIX_ASSERT(nodes < 3), "Invariant_test.cpp:[0-9]+: .*invariant broken: nodes < 3");
}

TEST(InvariantTest, AKeptInvariantGoesOnAndEvaluatesItsConditionOnce) {
  int evaluated = 0;
  CALVIX_ASSERT(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
}

#else

TEST(InvariantTest, CompiledOutTheConditionIsNotEvaluated) {
  int evaluated = 0;
  CALVIX_ASSERT(++evaluated == 0);
  EXPECT_EQ(evaluated, 0);
}

#endif

}  // namespace
}  // namespace calvix
