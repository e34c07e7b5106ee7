#include <gtest/gtest.h>

TEST(Placeholder_db_test, Builds) { SUCCEED(); }
