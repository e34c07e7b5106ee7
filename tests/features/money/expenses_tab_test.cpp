/*
 * Checks the expenses tab of the money page. This covers the category bars and chips at different
 * widths, totals, search and category filters, switching to other income, opening rows, loading
 * further pages on scroll, CSV and XLSX export, and the empty state. TabShop fills the current
 * month with nine expenses in eight categories plus one income record, and builds a tab as a child
 * of the /money page. Its count() and rows() report what is visible or loaded, which is what the
 * tests compare.
 */
#include "features/appfixture.h"

#include "core/calc.h"
#include "features/money/expenses_tab.h"
#include "features/money/money_common.h"
#include "platform/fakes.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using money::ExpensesTab;

// A shop whose expenses of this month fall in eight categories, the larger sums first, with one
// other-income record beside them.
struct TabShop {
    explicit TabShop(AppFixture& app) : app(app)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        const QStringList names{"Rent", "Salary", "Electricity", "Internet", "Tea", "Petrol", "Repairs", "Stationery"};
        for (int i = 0; i < names.size(); ++i)
            add(names[i], 8000 - i * 1000, i == 2 ? 180 : 0, i == 4 ? QStringLiteral("Diwali snacks") : QString());
        add(QStringLiteral("Rent"), 500, 0, QStringLiteral("Parking"));
        // The 300 of income is kept out of every expense count and total. It is the one row shown
        // once the tab switches to income.
        Expense interest{.businessId = biz, .date = today().startOfDay(), .category = QStringLiteral("Interest"),
                         .amount = 300, .isIncome = true};
        app.repo->saveExpense(interest);
    }

    void add(const QString& category, double amount, double tax = 0, const QString& note = {})
    {
        Expense e{.businessId = biz, .date = today().startOfDay(), .category = category, .amount = amount,
                  .taxRate = tax > 0 ? 18.0 : 0.0, .taxAmount = tax,
                  .note = note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
        app.repo->saveExpense(e);
    }

    static QDate today() { return QDate::currentDate(); }

    // The tab is parented to the current page, so it is deleted with it. It is sized to the width
    // under test and 800 px high.
    ExpensesTab* open(int width)
    {
        app.open(width, QStringLiteral("/money"));
        tab = new ExpensesTab(AppContext{*app.state, app.services, *app.files, *app.router}, app.page());
        tab->resize(width, 800);
        tab->show();
        AppFixture::settle();
        return tab;
    }

    // Only widgets visible relative to the tab are counted, so bars or chips hidden by the layout
    // are left out.
    [[nodiscard]] int count(const QString& name) const
    {
        int n = 0;
        for (QWidget* w : tab->findChildren<QWidget*>(name))
            n += w->isVisibleTo(tab) ? 1 : 0;
        return n;
    }
    // This is the row count of the list's model, meaning the rows loaded so far rather than all
    // matching records.
    [[nodiscard]] int rows() const { return tab->findChild<QListView*>(QStringLiteral("expenses_tab_list"))->model()->rowCount(); }

    void search(const QString& text)
    {
        tab->findChild<SearchBox*>(QStringLiteral("expenses_tab_search"))->setText(text);
        // The wait of 300 ms in real time lets a search that applies after a delay take effect
        // before settling.
        QTest::qWait(300);
        AppFixture::settle();
    }

    AppFixture& app;
    QString biz;
    ExpensesTab* tab = nullptr;
};

TEST(ExpensesTab, ANarrowWindowShowsSixBarsBesideEveryChip)
{
    AppFixture app;
    TabShop shop(app);
    shop.open(500);
    // At 500 px only six of the eight bars show, but every chip stays: one for all categories plus
    // eight. Widening to 1200 px shows all eight bars.
    EXPECT_EQ(shop.count(QStringLiteral("expenses_tab_bar")), 6);
    EXPECT_EQ(shop.count(QStringLiteral("expenses_tab_chip")), 1 + 8);   // "All categories" and each category
    EXPECT_EQ(shop.rows(), 9);
    EXPECT_EQ(shop.tab->findChild<QLabel*>(QStringLiteral("expenses_tab_count"))->text(), QStringLiteral("9 expenses"));

    shop.tab->resize(1200, 800);
    shop.app.resize(1200);
    AppFixture::settle();
    EXPECT_EQ(shop.count(QStringLiteral("expenses_tab_bar")), 8);
}

TEST(ExpensesTab, SearchAndCategoryNarrowTheListAndTotalsButNotTheBreakdown)
{
    AppFixture app;
    TabShop shop(app);
    shop.open(900);
    ExpensesTab& tab = *shop.tab;
    auto* total = tab.findChild<QLabel*>(QStringLiteral("expenses_tab_total"));
    // The total of 36500 leaves out the income. The GST credit card shows because Electricity
    // carries tax.
    EXPECT_EQ(total->text(), calc::inr(36500));
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("expenses_tab_credit"))->isVisibleTo(&tab));

    // "park" leaves the Rent 500 "Parking" row, which has no GST, so the credit card hides. The
    // breakdown keeps all eight bars.
    shop.search(QStringLiteral("park"));
    EXPECT_EQ(shop.rows(), 1);
    EXPECT_EQ(total->text(), calc::inr(500));
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("expenses_tab_credit"))->isVisibleTo(&tab));
    EXPECT_EQ(shop.count(QStringLiteral("expenses_tab_bar")), 8);
    EXPECT_EQ(tab.filter().search, QStringLiteral("park"));

    // A search that finds nothing shows the empty state while the period's breakdown stays.
    shop.search(QStringLiteral("zzz"));
    EXPECT_TRUE(tab.findChild<QWidget*>(QStringLiteral("expenses_tab_empty"))->isVisibleTo(&tab));
    // With nothing shown, export is disabled.
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("expenses_tab_export"))->isEnabled());
    EXPECT_EQ(shop.count(QStringLiteral("expenses_tab_bar")), 8);

    shop.search(QString());
    // The Rent category leaves 8000 + 500 = 8500 in two rows, and a search then narrows within
    // that category.
    tab.chooseCategory(QStringLiteral("Rent"));
    EXPECT_EQ(shop.rows(), 2);
    EXPECT_EQ(total->text(), calc::inr(8500));
    shop.search(QStringLiteral("parking"));
    EXPECT_EQ(shop.rows(), 1);

    // The other kind drops the chosen category and shows no GST credit.
    tab.setIncome(true);
    EXPECT_FALSE(tab.filter().category);
    EXPECT_EQ(tab.newRoute(), QStringLiteral("/money/expense/new?income=1"));
    shop.search(QString());
    EXPECT_EQ(shop.rows(), 1);
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("expenses_tab_credit"))->isVisibleTo(&tab));
}

TEST(ExpensesTab, ARowOpensItsRecordAndANewRecordShowsUp)
{
    AppFixture app;
    TabShop shop(app);
    shop.open(900);
    auto* list = shop.tab->findChild<QListView*>(QStringLiteral("expenses_tab_list"));
    // Activating the first row navigates to that record's form route.
    Q_EMIT list->activated(list->model()->index(0, 0));
    AppFixture::settle();
    EXPECT_TRUE(app.router->location().startsWith(QStringLiteral("/money/expense/")));

    // Saved while the form covers the tab: read once the tab shows again.
    shop.add(QStringLiteral("Rent"), 10);
    AppFixture::settle();
    EXPECT_EQ(shop.rows(), 9);
    app.router->pop();
    AppFixture::settle();
    EXPECT_EQ(shop.rows(), 10);
}

TEST(ExpensesTab, RowsArriveAPageAtATimeAsThePageScrolls)
{
    AppFixture app;
    TabShop shop(app);
    // The 60 extra Petrol records make 69 expenses. The first load stops at 50, and scrolling to
    // the bottom loads the remaining 19.
    for (int i = 0; i < 60; ++i)
        shop.add(QStringLiteral("Petrol"), 10 + i);
    shop.open(900);
    EXPECT_EQ(shop.rows(), 50); // not the 69 listed
    auto* scroll = shop.tab->findChild<QScrollArea*>(QStringLiteral("expenses_tab_scroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    AppFixture::settle();
    EXPECT_EQ(shop.rows(), 69);
}

// What the exported file holds: the rows of a CSV, or the type of each cell of an XLSX read by openpyxl.
TEST(ExpensesTab, ExportWritesExactlyTheShownRows)
{
    AppFixture app;
    TabShop shop(app);
    shop.open(900);
    shop.search(QStringLiteral("e"));   // Rent ×2, Electricity, Internet, Repairs, Stationery, Petrol (note/category)
    const int shown = shop.rows();
    // The fixture's file panels are the fake ones. nextSavePath picks where the export is written,
    // and lastSuggestedName records the name that was offered.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    // exportShown opens a format dialog, and the named button in the newest overlay picks CSV or
    // Excel.
    const auto exportAs = [&](const char* button, const QString& file) {
        panels.nextSavePath = app.dir.file(file);
        shop.tab->exportShown();
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        ASSERT_FALSE(open.isEmpty());
        QTest::mouseClick(open.back()->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        AppFixture::settle();
    };

    exportAs("format_csv", QStringLiteral("out.csv"));
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("Expenses.csv"));
    QFile csv(app.dir.file(QStringLiteral("out.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QByteArray text = csv.readAll();
    if (text.startsWith("\xEF\xBB\xBF"))   // the byte-order mark spreadsheets read UTF-8 by
        text.remove(0, 3);
    // Each line is trimmed, so a CR before each LF does not affect the comparisons.
    QList<QByteArray> lines = text.trimmed().split('\n');
    for (QByteArray& l : lines)
        l = l.trimmed();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), QByteArray("Date,Number,Category,Party,Mode,GST %,GST,Amount,Note"));
    EXPECT_EQ(lines.size() - 1, shown);
    int rent = 0;
    for (const QByteArray& l : lines.mid(1))
        rent += l.contains(",Rent,") ? 1 : 0;
    EXPECT_EQ(rent, 2);
    // An empty list of expenses gives no export rows.
    EXPECT_EQ(money::expenseExportRows({}).size(), 0);

    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // Without python3 and openpyxl, the rest is skipped. The CSV checks above have already run.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        GTEST_SKIP() << "openpyxl is not installed";
    exportAs("format_excel", QStringLiteral("out.xlsx"));
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("Expenses.xlsx"));
    QProcess read;
    // The script drops rows whose first cell is empty and finds the header row starting with
    // 'Date'. It then checks that columns 5 to 7 (GST %, GST, Amount) are numbers in every data
    // row. It prints the data row count, that flag and the sheet title.
    read.start(python, {QStringLiteral("-c"),
                        QStringLiteral("import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "rows = [r for r in ws.iter_rows(values_only=True) if r and r[0] is not None]\n"
                                       "h = [i for i, r in enumerate(rows) if r[0] == 'Date'][0]\n"
                                       "data = rows[h + 1:]\n"
                                       "ok = all(isinstance(r[c], (int, float)) for r in data for c in (5, 6, 7))\n"
                                       "print(len(data), ok, ws.title)\n"),
                        app.dir.file(QStringLiteral("out.xlsx"))});
    ASSERT_TRUE(read.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()).trimmed(),
              QString::number(shown) + QStringLiteral(" True Expenses"))
        << read.readAllStandardError().toStdString();
}

TEST(ExpensesTab, AnEmptyPeriodSaysSo)
{
    AppFixture app;
    app.addBusiness(QStringLiteral("Shop"));
    app.open(500, QStringLiteral("/money"));
    // A business with no records, with the tab built on the stack, shows the zero total, "0
    // expenses", disabled export and the empty state. The empty state's action leads to the
    // new-expense route.
    ExpensesTab tab(AppContext{*app.state, app.services, *app.files, *app.router});
    tab.show();
    AppFixture::settle();
    EXPECT_NE(tab.findChild<QLabel*>(QStringLiteral("expenses_tab_nothing")), nullptr);
    EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("expenses_tab_total"))->text(), calc::inr(0));
    EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("expenses_tab_count"))->text(), QStringLiteral("0 expenses"));
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("expenses_tab_export"))->isEnabled());
    auto* empty = tab.findChild<QWidget*>(QStringLiteral("expenses_tab_empty"));
    EXPECT_TRUE(empty->isVisibleTo(&tab));
    EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("empty_title"))->text(), QStringLiteral("No expenses yet"));
    empty->findChild<QPushButton*>(QStringLiteral("empty_action"))->click();
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/money/expense/new"));
}

} // namespace
