#pragma once

#include "core/business.h"
#include "core/doc.h"
#include "core/party.h"
#include "ui/appcontext.h"
#include "ui/date_range.h"

#include <QColor>
#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DateRangeButton;
class QGridLayout;
class QLabel;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QToolButton;
class QPushButton;
class QScrollArea;
class QWheelEvent;

namespace parties {

class LedgerModel;
class PagedItems;
class PartyActions;

// How much of its credit limit a party uses: the bar's fill (0..1), colour and the line under it.
struct CreditUse {
    double used = 0;
    double ratio = 0;   // not clamped
    double fill = 0;    // clamped to 0..1
    QColor color;
    QString text;
    bool crossed = false;
};
// Only for a party with a credit limit above 0.
[[nodiscard]] CreditUse creditUse(const Party& party);
// Whether the party shows its loyalty chip: customers with points, or in a business that gives points.
[[nodiscard]] bool showsLoyalty(const Party& party, const Business& business);
// Whether a document shows under the bill filter "all", "unpaid" or "paid".
[[nodiscard]] bool billMatches(const Doc& doc, const QString& filter, const QDate& today = QDate::currentDate());

// One party: the header with its balance, credit and contacts, and the Ledger, Bills, Payments and
// Reminders tabs. Re-reads everything after every committed write.
class PartyDetailView : public QWidget {
    Q_OBJECT
public:
    PartyDetailView(const AppContext& ctx, const QString& id, bool embedded, std::function<void()> onDeleted,
                    QWidget* parent = nullptr);
    ~PartyDetailView() override;

    [[nodiscard]] const DateRange& period() const { return period_; }
    void setPeriod(const DateRange& period);
    void setBillFilter(const QString& filter);
    [[nodiscard]] LedgerModel* ledger() const { return ledger_; }
    [[nodiscard]] const std::optional<Party>& party() const { return party_; }

    // Runs one of the view's actions ("edit", "invoice", "purchase", "pay_in", "pay_out", "share", "print",
    // "remind", "delete").
    void menu(const QString& key);
    // Opens what the ledger line at that row points at.
    void openLedgerRow(int row);

    // Moves to the next tab (+1) or the previous one (-1), as a sideways swipe does; stops at either end.
    void stepTab(int step);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void build();
    void fitTabPages();
    void swipe(QWheelEvent* event);
    void arrangeActions();
    QWidget* buildHeader();
    QWidget* buildLedgerTab();
    QWidget* buildListTab(const QString& key, QWidget* panel, QStandardItemModel* model, QListView** view);
    void reload();
    void fillHeader();
    void fillBills(bool keep);
    void readBills(int offset, int count);
    void fillPayments();
    void readPayments(int offset, int count);
    void fillReminders();
    void readReminders(int offset, int count);
    void placeLedgerHead();

    AppContext ctx_;
    QString id_;
    bool embedded_;
    std::function<void()> onDeleted_;
    std::unique_ptr<PartyActions> actions_;
    std::optional<Party> party_;
    std::shared_ptr<const Business> biz_;
    DateRange period_;
    QString billFilter_ = QStringLiteral("all");

    QStackedWidget* pages_ = nullptr; // the view, or "Party not found"
    QScrollArea* scroll_ = nullptr;   // the header scrolls away above the pinned tab strip
    int swipe_ = 0;                   // sideways scrolling gathered towards a tab change
    bool swiped_ = false;             // one change per gesture
    QElapsedTimer swipeClock_;
    QLabel* name_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* tags_ = nullptr;
    QLabel* contacts_ = nullptr;
    QLabel* balanceWord_ = nullptr;
    QLabel* balance_ = nullptr;
    QLabel* loyalty_ = nullptr;
    QWidget* creditBar_ = nullptr;
    QLabel* creditText_ = nullptr;
    QLabel* pointsWorth_ = nullptr;
    QList<QToolButton*> contactButtons_;
    QPushButton* invoiceButton_ = nullptr;
    QPushButton* purchaseButton_ = nullptr;
    QPushButton* payButton_ = nullptr;
    QPushButton* remindButton_ = nullptr;
    QToolButton* moreButton_ = nullptr;
    QList<QPushButton*> actionButtons_;
    QGridLayout* actionGrid_ = nullptr;
    int actionColumns_ = 0;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* tabPages_ = nullptr;

    LedgerModel* ledger_ = nullptr;
    bool ledgerPeriodRead_ = false; // the ledger holds the current period's lines
    DateRangeButton* periodButton_ = nullptr;
    QList<QLabel*> stats_;
    QWidget* ledgerHead_ = nullptr;
    QListView* ledgerList_ = nullptr;
    QWidget* ledgerEmpty_ = nullptr;

    PagedItems* bills_ = nullptr;
    QListView* billsList_ = nullptr;
    QList<QPushButton*> billChips_;
    QLabel* unpaid_ = nullptr;
    QWidget* billsEmpty_ = nullptr;
    QLabel* billsEmptyTitle_ = nullptr;
    QPushButton* billsEmptyButton_ = nullptr;
    PagedItems* payments_ = nullptr;
    QListView* paymentsList_ = nullptr;
    QLabel* paymentTotals_ = nullptr;
    QWidget* paymentsEmpty_ = nullptr;
    PagedItems* reminders_ = nullptr;
    QListView* remindersList_ = nullptr;
    QPushButton* sendReminder_ = nullptr;
    QLabel* nothingDue_ = nullptr;
    QWidget* remindersEmpty_ = nullptr;
};

// The page of "/parties/:id": the detail view under a title bar with the party's name, Edit and More.
class PartyDetailScreen : public QWidget {
    Q_OBJECT
public:
    PartyDetailScreen(const AppContext& ctx, const QString& id, QWidget* parent = nullptr);
    [[nodiscard]] PartyDetailView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PartyDetailView* view_;
    QWidget* viewport_ = nullptr;
};

} // namespace parties
