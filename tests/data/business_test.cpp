#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(Businesses, CreateWritesDefaults)
{
    fixtures::TestDb t;
    const QString id = t.repo.createBusiness(Business{.name = QStringLiteral("Kirana")});
    EXPECT_FALSE(id.isEmpty());
}

} // namespace
