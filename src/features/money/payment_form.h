#pragma once

#include "core/money_records.h"
#include "core/party.h"
#include "features/money/bill_allocation.h"
#include "ui/appcontext.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QWidget>

#include <optional>

class AppField;
class AppPage;
class ChoiceField;
class DateField;
class KV;
class MoneyText;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class SegmentedButton;

namespace money {

class PartyCard;

// The offered bills as a two-column table over the allocation: the bill (a tick box with its type,
// number, date and balance) and the amount this payment settles on it, typed in place.
class BillTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { billColumn, amountColumn };
    enum Role { tooMuchRole = Qt::UserRole + 1, overdueRole, subtitleRole };

    explicit BillTable(BillAllocation& allocation, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A tick ticks or unticks the bill; text in the amount column is that bill's typed amount.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // After the rows were loaded anew, or after amounts changed.
    void reload();
    void amountsChanged();

Q_SIGNALS:
    // The user ticked or typed: the totals and perhaps the payment amount follow.
    void edited();

private:
    BillAllocation& allocation_;
    QDate today_ = QDate::currentDate();
};

// The page that records a payment received from or paid to a party and settles it against the
// party's open bills ("/money/payment/new?dir=&party=&doc=&mode="), or edits a stored payment
// ("/money/payment/:id/edit"). The spread over the bills lives in BillAllocation; this page shows it.
class PaymentFormScreen : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> dir{};
        std::optional<QString> party{};
        std::optional<QString> doc{};
        std::optional<QString> mode{};
        std::optional<QString> id{};
    };

    PaymentFormScreen(const AppContext& ctx, const Params& params, QWidget* parent = nullptr);
    ~PaymentFormScreen() override;

    [[nodiscard]] const BillAllocation& allocation() const { return alloc_; }
    [[nodiscard]] bool notFound() const { return notFound_; }
    [[nodiscard]] const QString& direction() const { return dir_; }
    [[nodiscard]] const QString& mode() const { return mode_; }
    [[nodiscard]] const std::optional<QString>& accountId() const { return accountId_; }
    [[nodiscard]] const std::optional<Party>& party() const { return party_; }
    [[nodiscard]] bool saving() const { return saving_; }

    // Checks and stores the payment; ignored while a save is under way.
    void save();
    // Opens the party picker.
    void pickParty();
    // The party the picker answered with.
    void partyPicked(const Party& picked);
    void chooseMode(const QString& mode);
    void chooseDirection(const QString& dir);
    void autoOldestFirst();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Draft;
    [[nodiscard]] Draft draft() const;
    void openExisting(const Payment& payment);
    void openNew(const Params& params);
    void loadBills(const Allocations& existing, bool keep, bool addSettled);
    // Reads the party and its bills again after a refused save, keeping the amounts typed.
    void rereadBills();
    void build();
    [[nodiscard]] QWidget* buildFormColumn();
    [[nodiscard]] QWidget* buildSettleColumn();
    [[nodiscard]] QWidget* buildBottomBar();
    void arrange(int width);
    // Reads the accounts with their balances, then shows them.
    void readAccounts();
    // Fills the account drop-down from the accounts read, with the chosen account and its label.
    void showAccounts();
    void showAmount();
    void showParty();
    void showMode();
    void showBills();
    void showTotals();
    [[nodiscard]] double partyDue() const;
    [[nodiscard]] QString title() const;

    AppContext ctx_;
    QString bizId_;
    BillAllocation alloc_;
    BillTable* table_ = nullptr;

    std::optional<Payment> existing_{};
    Allocations stored_{};
    QString dir_ = QStringLiteral("in");
    std::optional<Party> party_{};
    QDateTime date_ = QDateTime::currentDateTime();
    QString mode_ = QStringLiteral("cash");
    std::optional<QString> accountId_{};
    std::optional<QDate> chequeDate_{};
    bool saving_ = false;
    bool notFound_ = false;
    bool writing_ = false;
    QList<Account> accounts_{};

    AppPage* page_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QWidget* columnsBox_ = nullptr;
    QFrame* split_ = nullptr;
    SegmentedButton* dirToggle_ = nullptr;
    PartyCard* partyCard_ = nullptr;
    AppField* amount_ = nullptr;
    DateField* dateField_ = nullptr;
    QList<QPushButton*> modeChips_{};
    QWidget* accountBox_ = nullptr;
    ChoiceField* account_ = nullptr;
    QWidget* chequeBox_ = nullptr;
    AppField* chequeNumber_ = nullptr;
    AppField* chequeBank_ = nullptr;
    DateField* chequeDateField_ = nullptr;
    AppField* reference_ = nullptr;
    AppField* note_ = nullptr;
    QPushButton* autoButton_ = nullptr;
    QLabel* billsNote_ = nullptr;
    QFrame* billsCard_ = nullptr;
    QTableView* bills_ = nullptr;
    KV* totalAmount_ = nullptr;
    KV* totalSettled_ = nullptr;
    KV* totalAdvance_ = nullptr;
    QLabel* bottomLabel_ = nullptr;
    MoneyText* bottomAmount_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace money
