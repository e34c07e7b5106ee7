#pragma once

// The large shop the repository and chooser benchmarks read: 5,000 parties with 100,000 documents,
// 20,000 payments and 50,000 loyalty lines; 10,000 items with 500,000 stock moves. Built once per
// variant, on first use, in a temporary folder.
#include "core/db.h"
#include "data/repo.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace bigshop {

constexpr int partyCount = 5000;
constexpr int documentCount = 100000;
constexpr int paymentCount = 20000;
constexpr int loyaltyCount = 50000;
constexpr int itemCount = 10000;
constexpr int moveCount = 500000;

struct BigShop {
    explicit BigShop(bool withIndexes);

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString partyId;
};

// The shop with the application's own indexes, or with covering indexes for the balance, points and
// stock sums besides (to show what they would buy; a floor runs on the same variant as its call).
BigShop& shop(bool withIndexes);
// The shop on the schema as it is, set up as the application runs it: the lookup indexes and page
// cache of Db::tune.
BigShop& tunedShop();

} // namespace bigshop
