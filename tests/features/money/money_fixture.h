#pragma once

#include "features/money/money_queries.h"
#include "support/fixtures.h"

#include <QDate>
#include <QString>

namespace moneyfix {

// The test shop with its cash account, a bank account and two open sales bills of its customer:
// A (600, 10 Jan 2025) and B (700, 20 Jan 2025). Counts notifications from here on.
struct MoneyShop : fixtures::Shop {
    MoneyShop();

    // A payment of the customer (in) or the supplier (out), dated 1 Mar 2025.
    [[nodiscard]] Payment payment(double amount, const QString& mode = QStringLiteral("cash"),
                                  const QString& direction = QStringLiteral("in")) const;
    [[nodiscard]] qint64 count(const QString& sql, const QVariantList& args = {}) const;
    [[nodiscard]] double balance(const QString& accountId);
    [[nodiscard]] double paid(const QString& docId) const;
    // The rows of every table a money write touches, for "nothing changed" checks.
    [[nodiscard]] QList<qint64> rowCounts() const;

    money::MoneyQueries q{repo, bizId};
    QString cash;
    QString bank;
    QString billA;
    QString billB;
};

} // namespace moneyfix
