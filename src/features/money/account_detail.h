#pragma once

#include "features/money/account_queries.h"
#include "ui/appcontext.h"
#include "ui/date_range.h"

#include <QAbstractListModel>
#include <QWidget>

#include <optional>

class AppPage;
class DateRangeButton;
class EmptyState;
class KV;
class MoneyText;
class QLabel;
class QListView;
class QToolButton;

namespace money {

class TintIcon;

// One account's transactions over a period, newest first, read a page at a time as the list scrolls,
// each with the balance just after it; the period's figures come from one aggregate read.
class AccountTxnModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    AccountTxnModel(Repo& repo, QString businessId, QObject* parent = nullptr);

    void setAccount(const QString& accountId, const DateRange& period);
    // Re-reads the figures and as many rows as were shown.
    void reload();
    // Every transaction of the period, newest first: what the statement prints.
    [[nodiscard]] QList<AccountTxn> whole();

    [[nodiscard]] const AccountFigures& figures() const { return figures_; }
    [[nodiscard]] const AccountTxn& txn(int row) const { return rows_.at(row); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    AccountQueries queries_;
    QString accountId_;
    DateRange period_;
    AccountFigures figures_;
    QList<AccountTxn> rows_;
};

// Where a tap on a transaction leads: its payment, its expense or income, or the cheques; none for
// transfers and adjustments.
[[nodiscard]] std::optional<QString> txnTarget(const AccountTxn& txn);

// One account's page below its title bar: what the account is with its balance, the period's figures,
// its transactions with the running balance, and the statement. The accounts tab shows it beside the
// list on wide windows.
class AccountDetailBody : public QWidget {
    Q_OBJECT
public:
    AccountDetailBody(const AppContext& ctx, QString accountId, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<Account>& account() const { return account_; }
    [[nodiscard]] AccountTxnModel* model() const { return model_; }
    [[nodiscard]] const DateRange& period() const { return period_; }
    void setPeriod(const DateRange& period);
    // "pdf", "print" or "table".
    void exportStatement(const QString& choice);
    // The statement as a PDF of the period as shown.
    [[nodiscard]] QByteArray statementPdf();
    [[nodiscard]] QString statementTitle() const;
    void openRow(int row);

Q_SIGNALS:
    // The account was read again (renamed, gone, or its figures moved).
    void loaded();

private:
    void build();
    void reload();

    AppContext ctx_;
    QString accountId_;
    DateRange period_;
    std::optional<Account> account_;
    AccountTxnModel* model_ = nullptr;
    QWidget* content_ = nullptr;
    EmptyState* notFound_ = nullptr;
    TintIcon* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* details_ = nullptr;
    MoneyText* balance_ = nullptr;
    DateRangeButton* range_ = nullptr;
    KV* opening_ = nullptr;
    KV* moneyIn_ = nullptr;
    KV* moneyOut_ = nullptr;
    KV* closing_ = nullptr;
    QLabel* count_ = nullptr;
    QListView* list_ = nullptr;
    EmptyState* empty_ = nullptr;
};

// The page "/money/account/:id": the account's name as the title, an edit button, and its body.
class AccountDetailScreen : public QWidget {
    Q_OBJECT
public:
    AccountDetailScreen(const AppContext& ctx, const QString& accountId, QWidget* parent = nullptr);

    [[nodiscard]] AccountDetailBody* body() const { return body_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccountDetailBody* body_;
    QWidget* viewport_ = nullptr;
};

} // namespace money
