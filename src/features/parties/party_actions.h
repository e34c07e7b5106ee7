#pragma once

#include "core/business.h"
#include "core/party.h"
#include "features/parties/party_data.h"
#include "ui/date_range.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;
class QWidget;
class Repo;
class Router;

namespace files {
class Files;
}
namespace ui {
class Overlay;
}

namespace parties {

// "in" when a payment received would settle the party, "out" when a payment made would: by the sign of
// the balance, and for a settled party by its type (a supplier only: "out").
[[nodiscard]] QString settleDir(const Party& party);
// The address of the new-payment form for the party and direction.
[[nodiscard]] QString paymentPath(const Party& party, const QString& direction);
// "To collect ₹250.00", "To pay ₹250.00", or "Settled" within a paisa of zero.
[[nodiscard]] QString balanceLine(double balance);

// The party's statement for a period: the ledger rows as table rows, the totals row, the summary
// figures and the subtitle, every label in the current language.
struct Statement {
    QStringList headers;
    QList<QStringList> rows;
    QStringList footer;
    QList<QPair<QString, QString>> summary;
    QString subtitle;
    double opening = 0;
    double debit = 0;
    double credit = 0;
    double closing = 0;
};
// The ledger bounds of a period: its first day from midnight, its last day to the end of the day.
[[nodiscard]] std::optional<QDateTime> periodStart(const DateRange& period);
[[nodiscard]] std::optional<QDateTime> periodEnd(const DateRange& period);
// "All time", or "01 Apr 2024 – 31 Mar 2025" (today when the period has no end).
[[nodiscard]] QString periodText(const DateRange& period, const QDate& today = QDate::currentDate());
[[nodiscard]] Statement partyStatement(Repo& repo, const Party& party, const DateRange& period,
                                       const QDate& today = QDate::currentDate());
// The statement as an A4 portrait PDF headed by the business.
[[nodiscard]] QByteArray statementPdf(const Business& business, const Statement& statement);
// "Statement <name> <yyyy-MM-dd>".
[[nodiscard]] QString statementName(const Party& party, const QDate& today = QDate::currentDate());

// The operations the party screens share. Each reads what it needs when called; the page it is given
// shows its messages, and once that page is gone the last step (the follow-up action, the toast, the
// output) is dropped.
class PartyActions {
public:
    PartyActions(AppState& state, Router& router, files::Files& files);

    // The sheet of one party's quick actions; "Open" runs open.
    ui::Overlay* showQuickActions(QWidget* page, const Party& party, std::function<void()> open);
    // Pushes the new-payment form for the party and direction ("in" or "out").
    void openPayment(QWidget* page, const Party& party, const QString& direction);
    // Dials the party, or says that no phone is saved.
    void callParty(QWidget* page, const Party& party);
    // Opens an e-mail to the party, or says that no address is saved.
    void emailParty(QWidget* page, const Party& party);
    // Asks, moves the party to the recycle bin and says so; done hears whether it was deleted.
    ui::Overlay* deletePartyFlow(QWidget* page, const Party& party, std::function<void(bool deleted)> done = {});
    // Builds the statement PDF for the period and saves it, or prints it.
    void shareStatement(QWidget* page, const Party& party, const DateRange& period, bool print = false);

    // The panel that sends one party a reminder by WhatsApp or SMS; "whatsapp" focuses its WhatsApp button.
    ui::Overlay* showReminderSheet(QWidget* page, const Party& party, const std::optional<QString>& channel = {});
    // Steps through the rows that have a phone, one WhatsApp reminder at a time.
    ui::Overlay* remindAll(QWidget* page, const QList<DueRow>& rows);

    // Sends the reminder through the channel; logs it and answers true only when the app opened.
    [[nodiscard]] bool sendReminder(const Party& party, const QString& channel, const QString& message, double amount);

private:
    AppState& state_;
    Router& router_;
    files::Files& files_;
};

} // namespace parties
