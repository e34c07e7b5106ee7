#pragma once

#include "core/db.h"
#include "data/repo.h"
#include "support/testenv.h"

#include <QString>

#include <memory>
#include <optional>

namespace fixtures {

// A fresh database in a temporary folder with its repository; counts change notifications.
struct TestDb {
    TestDb();

    testenv::TempDir dir;
    std::unique_ptr<Db> db;
    Repo repo{*db};
    int changes = 0;
};

// A business "Test Traders" (state 27) with a customer, a supplier, two products and a service.
struct Shop : TestDb {
    Shop();

    QString bizId;
    QString customerId;   // "Asha Stores", customer
    QString supplierId;   // "Bharat Supplies", supplier
    QString riceId;       // "Rice 5kg", product, 5 %, sale 300, purchase 250, unit BAG
    QString soapId;       // "Soap", product, 18 %, sale 40, purchase 30
    QString serviceId;    // "Delivery", service, 18 %, sale 50
};

// The columns of a documents row written directly, bypassing posting.
struct DocRow {
    QString type = QStringLiteral("sale");
    QString date;                        // "yyyy-MM-dd"
    std::optional<QString> partyId{};
    QString number{};
    double total = 0;
    double taxable = 0;
    double costTotal = 0;
    QString status = QStringLiteral("open");
};
QString insertDoc(Db& db, const QString& businessId, const DocRow& doc);

// The columns of a document_lines row written directly.
struct LineRow {
    std::optional<QString> itemId{};
    QString name;
    double qty = 1;
    double total = 0;
};
QString insertLine(Db& db, const QString& documentId, const LineRow& line);

// The columns of a payments row written directly, without allocation or account line.
struct PaymentRow {
    QString direction = QStringLiteral("in");
    QString date;                        // "yyyy-MM-dd"
    std::optional<QString> partyId{};
    QString number{};
    double amount = 0;
    std::optional<QString> mode{};
    std::optional<QString> reference{};
};
QString insertPayment(Db& db, const QString& businessId, const PaymentRow& payment);

} // namespace fixtures
