// The reports hub and the report screen on their routes, over the whole application on a database file:
// what the owner sees, what the files hold, and when the report is read again.
#include "features/appfixture.h"

#include "core/calc.h"
#include "data/repo.h"
#include "features/reports/report_screen.h"
#include "features/reports/report_widgets.h"
#include "features/reports/reports_hub.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "services/pdf_test_tools.h"
#include "state/backgroundreader.h"
#include "support/fixtures.h"
#include "support/statementcounter.h"
#include "ui/controls/apppage.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/simpletable.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using reports::ReportScreen;

// The whole application on a database file, with one business that has a GSTIN. Helpers open a
// report address, wait for it to be drawn, and read widgets by object name.
struct ReportsApp {
    explicit ReportsApp(AppFixture::Options options = {}) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Lotus Traders"), QStringLiteral("27ABCDE1234F1Z5"));
    }

    // `count` sales bills dated today, numbered INV-1 upwards, each of 100 with a cost of 60.
    void bills(int count)
    {
        // Bills are dated today, so both the register's default month and a today range include
        // them.
        const QString today = calc::ymd(QDate::currentDate());
        // All the bills go in within one transaction.
        app.db->tx([&] {
            for (int i = 1; i <= count; ++i)
                fixtures::insertDoc(*app.db, biz, {.date = today, .number = QStringLiteral("INV-%1").arg(i),
                                                   .total = 100, .taxable = 100, .costTotal = 60});
        });
    }

    // Opens the address and waits until the report has been drawn.
    ReportScreen* open(const QString& location, int width = 1200)
    {
        // The address replaces the window's page. A hub or any other page is not a ReportScreen,
        // so the cast gives null and nothing is awaited.
        app.open(width, location);
        auto* screen = dynamic_cast<ReportScreen*>(app.page());
        if (screen)
            drawn(screen);
        return screen;
    }

    // Lets queued refreshes start, then waits for the report's answer to be drawn.
    static void drawn(ReportScreen* screen)
    {
        // Settling first lets the queued run start; waiting at once could see loading() still
        // false and return early. Settling afterwards lets the answer be drawn, and twenty seconds
        // bounds a run that hangs.
        AppFixture::settle();
        EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->loading(); }, 20000));
        AppFixture::settle();
    }

    void hideProfit(bool on)
    {
        // The preferences are copied, changed and written back whole, then settled so screens
        // react before the next check.
        AppPrefs prefs = app.state->prefs().value();
        prefs.hideProfit = on;
        app.state->prefs().update(prefs);
        AppFixture::settle();
    }

    [[nodiscard]] QStringList headers() const
    {
        QStringList out;
        // With no table on the page (a locked, empty or not-found report), the result is an empty
        // list rather than a crash.
        auto* table = app.find<SimpleTable>(QStringLiteral("report_table"));
        if (!table)
            return out;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            out << table->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }

    [[nodiscard]] QString text(const QString& name) const
    {
        auto* label = app.find<QLabel>(name);
        // A label hidden in the window reads as empty text, so a note that is not shown cannot
        // match.
        return label && label->isVisibleTo(app.window.get()) ? label->text() : QString();
    }

    [[nodiscard]] bool visible(const QString& name) const
    {
        auto* w = app.find<QWidget>(name);
        // isVisibleTo asks about the window's own tree, so the check holds even while the test
        // window is not on screen.
        return w && w->isVisibleTo(app.window.get());
    }

    AppFixture app;
    QString biz;
};

// What python3 and openpyxl read from the workbook's first sheet.
QJsonArray workbookRows(const QString& path)
{
    // Runs python3 with openpyxl on the file and prints every row of the first sheet as JSON.
    // default=str turns values JSON lacks, such as dates, into text, and empty cells come out as
    // null. If the script fails, its output is not a JSON array and the result is empty.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "print(json.dumps([[c for c in r] for r in ws.iter_rows(values_only=True)], default=str))\n"),
             path});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

bool hasOpenpyxl()
{
    // Only the import runs: an exit code of zero means openpyxl loads, and the tests that read
    // workbooks skip otherwise.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return probe.waitForFinished(30000) && probe.exitCode() == 0;
}

// Exports the shown report as a workbook to `path` and waits for the file.
bool exportWorkbook(ReportsApp& s, ReportScreen* screen, const QString& path)
{
    // The fake file panel answers the save dialog with nextSavePath instead of asking anyone.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    panels.nextSavePath = path;
    screen->exportTable();
    // exportTable opens a format sheet as an overlay, and the newest overlay is finished with the
    // Excel format as if it had been chosen. The helper returns false if the sheet or the file
    // does not appear within twenty seconds.
    if (!QTest::qWaitFor([&] { return !ui::openOverlays(s.app.window.get()).isEmpty(); }, 20000))
        return false;
    ui::openOverlays(s.app.window.get()).back()->finish(int(files::TableFormat::excel));
    return QTest::qWaitFor([&] { return QFile::exists(path); }, 20000);
}

TEST(ReportScreen, UnknownKeyOrAnotherShopsPartyIsNotFound)
{
    // A second shop owns a party. The first shop is then selected, so that party is foreign to the
    // screen.
    ReportsApp s;
    const QString theirs = s.app.addBusiness(QStringLiteral("Other Shop"));
    const QString theirParty = s.app.repo->saveParty(Party{.businessId = theirs, .name = QStringLiteral("Their customer")});
    s.app.state->businessId().select(s.biz);
    AppFixture::settle();
    // Jobs are counted from here to show that the addresses below read nothing.
    const int jobs = BackgroundReader::jobsStarted();
    // An unknown key, the register's key in the wrong case, and a statement for the other shop's
    // party all land on the not-found panel. Its button leads back to the hub.
    for (const QString& location : QStringList{QStringLiteral("/reports/nope"), QStringLiteral("/reports/Sales_register"),
                                               QStringLiteral("/reports/party_statement?party=") + theirParty}) {
        SCOPED_TRACE(location.toStdString());
        s.open(location, 900);
        ASSERT_TRUE(s.visible(QStringLiteral("report_not_found")));
        EXPECT_EQ(s.app.page()->findChild<AppPage*>()->title(), QStringLiteral("Report"));
        auto* back = s.app.find<QWidget>(QStringLiteral("report_not_found"))->findChild<QPushButton*>();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->text(), QStringLiteral("All reports"));
        back->click();
        AppFixture::settle();
        EXPECT_EQ(s.app.router->location(), QStringLiteral("/reports"));
    }
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs) << "nothing is read for an address that names no report";
}

TEST(ReportScreen, UnknownOptionAndPeriodFallBackToAllAndAllTime)
{
    ReportsApp s;
    s.bills(2);
    // Both the option and the period in the address are unknown values.
    ReportScreen* screen = s.open(QStringLiteral("/reports/sales_register?opt=bogus&range=bogus"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->choice().option, QStringLiteral("all"));
    EXPECT_TRUE(s.app.find<QPushButton>(QStringLiteral("report_option_all"))->isChecked());
    EXPECT_FALSE(s.app.find<QPushButton>(QStringLiteral("report_option_due"))->isChecked());
    EXPECT_EQ(s.app.find<QPushButton>(QStringLiteral("report_range"))->text(), QStringLiteral("All time"));
    // Over all time, both bills are shown.
    EXPECT_EQ(screen->result()->rows.size(), 2);

    // Choosing an option runs the report for it.
    s.app.find<QPushButton>(QStringLiteral("report_option_paid"))->click();
    ReportsApp::drawn(screen);
    EXPECT_EQ(screen->choice().option, QStringLiteral("paid"));
    // The fixture bills match no row under paid, so the empty state shows. The run count includes
    // the first run made on open.
    EXPECT_TRUE(s.visible(QStringLiteral("report_empty")));
    EXPECT_EQ(screen->runs(), 2);

    // Back on all bills, a row opens its bill above the report.
    s.app.find<QPushButton>(QStringLiteral("report_option_all"))->click();
    ReportsApp::drawn(screen);
    // Going back to all makes a third run rather than reusing the first answer.
    EXPECT_EQ(screen->runs(), 3);
    QTableView* view = s.app.find<SimpleTable>(QStringLiteral("report_table"))->view();
    // Scrolling brings row 1 on screen, so the click on its column 1 cell lands.
    view->scrollTo(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
    AppFixture::settle();
    // value_or("none") makes a row without a link fail the comparison instead of throwing.
    EXPECT_EQ(s.app.router->location(), screen->result()->links->at(1).value_or(QStringLiteral("none")));
}

TEST(ReportScreen, HiddenProfitLocksProfitReportsWithoutReadingAndDropsProfitColumns)
{
    // hide_profit is set before the window opens, so the first draw already hides profit.
    ReportsApp s({.prefs = {{QStringLiteral("hide_profit"), true}}});
    s.bills(3);
    {
        const int jobs = BackgroundReader::jobsStarted();
        // The counter records the statements run on the window's connection while this block
        // lasts.
        StatementCounter counter(*s.app.db);
        ReportScreen* screen = s.open(QStringLiteral("/reports/profit_loss"));
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(s.visible(QStringLiteral("report_locked")));
        EXPECT_EQ(BackgroundReader::jobsStarted(), jobs);
        // No statement touched documents or expenses on the window's connection, so the locked
        // report read no figures there.
        for (const QString& sql : counter.statements())
            EXPECT_FALSE(sql.contains(QStringLiteral("documents")) || sql.contains(QStringLiteral("expenses")))
                << sql.toStdString();
        // A locked report offers no print, PDF or export action.
        for (const char* action : {"report_print", "report_pdf", "report_excel", "report_export"})
            EXPECT_FALSE(s.visible(QString::fromLatin1(action))) << action;
        EXPECT_FALSE(screen->result());

        // Turning the preference off shows the report where it stands.
        s.hideProfit(false);
        ReportsApp::drawn(screen);
        EXPECT_FALSE(s.visible(QStringLiteral("report_locked")));
        EXPECT_TRUE(s.visible(QStringLiteral("report_statement")));
        EXPECT_TRUE(s.visible(QStringLiteral("report_print")));
        // Hiding profit again restores the preference for the register checks below.
        s.hideProfit(true);
    }

    ReportScreen* screen = s.open(QStringLiteral("/reports/sales_register?range=all"));
    ASSERT_NE(screen, nullptr);
    // A non-empty header list keeps the next check from passing on an empty table.
    EXPECT_FALSE(s.headers().isEmpty());
    EXPECT_FALSE(s.headers().contains(QStringLiteral("Profit"))) << s.headers().join(u',').toStdString();
    // No figure tile carries the gross profit label as its tooltip.
    for (const auto* tile : s.app.window->findChildren<reports::StatTile*>())
        EXPECT_NE(tile->findChild<QLabel*>(QStringLiteral("report_stat_label"))->toolTip(), QStringLiteral("Gross profit"));
    if (!hasOpenpyxl())
        GTEST_SKIP() << "openpyxl not installed";
    // The workbook made from the register must drop the profit column too.
    const QString path = QDir(s.app.dir.path()).filePath(QStringLiteral("register.xlsx"));
    ASSERT_TRUE(exportWorkbook(s, screen, path));
    const QJsonArray rows = workbookRows(path);
    ASSERT_GE(rows.size(), 3);
    // Row 2 holds the headers, after the title and an empty row.
    const QJsonArray header = rows[2].toArray();
    EXPECT_FALSE(header.contains(QJsonValue(QStringLiteral("Profit"))));
    EXPECT_TRUE(header.contains(QJsonValue(QStringLiteral("Bill no."))));
}

TEST(ReportScreen, ShowsFiveHundredRowsWhileFilesCarryAll)
{
    ReportsApp s;
    // 501 bills is one more than the screen shows.
    s.bills(501);
    ReportScreen* screen = s.open(QStringLiteral("/reports/sales_register?range=all"));
    ASSERT_NE(screen, nullptr);
    auto* table = s.app.find<SimpleTable>(QStringLiteral("report_table"));
    ASSERT_NE(table, nullptr);
    // The screen stops at 500 bill rows, and the note gives the full count and points to export.
    EXPECT_EQ(table->model()->dataRowCount(), 500);
    EXPECT_EQ(s.text(QStringLiteral("report_row_note")), QStringLiteral("Showing first 500 of 501 rows. Export to see all."));
    EXPECT_EQ(s.text(QStringLiteral("report_tap_hint")), QStringLiteral("Tap a row to open it."));

    // Every bill reaches the PDF: saved through the dialog, its last page names the 501st bill.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    const QString pdfPath = QDir(s.app.dir.path()).filePath(QStringLiteral("register.pdf"));
    panels.nextSavePath = pdfPath;
    // makePdf(false) saves to a file. busy is true at once, and the PDF button stays disabled
    // until the file is written.
    screen->makePdf(false);
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(s.app.find<QToolButton>(QStringLiteral("report_pdf"))->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy(); }, 60000));
    EXPECT_TRUE(s.app.find<QToolButton>(QStringLiteral("report_pdf"))->isEnabled());
    // messages collects what the application showed; an empty list means the save reported no
    // error.
    EXPECT_TRUE(s.app.messages.isEmpty()) << s.app.messages.join(u'\n').toStdString();
    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // The text check needs pdftotext and is left out where it is missing.
    if (pdftools::has(QStringLiteral("pdftotext"))) {
        const QString text = pdftools::text(bytes);
        EXPECT_TRUE(text.contains(QStringLiteral("INV-501"))) << "the 501st bill";
        EXPECT_TRUE(text.contains(QStringLiteral("Total")));
    }

    // Print hands the same report to the print dialog under the file name.
    auto& printer = static_cast<platform::fakes::FakePrintService&>(*s.app.services.printer);
    // makePdf(true) hands the PDF to the fake print service instead of a file, and exactly one job
    // arrives, named as the report.
    screen->makePdf(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy(); }, 60000));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("Sales register"));

    if (!hasOpenpyxl())
        GTEST_SKIP() << "openpyxl not installed";
    const QString path = QDir(s.app.dir.path()).filePath(QStringLiteral("register.xlsx"));
    ASSERT_TRUE(exportWorkbook(s, screen, path));
    const QJsonArray rows = workbookRows(path);
    // The title, an empty row, the headers, 501 bills and the totals.
    ASSERT_EQ(rows.size(), 3 + 501 + 1);
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Sales register"));
    // In the workbook the bill number is column 1. The last bill sits at row 503: three leading
    // rows plus 500 bills come before it.
    EXPECT_EQ(rows[503].toArray()[1].toString(), QStringLiteral("INV-501"));
    EXPECT_EQ(rows[504].toArray()[0].toString(), QStringLiteral("Total"));
}

TEST(ReportScreen, ExactlyFiveHundredRowsShowWithoutTheNote)
{
    ReportsApp s;
    s.bills(500);
    ASSERT_NE(s.open(QStringLiteral("/reports/sales_register?range=all")), nullptr);
    // Exactly 500 bills fill the table and no note appears, so the note is only for more than 500
    // rows.
    EXPECT_EQ(s.app.find<SimpleTable>(QStringLiteral("report_table"))->model()->dataRowCount(), 500);
    EXPECT_FALSE(s.visible(QStringLiteral("report_row_note")));
}

TEST(ReportScreen, RunsAgainOnlyForAWriteAndOnlyOnce)
{
    ReportsApp s;
    s.bills(3);
    // Opening the address counts as the first run.
    ReportScreen* screen = s.open(QStringLiteral("/reports/sales_register?range=all"), 1200);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->runs(), 1);
    const int jobs = BackgroundReader::jobsStarted();

    // Resizing across the layouts, covering and showing again: nothing is read.
    for (int width : {500, 900, 1200})
        s.app.resize(width);
    // Pushing an unknown address covers the screen, and popping shows it again.
    s.app.router->push(QStringLiteral("/reports/nope"));
    AppFixture::settle();
    s.app.router->pop();
    AppFixture::settle();
    // The short wait gives any stray late run time to show up before counting.
    QTest::qWait(50);
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs);
    EXPECT_EQ(screen->runs(), 1);

    // One write: the shown report is read once more, and shows the new bill.
    s.bills(1);
    // Waits for the second run to finish drawing, not just to start.
    EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->runs() == 2 && !screen->loading(); }, 20000));
    AppFixture::settle();
    QTest::qWait(50);
    // Exactly one more background job ran, so the write made one run and no more.
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs + 1);
    EXPECT_EQ(screen->runs(), 2);
    EXPECT_EQ(screen->result()->rows.size(), 4);
}

TEST(ReportScreen, PartyStatementAsksForAPartyFirst)
{
    ReportsApp s;
    // The party belongs to this shop, yet the statement opens without one chosen.
    const QString party = s.app.repo->saveParty(Party{.businessId = s.biz, .name = QStringLiteral("Asha Stores")});
    const int jobs = BackgroundReader::jobsStarted();
    ReportScreen* screen = s.open(QStringLiteral("/reports/party_statement"));
    ASSERT_NE(screen, nullptr);
    // Without a party the screen asks for one, offers no export or print, and starts no read.
    EXPECT_TRUE(s.visible(QStringLiteral("report_pick_party")));
    EXPECT_FALSE(s.visible(QStringLiteral("report_export")));
    EXPECT_FALSE(s.visible(QStringLiteral("report_print")));
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs);

    // setParty picks the party the way the chip would.
    screen->setParty(s.app.repo->party(party));
    ReportsApp::drawn(screen);
    EXPECT_FALSE(s.visible(QStringLiteral("report_pick_party")));
    EXPECT_EQ(s.app.find<QPushButton>(QStringLiteral("report_party"))->text(), QStringLiteral("Asha Stores"));
    // The chip shows the chosen name and has no clear button, and the single run shows that
    // picking made one read.
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("report_party_clear")), nullptr);
    EXPECT_EQ(screen->runs(), 1);
}

TEST(ReportScreen, PointInTimeReportShowsAsOfAndItsEmptyText)
{
    ReportsApp s;
    ReportScreen* screen = s.open(QStringLiteral("/reports/stock_summary"));
    ASSERT_NE(screen, nullptr);
    // A point-in-time report shows an as-of chip with today's date in place of the period chip.
    EXPECT_EQ(s.app.find<QPushButton>(QStringLiteral("report_as_of"))->text(),
              QStringLiteral("As of ") + calc::dateStr(QDate::currentDate()));
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("report_range")), nullptr);
    // A new business holds no stock, so the empty state shows the text for a report with no data
    // yet.
    auto* empty = s.app.find<QWidget>(QStringLiteral("report_empty"));
    ASSERT_NE(empty, nullptr);
    QStringList texts;
    for (const QLabel* l : empty->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("There is no data for this report yet."))) << texts.join(u'|').toStdString();
}

TEST(ReportScreen, AccountAndGodownChipsNeedTwoToChooseFrom)
{
    ReportsApp s;
    // A new business has one cash account and one godown.
    struct Case {
        const char* location;
        const char* chip;
    };
    // With one cash account and one godown there is nothing to choose between, so neither chip is
    // made.
    const QList<Case> cases{{"/reports/cash_book", "report_account"}, {"/reports/godown_stock", "report_godown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        s.open(QString::fromLatin1(c.location));
        EXPECT_EQ(s.app.find<QWidget>(QString::fromLatin1(c.chip)), nullptr);
    }
    // A bank account does not count toward the cash book's choice.
    s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("SBI"), .kind = QStringLiteral("bank")});
    s.open(QStringLiteral("/reports/cash_book"));
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("report_account")), nullptr) << "a bank account is no cash account";

    // A second godown and a second cash account give each chip two entries to choose from.
    s.app.repo->saveGodown(Godown{.businessId = s.biz, .name = QStringLiteral("Back room")});
    s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("Counter 2"), .kind = QStringLiteral("cash")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ReportScreen* screen = s.open(QString::fromLatin1(c.location));
        auto* chip = s.app.find<reports::MenuChip>(QString::fromLatin1(c.chip));
        ASSERT_NE(chip, nullptr);
        const QList<QAction*> entries = chip->menu()->actions();
        // The first entry is all, with empty data, and then one entry per account or godown. The
        // third entry is the one picked.
        ASSERT_EQ(entries.size(), 3) << "all, then each of the two";
        EXPECT_TRUE(entries[0]->data().toString().isEmpty());
        const QString value = entries[2]->data().toString();
        const QString name = entries[2]->text();
        entries[2]->trigger(); // the chips are made again for the choice
        ReportsApp::drawn(screen);
        // The picked id lands in the choice field that matches the chip.
        const auto chosen = QString::fromLatin1(c.chip) == u"report_account" ? screen->choice().accountId : screen->choice().godownId;
        EXPECT_EQ(chosen, value);
        // The chip is looked up again because the old one was replaced, and it now shows the
        // picked name. Each screen has run twice: once on open and once for the pick.
        EXPECT_EQ(s.app.find<reports::MenuChip>(QString::fromLatin1(c.chip))->label(), name);
        EXPECT_EQ(screen->runs(), 2);
    }
}

// Another range or a write makes the rows on screen old at once: print, PDF and export wait for the new
// rows, and the file then holds them under the new range's name.
TEST(ReportScreen, FilesWaitForTheRowsOfANewRangeOrAWrite)
{
    ReportsApp s;
    // One bill dated 40 days back falls outside a today range, so today shows three bills and all
    // time shows four.
    const QDate today = QDate::currentDate();
    fixtures::insertDoc(*s.app.db, s.biz, {.date = calc::ymd(today.addDays(-40)), .number = QStringLiteral("OLD-1"),
                                           .total = 100, .taxable = 100});
    s.bills(3);
    ReportScreen* screen = s.open(QStringLiteral("/reports/sales_register?range=all"));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->result()->rows.size(), 4);
    auto* excel = s.app.find<QToolButton>(QStringLiteral("report_excel"));
    auto* pdf = s.app.find<QToolButton>(QStringLiteral("report_pdf"));
    EXPECT_TRUE(screen->upToDate());
    EXPECT_TRUE(excel->isEnabled());

    // Today only, and Export and PDF pressed at once: nothing is made from the four rows still shown.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    // setRange marks the shown rows as old at once, before the new run answers.
    screen->setRange(DateRange::presets(QStringLiteral("today")));
    EXPECT_FALSE(screen->upToDate());
    EXPECT_FALSE(excel->isEnabled());
    EXPECT_FALSE(pdf->isEnabled());
    // The buttons show only their icons: their tooltips say why they do nothing.
    EXPECT_EQ(excel->toolTip(), QStringLiteral("Updating…"));
    EXPECT_EQ(pdf->toolTip(), QStringLiteral("Updating…"));
    // While the rows are old, the click, exportTable and makePdf all do nothing: no busy state, no
    // format sheet and no save dialog.
    QTest::mouseClick(excel, Qt::LeftButton);
    screen->exportTable();
    screen->makePdf(false);
    EXPECT_FALSE(screen->busy());
    ReportsApp::drawn(screen);
    EXPECT_TRUE(ui::openOverlays(s.app.window.get()).isEmpty()) << "no format sheet for the old rows";
    EXPECT_EQ(panels.saveCalls, 0);
    // After the draw, the today range shows three bills and the buttons come back with their usual
    // tooltips.
    EXPECT_EQ(screen->result()->rows.size(), 3);
    EXPECT_TRUE(screen->upToDate());
    EXPECT_TRUE(excel->isEnabled());
    EXPECT_EQ(excel->toolTip(), QStringLiteral("Excel / CSV"));
    EXPECT_EQ(pdf->toolTip(), QStringLiteral("PDF"));

    // A write does the same, from the moment it commits.
    s.bills(1);
    // Right after the write commits, the screen counts itself out of date, before any run starts.
    EXPECT_FALSE(screen->upToDate());
    EXPECT_FALSE(excel->isEnabled());
    ReportsApp::drawn(screen);
    ASSERT_TRUE(screen->upToDate());

    const QString path = QDir(s.app.dir.path()).filePath(QStringLiteral("today.xlsx"));
    ASSERT_TRUE(exportWorkbook(s, screen, path));
    // The suggested name carries the new range's ends, both today, in ISO form.
    EXPECT_EQ(panels.lastSuggestedName,
              QStringLiteral("Sales register %1_%1.xlsx").arg(calc::ymd(today)));
    if (!hasOpenpyxl())
        GTEST_SKIP() << "openpyxl not installed";
    const QJsonArray rows = workbookRows(path);
    // The title, an empty row, the headers, today's four bills and the totals.
    ASSERT_EQ(rows.size(), 3 + 4 + 1);
    // Rows 3 to 6 are today's four bills, with the bill number in column 1; the old bill is
    // absent.
    for (int r = 3; r < 7; ++r)
        EXPECT_TRUE(rows[r].toArray()[1].toString().startsWith(QStringLiteral("INV-"))) << r;
}

// The account, category and godown chips read their lists beside the window (names only, no balance
// summed), and a write that leaves them as they were does not make the chips again.
TEST(ReportScreen, PickListsAreReadBesideTheWindowAndChipsStayThroughOtherWrites)
{
    ReportsApp s;
    // A second cash account, so the account chip appears with all plus two entries.
    s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("Counter 2"), .kind = QStringLiteral("cash")});
    // From here the counter watches the window's connection, while the pick lists are read by the
    // reader.
    StatementCounter window(*s.app.db);
    ReportScreen* screen = s.open(QStringLiteral("/reports/cash_book"));
    ASSERT_NE(screen, nullptr);
    // listReads counts the pick-list reads, and there is one on open.
    EXPECT_EQ(screen->listReads(), 1);
    auto* chip = s.app.find<reports::MenuChip>(QStringLiteral("report_account"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->menu()->actions().size(), 3);

    // Bills and a godown leave the cash accounts as they were: the report runs again, the chip stays.
    s.bills(2);
    s.app.repo->saveGodown(Godown{.businessId = s.biz, .name = QStringLiteral("Back room")});
    ReportsApp::drawn(screen);
    EXPECT_EQ(screen->runs(), 2);
    // The same chip pointer proves the chip was not made again.
    EXPECT_EQ(s.app.find<reports::MenuChip>(QStringLiteral("report_account")), chip);

    // A new account reaches the chip.
    s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("Counter 3"), .kind = QStringLiteral("cash")});
    // The new cash account causes a fresh read and a remade chip, now holding all plus three
    // entries.
    ReportsApp::drawn(screen);
    auto* again = s.app.find<reports::MenuChip>(QStringLiteral("report_account"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->menu()->actions().size(), 4);
    // Every list was read on the reader's connection: the window's ran no account query.
    for (const QString& sql : window.statements())
        EXPECT_FALSE(sql.contains(QStringLiteral("FROM accounts")) && !sql.startsWith(QStringLiteral("INSERT")))
            << sql.toStdString();

    // A report without list chips reads no list, also after a write.
    ReportScreen* register_ = s.open(QStringLiteral("/reports/sales_register?range=all"));
    ASSERT_NE(register_, nullptr);
    // After a write the register runs again but still reads no list.
    s.bills(1);
    ReportsApp::drawn(register_);
    EXPECT_EQ(register_->listReads(), 0);
}

// ---- the hub

QStringList cardIds(const AppFixture& app)
{
    // Collects the ids of the cards visible in the window, in child order. Cards hidden themselves
    // or through a parent are skipped.
    QStringList out;
    for (const auto* card : app.window->findChildren<reports::ReportCard*>())
        if (card->isVisibleTo(app.window.get()))
            out << card->reportId();
    return out;
}

TEST(ReportsHub, SearchFeatureSwitchesAndLocks)
{
    // Profit is hidden from the start, and the business has a GSTIN, so the GST banner shows.
    ReportsApp s({.prefs = {{QStringLiteral("hide_profit"), true}}});
    s.app.open(1200, QStringLiteral("/reports"));
    auto* hub = dynamic_cast<reports::ReportsHub*>(s.app.page());
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(s.visible(QStringLiteral("reports_gst_banner")));
    // Batches and godowns are off in a new business, so their cards are absent.
    EXPECT_FALSE(cardIds(s.app).contains(QStringLiteral("batch_expiry")));
    EXPECT_FALSE(cardIds(s.app).contains(QStringLiteral("godown_stock")));
    // Each card is locked exactly when its catalogue entry is a profit report.
    for (const auto* card : s.app.window->findChildren<reports::ReportCard*>())
        EXPECT_EQ(card->locked(), reports::reportDef(card->reportId())->profit) << card->reportId().toStdString();

    // Typing into the search box, spaces and capitals included, filters the same way hubSections
    // does.
    QTest::keyClicks(s.app.find<QWidget>(QStringLiteral("reports_search"))->findChild<QLineEdit*>(), QStringLiteral("  PROFIT "));
    AppFixture::settle();
    EXPECT_EQ(cardIds(s.app), (QStringList{"sales_items", "profit_loss", "bill_profit", "item_profit"}));
    // The banner hides during a search, and a section with no hit is not made at all, so its
    // widget is not found.
    EXPECT_FALSE(s.visible(QStringLiteral("reports_gst_banner")));
    EXPECT_TRUE(s.visible(QStringLiteral("reports_section_business")));
    EXPECT_EQ(s.app.find<QWidget>(QStringLiteral("reports_section_money")), nullptr);

    // setSearch sets the query directly, and a query with no hit shows the hub's empty state.
    hub->setSearch(QStringLiteral("zzz"));
    AppFixture::settle();
    EXPECT_TRUE(cardIds(s.app).isEmpty());
    EXPECT_TRUE(s.visible(QStringLiteral("reports_empty")));

    // Batches turned on in the settings add their report without reopening the hub.
    hub->setSearch(QString());
    JsonMap settings;
    settings.insert(QStringLiteral("enable_batch"), true);
    // Turning batches on in the business settings is a write that the open hub follows.
    s.app.repo->updateSettings(s.biz, settings);
    AppFixture::settle();
    EXPECT_TRUE(cardIds(s.app).contains(QStringLiteral("batch_expiry")));

    // A card opens its report above the hub.
    s.app.find<reports::ReportCard>(QStringLiteral("report_card_day_book"))->click();
    AppFixture::settle();
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/reports/day_book"));
}

TEST(ReportsHub, SectionRunsTwoCardsAt899AndThreeAt900)
{
    ReportsApp s;
    s.app.open(1200, QStringLiteral("/reports"));
    auto* grid = s.app.find<QWidget>(QStringLiteral("reports_grid_sales"));
    ASSERT_NE(grid, nullptr);
    // For each width, the grid's layout is given that width and the height it asks for at that
    // width.
    for (const auto& [width, perRow] : {std::pair{899, 2}, std::pair{900, 3}, std::pair{559, 1}}) {
        grid->layout()->setGeometry(QRect(0, 0, width, grid->layout()->heightForWidth(width)));
        QList<int> tops;
        for (const auto* card : grid->findChildren<reports::ReportCard*>())
            tops << card->geometry().top();
        // The cards in the first row share the first card's top, so counting that top gives the
        // cards per row.
        EXPECT_EQ(tops.count(tops.first()), perRow) << width;
    }
}

TEST(ReportsHub, NoGstBannerForABusinessOutsideGst)
{
    ReportsApp s;
    // Setting the GST type to none places the business outside GST, and the hub then leaves out
    // the banner.
    Business b = *s.app.repo->business(s.biz);
    b.gstType = QStringLiteral("none");
    s.app.repo->saveBusiness(b);
    s.app.open(900, QStringLiteral("/reports"));
    EXPECT_FALSE(s.visible(QStringLiteral("reports_gst_banner")));
}

} // namespace
