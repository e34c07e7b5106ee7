#pragma once

#include "core/money_records.h"
#include "features/money/account_queries.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppField;
class AppState;
class ChoiceField;
class DateField;
class KV;
class QCheckBox;
class QLabel;
class SegmentedButton;

namespace ui {
class Overlay;
}

namespace money {

// The panel that adds an account, edits one or deletes one that was never used. Closing it any other
// way than Save or a confirmed delete writes nothing.
class AccountForm : public QWidget {
    Q_OBJECT
public:
    AccountForm(AppState& state, std::optional<Account> account, ui::Overlay* panel);

    // What the fields hold now.
    [[nodiscard]] AccountInput input() const;
    void chooseKind(const QString& kind);
    // Checks the name and saves; the panel closes with "Account saved".
    void save();
    // Refuses an account with transactions, else asks and deletes.
    void remove();

private:
    void showKind();

    AppState& state_;
    std::optional<Account> account_;
    ui::Overlay* panel_;
    SegmentedButton* kind_ = nullptr;
    AppField* name_ = nullptr;
    AppField* opening_ = nullptr;
    AppField* bankName_ = nullptr;
    AppField* accNo_ = nullptr;
    AppField* ifsc_ = nullptr;
    QWidget* accRow_ = nullptr;
    AppField* upi_ = nullptr;
    QCheckBox* default_ = nullptr;
};

// Opens the account form in the shared panel: a new account without one, else that account.
ui::Overlay* showAccountForm(QWidget* context, AppState& state, const std::optional<Account>& account = std::nullopt);

// Adds money to or takes it out of one account. Nothing opens when the business has no account.
class AdjustDialog : public QWidget {
    Q_OBJECT
public:
    AdjustDialog(QList<Account> accounts, const std::optional<QString>& accountId, ui::Overlay* dialog);

    [[nodiscard]] QString accountId() const { return accountId_; }
    [[nodiscard]] bool adding() const;
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QDate date() const;
    [[nodiscard]] QString reason() const;
    // The "New balance" row as shown.
    [[nodiscard]] QString newBalanceText() const;

private:
    void refresh();

    QList<Account> accounts_;
    QString accountId_;
    ChoiceField* account_ = nullptr;
    KV* current_ = nullptr;
    SegmentedButton* direction_ = nullptr;
    AppField* amount_ = nullptr;
    KV* newBalance_ = nullptr;
    DateField* date_ = nullptr;
    AppField* reason_ = nullptr;
};

ui::Overlay* showAdjustDialog(QWidget* context, AppState& state, const std::optional<QString>& accountId = std::nullopt);

// Moves money from one account to another; the "To" list always leaves the source out.
class TransferDialog : public QWidget {
    Q_OBJECT
public:
    TransferDialog(QList<Account> accounts, const std::optional<QString>& fromId, ui::Overlay* dialog);

    [[nodiscard]] QString fromId() const { return fromId_; }
    [[nodiscard]] QString toId() const { return toId_; }
    void chooseFrom(const QString& id);
    void chooseTo(const QString& id);
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QDate date() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] QString nameOf(const QString& id) const;

private:
    void fillTo();

    QList<Account> accounts_;
    QString fromId_;
    QString toId_;
    ChoiceField* from_ = nullptr;
    ChoiceField* to_ = nullptr;
    AppField* amount_ = nullptr;
    DateField* date_ = nullptr;
    AppField* note_ = nullptr;
};

ui::Overlay* showTransferDialog(QWidget* context, AppState& state, const std::optional<QString>& fromId = std::nullopt);

} // namespace money
