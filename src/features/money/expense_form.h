#pragma once

#include "core/business.h"
#include "core/money_records.h"

#include <QDate>
#include <QString>

#include <optional>

namespace money {

// The GST inside an amount that includes it, and its split. Only the rate and the tax are stored.
struct GstFigures {
    double tax = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;

    // The tax taken out of the amount at the rate (none at a rate of 0 or less): amount × rate ÷
    // (rate + 100), rounded; CGST is half of it rounded and SGST the rest, so the two always add up.
    [[nodiscard]] static GstFigures of(double amount, double rate);
};

// What the expense and other-income form holds, the checks that stop a save, and the record it saves.
// The screen writes every edit into one of these; nothing here needs a window.
struct ExpenseForm {
    std::optional<Expense> stored{};   // the edited record; none for a new one
    bool income = false;
    std::optional<QString> category{};
    QDate date = QDate::currentDate();
    QString mode = QStringLiteral("cash");
    std::optional<QString> accountId{};
    std::optional<QString> partyId{};
    std::optional<QString> partyName{};
    double rate = 0;
    bool igst = false;
    // Once on, a typed GSTIN no longer switches IGST: set by the user's own flip and for a stored record.
    bool igstByHand = false;
    QString amountText{};
    QString gstin{};
    QString note{};

    // What the form needs of the business.
    QString gstType = QStringLiteral("regular");
    QString stateCode{};

    // A new record of the kind, paid from (or into) `cashAccount`, dated today.
    [[nodiscard]] static ExpenseForm forNew(bool income, const Business& business,
                                            const std::optional<QString>& cashAccount,
                                            const QDate& today = QDate::currentDate());
    // The inputs of a stored record. A record left unpaid ("credit") stays so until another mode is chosen.
    [[nodiscard]] static ExpenseForm fromExpense(const Expense& expense, const Business& business);

    [[nodiscard]] bool editing() const { return stored.has_value(); }

    // The amount typed, rounded; a text that is not a number counts as 0.
    [[nodiscard]] double amount() const;
    // GST is taken for an expense of a business registered for GST (regular or composition alike).
    [[nodiscard]] bool gstApplies() const;
    [[nodiscard]] GstFigures figures() const { return GstFigures::of(amount(), rate); }

    // Takes the vendor GSTIN as typed: unless IGST was set by hand, a GSTIN of another state than the
    // business's turns IGST on and one of the same state turns it off; an unknown state changes nothing.
    void onGstin(const QString& text);
    // The user's own flip of IGST; from then on the GSTIN leaves it alone.
    void flipIgst(bool on);
    // Takes a chosen party: its GSTIN fills an empty GSTIN field (never a typed one).
    void setParty(const QString& id, const QString& name, const std::optional<QString>& partyGstin);
    void clearParty();
    // Sets the mode and the account that mode pays from, replacing an account chosen by hand.
    void setMode(const QString& newMode, const std::optional<QString>& modeAccount);

    // The first check that fails, in order ("Choose a category", "Enter an amount", then the GSTIN of an
    // expense); empty when the record can be saved. English; the screen translates it.
    [[nodiscard]] QString error() const;

    // The record to save for the business. A copy (`asCopy`) is a new record, numbered anew, on `onDate`.
    // An expense edited after the business left GST keeps the GST it was stored with.
    [[nodiscard]] Expense build(const QString& businessId, bool asCopy = false,
                                const std::optional<QDate>& onDate = std::nullopt) const;

    // The date a copy for the next month is made on: the same day, or the month's last day when the
    // next month is shorter (31 January gives 28 or 29 February); December runs into January.
    [[nodiscard]] static QDate nextMonth(const QDate& date);
    // An amount as the field shows it: two decimals, a whole amount without them (1500, 1500.50).
    [[nodiscard]] static QString amountField(double amount);
    // A GST rate as the rate list shows it: "18%", "0.10%", "7.50%"; 0 is the caller's "No GST".
    [[nodiscard]] static QString rateText(double rate);
};

} // namespace money
