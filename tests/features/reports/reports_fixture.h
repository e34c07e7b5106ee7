#pragma once

#include "features/reports/report_data.h"
#include "support/fixtures.h"

#include "core/doc.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// A shop (fixtures::Shop) with ways to write bills as the repository posts them or as bare rows, and
// to run a report and read its cells by column label.
struct ReportsShop : fixtures::Shop {
    ReportsShop();

    // The business as the repository reads it now.
    [[nodiscard]] Business business();

    // A bill posted through the repository, dated `day`, with a party (none: walk-in) and lines.
    QString post(DocType type, const QDate& day, const std::optional<QString>& partyId, const QList<DocLine>& lines,
                 double billDiscount = 0);

    // A documents row written as given, bypassing posting: the figures are exactly these.
    struct Bill {
        QString type = QStringLiteral("sale");
        QString date = QStringLiteral("2025-05-10");
        std::optional<QString> partyId{};
        std::optional<QString> partyName{};
        QString number = QStringLiteral("INV-1");
        int seq = 1;
        double subtotal = 0;
        double itemDiscount = 0;
        double billDiscount = 0;
        double taxable = 0;
        double tax = 0;
        double total = 0;
        double paid = 0;
        double cost = 0;
        std::optional<QString> dueDate{};
        QString status = QStringLiteral("open");
        bool deleted = false;
        std::optional<QString> businessId{}; // the shop's business when absent
    };
    QString bill(const Bill& bill);

    // An expenses row written as given (other income with `income`).
    struct Expense {
        QString date = QStringLiteral("2025-05-10");
        double amount = 0;
        double tax = 0;
        std::optional<QString> category{};
        std::optional<QString> partyName{};
        bool income = false;
        QString number = QStringLiteral("EXP-1");
    };
    QString expense(const Expense& expense);
    // An account_txns row written as given, bypassing the money screens.
    QString txn(const QString& accountId, const QString& date, double amount, const QString& kind = QStringLiteral("adjust"),
                const std::optional<QString>& refId = std::nullopt, const QString& createdAt = {});
    // The business's cash account.
    [[nodiscard]] QString cashAccount();

    // The report for the shop's business over May 2025 unless the parameters say otherwise.
    [[nodiscard]] reports::ReportData run(const QString& key, reports::ReportParams params = may());
    [[nodiscard]] static reports::ReportParams may();
};

// The column labels of a result.
[[nodiscard]] QStringList labels(const reports::ReportData& data);
// The cell of the row under the column with that label; throws when the label is absent.
[[nodiscard]] QVariant cell(const reports::ReportData& data, int row, const QString& label);
// The total of the column with that label.
[[nodiscard]] QVariant total(const reports::ReportData& data, const QString& label);
// The figure with that label, or none.
[[nodiscard]] std::optional<double> figure(const reports::ReportData& data, const QString& label);
// The index of the first row whose first cell is the text; -1 when none.
[[nodiscard]] int rowOf(const reports::ReportData& data, const QString& first);
