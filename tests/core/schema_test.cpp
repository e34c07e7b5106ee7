#include <gtest/gtest.h>

TEST(Placeholder_schema_test, Builds) { SUCCEED(); }
