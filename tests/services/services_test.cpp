#include <gtest/gtest.h>

TEST(ServicesLayer, Builds) { SUCCEED(); }
