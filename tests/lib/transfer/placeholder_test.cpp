/*
 * Passes without checking anything, so the test program has a test.
 */
#include <gtest/gtest.h>
TEST(Skeleton, Works) { EXPECT_TRUE(true); }
