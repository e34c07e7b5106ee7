#include <gtest/gtest.h>

TEST(Placeholder_calc_test, Builds) { SUCCEED(); }
