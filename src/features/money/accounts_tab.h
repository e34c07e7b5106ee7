#pragma once

#include "core/money_records.h"
#include "ui/appcontext.h"

#include <QFrame>
#include <QList>
#include <QWidget>

class KpiCard;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {
class WindowWidthWatch;
}

namespace money {

class AccountDetailBody;

// One account in the list: its icon, name (with "Default"), what it is, and its balance with a menu of
// Edit, Transfer and Adjust balance. A click or Enter runs the tap action.
class AccountTile : public QFrame {
    Q_OBJECT
public:
    AccountTile(const Account& account, bool selected, QWidget* parent = nullptr);

    [[nodiscard]] const Account& account() const { return account_; }
    // "Bank account · SBI · ••5678 · shop@upi": the parts the account has.
    [[nodiscard]] static QString subtitle(const Account& account);

Q_SIGNALS:
    void tapped();
    // "edit", "transfer" or "adjust".
    void action(const QString& what);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Account account_;
};

// The money screen's accounts tab: the cash and bank totals, transfer, adjustment and the day close,
// and the accounts; on wide windows the chosen account's page beside them.
class AccountsTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountsTab(const AppContext& ctx, QWidget* parent = nullptr);

    [[nodiscard]] const QList<Account>& accounts() const { return accounts_; }
    [[nodiscard]] const QString& selected() const { return selected_; }
    [[nodiscard]] AccountDetailBody* detail() const { return detail_; }
    void tap(const QString& accountId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload();
    void arrange(int width);
    void showDetail();
    void runAction(const Account& account, const QString& what);

    AppContext ctx_;
    QList<Account> accounts_;
    QString selected_;
    bool wide_ = false;
    ui::WindowWidthWatch* widthWatch_ = nullptr;
    QWidget* listPane_ = nullptr;
    QFrame* split_ = nullptr;
    QWidget* detailPane_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    AccountDetailBody* detail_ = nullptr;
    QString detailId_;
    KpiCard* cash_ = nullptr;
    KpiCard* bank_ = nullptr;
    QPushButton* transfer_ = nullptr;
    QPushButton* adjust_ = nullptr;
    QLabel* total_ = nullptr;
    QFrame* listCard_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* empty_ = nullptr;
};

} // namespace money
