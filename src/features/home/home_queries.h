#pragma once

#include "data/repo.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The reads of the home dashboard that only it needs (the newest activity, the figures behind "Needs
// attention", the number of sales bills), and the one read of every figure the dashboard shows. They
// only read, keep nothing between calls and throw what the database throws.
namespace home_queries {

// One line of recent activity: a document or a payment.
struct RecentTx {
    QString kind;     // "doc", "in" (payment received) or "out" (payment made)
    QString title;    // "Invoice INV-12", "Payment in RCT-3"
    QString subtitle; // party (or "Cash sale"), payment mode, date
    double amount = 0;
    QString link;      // "/doc/<id>" or "/money/payment/<id>"
    QString createdAt; // the row's created_at, empty when null; orders the list
    std::optional<QString> status{}; // the payment state of a ledger or cancelled document

    friend bool operator==(const RecentTx&, const RecentTx&) = default;
};

// The figures of the attention card.
struct DashAlerts {
    int lowStockCount = 0;
    int expiringCount = 0;
    int overdueCount = 0;
    double overdueAmount = 0;
    int payableCount = 0;
    double payableAmount = 0;
    int chequeCount = 0;
    double chequeAmount = 0;
    int heldCount = 0;

    friend bool operator==(const DashAlerts&, const DashAlerts&) = default;
};

// The 10 newest documents and payments of the business by created_at, newest first; on equal times
// documents come before payments.
[[nodiscard]] QList<RecentTx> recentTx(Repo& repo, const QString& businessId, const QDate& today = QDate::currentDate());
// Overdue sales and purchases (a bill due today is not yet overdue), pending cheques, low stock,
// expiring batches and held bills.
[[nodiscard]] DashAlerts dashAlerts(Repo& repo, const QString& businessId, const QDate& today = QDate::currentDate());
// Sales bills dated from..to, both included; cancelled bills and returns are not counted.
[[nodiscard]] int salesCount(Repo& repo, const QString& businessId, const QDate& from, const QDate& to);

// A repeating bill whose copy was refused, and where the bill is mended.
struct RefusedCopy {
    RecurringRefusal refusal;
    // The bill's editor, opening on the field at fault when the bill's own checks still find it there
    // ("/doc/<id>/edit?focus=charge_hsn&charge=<name>"), else on the bill as a whole.
    QString fixRoute;

    friend bool operator==(const RefusedCopy&, const RefusedCopy&) = default;
};

// The business's refused copies, each with where its bill is mended.
[[nodiscard]] QList<RefusedCopy> refusedCopies(Repo& repo, const QString& businessId);

// Everything the dashboard shows for one period, read together.
struct DashFigures {
    double sales = 0;        // sales less sales returns, tax included
    int bills = 0;           // salesCount
    double collected = 0;
    double receivable = 0;
    double payable = 0;
    double cashAndBank = 0;  // every account's balance
    double cash = 0;         // the cash accounts' balance
    double expenses = 0;
    double purchases = 0;
    std::optional<SalesProfit> profit{}; // not read while profit is hidden
    QList<DaySales> days{};  // the 30 days ending today
    DashAlerts alerts{};
    QList<RecentTx> recent{};
    Rows topItems{};
    QList<RefusedCopy> refusals{}; // repeating bills whose copies were refused
};

struct DashQuery {
    QString businessId;
    QDate from;
    QDate to;
    QDate today;
    bool hideProfit = false;
};

// Every figure of the dashboard, each from an aggregate or capped read.
[[nodiscard]] DashFigures readDashboard(Repo& repo, const DashQuery& query);

} // namespace home_queries
