#pragma once

#include "features/money/expense_queries.h"
#include "ui/appcontext.h"
#include "ui/date_range.h"

#include <QVariantList>
#include <QWidget>

#include <optional>

class DateRangeButton;
class EmptyState;
class MoneyText;
class QBoxLayout;
class QLabel;
class QListView;
class QScrollArea;
class QTimer;
class QToolButton;
class SearchBox;
class SectionTitle;
class SegmentedButton;

namespace money {

class ExpenseListModel;

// The rows the expenses export writes: headers always in English, the mode in the current language,
// the rates and amounts as numbers.
[[nodiscard]] QStringList expenseExportHeaders();
[[nodiscard]] QList<QVariantList> expenseExportRows(const QList<Expense>& records);

// The money hub's expenses tab: the business's expenses or other income of a period, searched and
// narrowed to one category, with the total, the GST input credit, the period's breakdown by category
// (which ignores the search and the chosen category) and the export of the listed rows. It writes
// nothing; a row opens the expense form. The list reads a page at a time as it scrolls.
class ExpensesTab : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesTab(const AppContext& ctx, QWidget* parent = nullptr);
    ~ExpensesTab() override;

    [[nodiscard]] const ExpenseFilter& filter() const { return filter_; }
    // The route of a new record of the kind shown.
    [[nodiscard]] QString newRoute() const;

    void setIncome(bool income);
    void setPeriod(const DateRange& period);
    // Chooses a category; none, or the chosen one again from a bar, shows all.
    void chooseCategory(const std::optional<QString>& category);
    // Exports every listed row (not only the rows read so far).
    void exportShown();
    // Reads the list, totals and breakdown again.
    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildBreakdown(const ExpenseBreakdown& breakdown);
    void buildChips(const ExpenseBreakdown& breakdown);
    void arrange(int width);
    void fitList();
    void open(const QModelIndex& index);

    AppContext ctx_;
    ExpenseFilter filter_;
    DateRange period_;
    ExpenseBreakdown breakdown_;
    int arrangedWide_ = -1;
    bool stale_ = false;   // the data changed while the tab was hidden
    SegmentedButton* kind_ = nullptr;
    SearchBox* search_ = nullptr;
    QTimer* searchPause_ = nullptr;
    DateRangeButton* periodButton_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    MoneyText* total_ = nullptr;
    QWidget* credit_ = nullptr;
    MoneyText* creditValue_ = nullptr;
    QToolButton* export_ = nullptr;
    QWidget* breakdownCard_ = nullptr;
    QWidget* bars_ = nullptr;
    QLabel* count_ = nullptr;
    QListView* list_ = nullptr;
    ExpenseListModel* model_ = nullptr;
    EmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QBoxLayout* mainColumn_ = nullptr;
    QWidget* side_ = nullptr;
};

} // namespace money
