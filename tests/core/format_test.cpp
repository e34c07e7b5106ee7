#include <gtest/gtest.h>

TEST(Placeholder_format_test, Builds) { SUCCEED(); }
