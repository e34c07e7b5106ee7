// The GST report screens inside the whole application: the period bar, the table panel's limit,
// total and exports, and the GSTR-1, GSTR-3B and CMP-08 screens over a real database.
#include "features/gst/gst_period_bar.h"
#include "features/gst/gst_problems.h"
#include "features/gst/gst_reports.h"
#include "features/gst/report_view.h"

#include "gst_app.h"
#include "core/business.h"
#include "core/i18n.h"
#include "core/party.h"
#include "services/gst_export/gstsummary.h"
#include "state/backgroundreader.h"
#include "ui/appcontext.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/simpletable.h"
#include "ui/dialogs.h"
#include "ui/route.h"
#include "ui/router.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using gstapp::GstApp;
using gstapp::hasTool;
using gstapp::buyerGstin;

// The PDF's text as pdftotext lays it out.
QString pdfText(const QString& path)
{
    // Runs pdftotext with the output file "-", so the text comes back on standard output. The wait
    // is capped at 30 seconds and its result is not checked, so if the tool is absent or hangs the
    // caller gets whatever was read, possibly an empty string.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The date passed to GstApp acts as today (25 March 2025), so March 2025 is the latest period the
// bar may move to, and the calendar's upper bound is one month later.
TEST(GstPeriodBarTest, NextStopsAtTodaysPeriodAndTheRangeStartsWithGst)
{
    GstApp s(QDateTime(QDate(2025, 3, 25), QTime(10, 0)));
    // The first argument is the window width; later tests pass 1400, 900 and 500 to get the wide
    // and narrow layouts of the same screen.
    s.app.open(900, QStringLiteral("/gst/gstr3b"));
    auto* bar = s.app.find<GstPeriodBar>(QStringLiteral("gst_period_bar"));
    ASSERT_NE(bar, nullptr);
    // The bar follows the shared period holder, so setting the holder directly is enough to update
    // the arrows and the label.
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    // March 2025 holds today, so Next is disabled here; from February it is enabled because March
    // is still reachable.
    EXPECT_FALSE(bar->next()->isEnabled());
    EXPECT_EQ(bar->label()->toolTip(), QStringLiteral("March 2025"));
    s.holder().set(GstPeriod::month(QDate(2025, 2, 1)));
    EXPECT_TRUE(bar->next()->isEnabled());
    QTest::mouseClick(bar->next(), Qt::LeftButton);
    EXPECT_EQ(s.holder().value().from, QDate(2025, 3, 1));
    // A second click from March must not move on to April, since April starts after today; the
    // holder keeps 1 March.
    QTest::mouseClick(bar->next(), Qt::LeftButton);
    EXPECT_EQ(s.holder().value().from, QDate(2025, 3, 1)) << "a period starting after today is out of reach";

    // The range picker: nothing before GST began, a month past today at most; dismissing changes nothing.
    bar->pickRange();
    // pickRange opens the calendar as the topmost overlay over the bar; the test reaches the
    // calendar through that overlay.
    ui::Overlay* picker = ui::topOverlay(bar);
    ASSERT_NE(picker, nullptr);
    auto* cal = picker->findChild<QCalendarWidget*>();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->minimumDate(), QDate(2017, 7, 1));
    // Today plus one month: 25 March 2025 becomes 25 April 2025.
    EXPECT_EQ(cal->maximumDate(), QDate(2025, 4, 25));
    // QCalendarWidget ignores a selection outside its minimum and maximum, so the selected date
    // does not change.
    cal->setSelectedDate(QDate(2017, 6, 30));
    EXPECT_NE(cal->selectedDate(), QDate(2017, 6, 30)) << "30 June 2017 cannot be picked";
    // Dismissing the picker without choosing must leave the held period a month, not turn it into
    // a custom range.
    picker->dismiss();
    AppFixture::settle();
    EXPECT_EQ(s.holder().value().kind, PeriodKind::month);

    // Custom: no arrows.
    s.holder().set(GstPeriod::custom(QDate(2025, 1, 1), QDate(2025, 1, 15)));
    // A custom range has no neighbouring period, so both arrows are hidden rather than just
    // disabled, and the kind selector reads "custom".
    EXPECT_TRUE(bar->previous()->isHidden());
    EXPECT_TRUE(bar->next()->isHidden());
    EXPECT_EQ(bar->kinds()->value(), QStringLiteral("custom"));
}

TEST(GstPeriodBarTest, QuarterOnlyShowsAHeldMonthAsItsQuarterWithoutStoringIt)
{
    // The second argument makes the business a composition dealer, which is what takes the CMP-08
    // screen to quarters only.
    GstApp s(QDateTime(QDate(2025, 8, 25), QTime(10, 0)), QStringLiteral("composition"));
    // The held period is set to the month of May before the screen opens, to check how a
    // quarter-only screen reads a month it did not choose.
    s.holder().set(GstPeriod::month(QDate(2025, 5, 1)));
    s.app.open(900, QStringLiteral("/gst/cmp08"));
    auto* bar = s.app.find<GstPeriodBar>(QStringLiteral("gst_period_bar"));
    ASSERT_NE(bar, nullptr);
    // The kind selector offers no "month" segment on this screen, so the held May can only be
    // shown as a quarter.
    EXPECT_EQ(bar->kinds()->segment(QStringLiteral("month")), nullptr);
    EXPECT_EQ(bar->kinds()->value(), QStringLiteral("quarter"));
    // April–June is the first quarter of the financial year that starts in April, hence "FY
    // 2025-26".
    EXPECT_EQ(bar->label()->toolTip(), QStringLiteral("Apr–Jun 2025 (FY 2025-26)"));
    // Only the display is a quarter; the holder still stores the month of May until a control of
    // the bar is used.
    EXPECT_EQ(s.holder().value().kind, PeriodKind::month);
    EXPECT_EQ(s.holder().value().from, QDate(2025, 5, 1));
    // Using a control of the bar stores a quarter.
    QTest::mouseClick(bar->previous(), Qt::LeftButton);
    EXPECT_EQ(s.holder().value().kind, PeriodKind::quarter);
    // Previous from April–June is January–March, so the stored quarter starts on 1 January 2025.
    EXPECT_EQ(s.holder().value().from, QDate(2025, 1, 1));
}

TEST(TablesPanelTest, DrawsFourHundredRowsTotalsAllAndExportsAll)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    s.app.open(900, QStringLiteral("/gst/tax_rate_summary"));
    // The tax rate summary screen is used only to get a GstPage with a TablesPanel; the panel's
    // content is replaced by hand below.
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    TablesPanel* panel = page->panel();

    // Three columns: text, money and rate. The rate column carries a third flag, false, which the
    // amount column does not.
    GTable t{QStringLiteral("Rows"),
             {{QStringLiteral("Name"), ColKind::text}, {QStringLiteral("Amount"), ColKind::money},
              {QStringLiteral("GST rate"), ColKind::rate, false}}};
    // 401 rows is one more than the panel draws, so the limit label, the totals and the export can
    // be checked on a table that is cut short.
    for (int i = 0; i < 401; ++i)
        t.rows.append({QStringLiteral("r%1").arg(i), 1234567.891, 18.0});
    panel->setContent(PanelContent{QStringLiteral("Big"), {t}});
    auto* view = panel->findChild<SimpleTable*>(QStringLiteral("gst_table"));
    ASSERT_NE(view, nullptr);
    // Only 400 data rows are drawn, and the totals row sits right after them at model row 400.
    EXPECT_EQ(view->model()->dataRowCount(), 400);
    EXPECT_TRUE(view->model()->isTotalsRow(400));
    const QModelIndex first = view->model()->index(0, 1);
    // Money uses Indian digit grouping: 1234567.891 is shown as 12,34,567.89.
    EXPECT_EQ(first.data().toString(), QStringLiteral("12,34,567.89"));
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), QStringLiteral("18%"));
    // 401 × 12,34,567.891 = 49,50,61,724.291, rounded once.
    EXPECT_EQ(view->model()->index(400, 1).data().toString(), QStringLiteral("49,50,61,724.29"));
    auto* limit = panel->findChild<QLabel*>(QStringLiteral("gst_table_limit"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text(), QStringLiteral("Showing first 400 of 401. Export to see all rows."));

    // At exactly 400 rows nothing is cut, so the limit label must be gone and not just hidden with
    // old text.
    t.rows.removeLast();
    panel->setContent(PanelContent{QStringLiteral("Big"), {t}});
    EXPECT_EQ(panel->findChild<SimpleTable*>(QStringLiteral("gst_table"))->model()->dataRowCount(), 400);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("gst_table_limit")), nullptr) << "400 rows all drawn";
    // The 401st row is put back before the export, so the file must hold the row the screen did
    // not draw.
    t.rows.append({QStringLiteral("r400"), 1234567.891, 18.0});
    panel->setContent(PanelContent{QStringLiteral("Big"), {t}});

    // The workbook is read back with python3 and openpyxl; without them the export check is
    // skipped and the drawing checks above still count.
    if (!hasTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}))
        GTEST_SKIP() << "openpyxl is not installed";
    // The app's file service is a fake here. nextSavePath chooses where the next save lands, and
    // the fake records the name that was suggested.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    const QString path = s.app.dir.file(QStringLiteral("big.xlsx"));
    panels.nextSavePath = path;
    // exportSheet opens a format sheet as the top overlay; finishing it with the Excel format
    // value starts the save.
    panel->exportSheet();
    ui::Overlay* sheet = ui::topOverlay(panel);
    ASSERT_NE(sheet, nullptr);
    sheet->finish(int(files::TableFormat::excel));
    // The file is written without blocking the test, so it polls for up to ten seconds before
    // checking the name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    // The suggested name is the panel title followed by the period as month and year, MMYYYY. With
    // today 10 May 2025 the screen is on April 2025, as the GSTR-3B PDF test also shows.
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("Big_042025.xlsx"));
    QProcess read;
    // The script skips empty rows, finds the header row by its "Name" cell and prints: the data
    // rows minus the totals row, the last row's label and amount, and the first row's amount and
    // rate.
    read.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, openpyxl\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                               "rows = [r for r in ws.iter_rows(values_only=True) if r and r[0] is not None]\n"
                               "h = [i for i, r in enumerate(rows) if r[0] == 'Name'][0]\n"
                               "data = rows[h + 1:]\n"
                               "print(len(data) - 1, data[-1][0], data[-1][1], data[0][1], data[0][2])\n"),
                path});
    ASSERT_TRUE(read.waitForFinished(60000));
    // 401 data rows plus a "Total" row. The total is rounded to paise, the amount is stored
    // rounded, and the rate is written as the number 18 rather than "18%".
    EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()).trimmed(),
              QStringLiteral("401 Total 495061724.29 1234567.89 18"))
        << read.readAllStandardError().toStdString();
}

TEST(Gstr1ScreenTest, AnInvoiceAtTwoRatesShowsTwoB2bRows)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    // The buyer has a GSTIN (buyerGstin) and state code 27, so its invoice is listed under B2B.
    const QString buyer = s.app.repo->saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Bharat Retail"),
                                                      .gstin = buyerGstin, .stateCode = QStringLiteral("27")});
    // One invoice with two lines at different rates becomes two B2B rows, one per rate, so the
    // chip counts 2.
    s.sale(QDate(2025, 4, 12), buyer, {GstApp::line(1000, 18), GstApp::line(1000, 5)});
    s.app.open(900, QStringLiteral("/gst/gstr1"));
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    auto* chip = s.app.find<QPushButton>(QStringLiteral("gst_chip_0"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("B2B (2)"));
    auto* view = s.app.find<SimpleTable>(QStringLiteral("gst_table"));
    ASSERT_NE(view, nullptr);
    // The 5% row comes first.
    EXPECT_EQ(view->model()->index(0, 5).data().toString(), QStringLiteral("5%"));
    // The invoice value, 1000 × 1.18 + 1000 × 1.05 = 2,230.00, is shown on the first row of the
    // invoice only. The second row leaves it blank and the totals row counts it once.
    EXPECT_EQ(view->model()->index(0, 11).data().toString(), QStringLiteral("2,230.00"));
    EXPECT_EQ(view->model()->index(1, 11).data().toString(), QString());
    EXPECT_EQ(view->model()->index(2, 11).data().toString(), QStringLiteral("2,230.00")) << "the total counts it once";

    // Another chip, then new data: the choice stays.
    QTest::mouseClick(s.app.find<QPushButton>(QStringLiteral("gst_chip_6")), Qt::LeftButton);
    // A sale with no party; the wait ends once the first summary figure reads 2, that is once the
    // recompute includes this bill.
    s.sale(QDate(2025, 4, 13), std::nullopt, {GstApp::line(100, 5)});
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->view().panel.summary[0].second == u"2"; }, 10000));
    EXPECT_EQ(page->panel()->selected(), 6);
}

TEST(Gstr1ScreenTest, ComputesOnceForABurstAndNeverForAResizeOrWhileHidden)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    s.app.open(900, QStringLiteral("/gst/gstr1"));
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    // The spy counts the page's shown signal, used below to know that results from the burst of
    // writes have come through.
    QSignalSpy shown(page, &GstPage::shown);

    // jobsStarted is a count over the whole process, so the test compares it with a value taken
    // just before each step.
    const int before = BackgroundReader::jobsStarted();
    // Resizing to a narrow width and back changes the layout only; the figures must not be
    // recomputed.
    s.app.resize(500);
    s.app.resize(1200);
    AppFixture::settle();
    EXPECT_EQ(BackgroundReader::jobsStarted(), before);

    // Five writes in a row must start a single background job, not five; the first summary figure
    // then counts the five bills.
    for (int i = 0; i < 5; ++i)
        s.sale(QDate(2025, 4, 10 + i), std::nullopt, {GstApp::line(100, 5)});
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && shown.size() >= 1; }, 10000));
    EXPECT_EQ(BackgroundReader::jobsStarted(), before + 1);
    EXPECT_EQ(page->view().panel.summary[0].second, QStringLiteral("5"));

    // Covered by another page: writes are remembered, computed once when it shows again.
    s.app.router->push(QStringLiteral("/gst/gstr2"));
    AppFixture::settle();
    auto* top = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_TRUE(GstApp::computed(top));
    // Taken after the top page's own first compute, so the count that follows covers only the two
    // sales.
    const int covered = BackgroundReader::jobsStarted();
    s.sale(QDate(2025, 4, 20), std::nullopt, {GstApp::line(100, 5)});
    s.sale(QDate(2025, 4, 21), std::nullopt, {GstApp::line(100, 5)});
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !top->busy(); }, 10000));
    EXPECT_EQ(BackgroundReader::jobsStarted(), covered + 1) << "only the page on top computed";
    // On pop the page underneath computes once for both writes it missed: one more job, and the
    // count goes from 5 to 7.
    s.app.router->pop();
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->view().panel.summary[0].second == u"7"; }, 10000));
    EXPECT_EQ(BackgroundReader::jobsStarted(), covered + 2);
}

// The links of a warnings card: each line's text by its link, in order.
QList<std::pair<QString, QString>> linksOf(const QLabel* lines)
{
    // Captures a numeric href and the anchor's text. The text cannot contain '<', so it is the
    // label's HTML-escaped text, and callers compare it with toHtmlEscaped.
    static const QRegularExpression anchor(QStringLiteral(R"re(<a href="(\d+)"[^>]*>([^<]*)</a>)re"));
    QList<std::pair<QString, QString>> out;
    // globalMatch walks the label's rich text from start to end, so the pairs keep the order the
    // lines are shown in.
    for (auto it = anchor.globalMatch(lines->text()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(1), m.captured(2)});
    }
    return out;
}

// Every check before filing is a link reached by Tab that opens the place it names: the bill for its
// missing codes, the buyer's form for a GSTIN the portal refuses.
TEST(Gstr1ScreenTest, EachProblemLineOpensItsPlace)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    // "27KIRAN" is not a GSTIN the portal accepts; the bill below also carries it as its own
    // partyGstin.
    const QString buyer = s.app.repo->saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Kiran Stores"),
                                                      .gstin = QStringLiteral("27KIRAN"), .stateCode = QStringLiteral("27")});
    Doc wrongGstin(s.bizId, DocType::sale);
    wrongGstin.date = QDate(2025, 4, 3).startOfDay();
    wrongGstin.partyId = buyer;
    wrongGstin.partyName = QStringLiteral("Kiran Stores");
    wrongGstin.partyGstin = QStringLiteral("27KIRAN");
    wrongGstin.lines = {GstApp::line(500, 5)};
    const QString gstinBill = s.app.repo->saveDoc(wrongGstin);
    DocLine noCode = GstApp::line(800, 5);
    // Clearing the line's code gives the "HSN/SAC missing on some items" check; the freight charge
    // without a code gives a separate line for the same bill.
    noCode.hsn.reset();
    Doc noHsn(s.bizId, DocType::sale);
    noHsn.date = QDate(2025, 4, 9).startOfDay();
    noHsn.lines = {noCode};
    noHsn.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 18}};
    const QString hsnBill = s.app.repo->saveDoc(noHsn);
    // Numbers are given when a bill is saved, so they are read back to build the expected problem
    // texts.
    const QString gstinNumber = s.app.repo->doc(gstinBill)->number;
    const QString hsnNumber = s.app.repo->doc(hsnBill)->number;

    s.app.open(900, QStringLiteral("/gst/gstr1"));
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    auto* lines = page->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(linksOf(lines).size(), 3) << lines->text().toStdString();

    // Tab from the top of the page comes to the lines.
    s.app.window->activateWindow();
    // Tab is pressed from whatever has focus, at most 80 times, until the problem lines get focus;
    // if they never do, the expectation after the loop fails.
    page->setFocus();
    for (int i = 0; i < 80 && QApplication::focusWidget() != lines; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), lines) << "the problem lines are not reached by Tab";

    struct Case {
        QString line;
        QString location;
    };
    // The GSTIN problem opens the buyer's party form; each code problem opens the bill, with a
    // focus query naming the field and, for a charge, the charge's name.
    const Case cases[] = {
        {gstinNumber + QStringLiteral(": GSTIN \"27KIRAN\" is not valid, reported as unregistered (B2C)."),
         QStringLiteral("/parties/") + buyer + QStringLiteral("/edit")},
        {hsnNumber + QStringLiteral(": HSN/SAC missing on some items."),
         QStringLiteral("/doc/") + hsnBill + QStringLiteral("/edit?focus=line_hsn")},
        {hsnNumber + QStringLiteral(": Freight has no HSN/SAC code; the portal refuses the file"),
         QStringLiteral("/doc/") + hsnBill + QStringLiteral("/edit?focus=charge_hsn&charge=Freight")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The page and its label are fetched again on each pass, because every case navigates away
        // and pops back before the next.
        page = dynamic_cast<GstPage*>(s.app.page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
        lines = page->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
        QString link;
        for (const auto& [href, text] : linksOf(lines))
            if (text == c.line.toHtmlEscaped())
                link = href;
        // An empty href means no link with the expected text was found; the label's rich text is
        // printed to show what was there.
        ASSERT_FALSE(link.isEmpty()) << lines->text().toStdString();
        // Emitting linkActivated acts like clicking the link without hit-testing; clickLink below
        // covers real pointer clicks.
        Q_EMIT lines->linkActivated(link);
        AppFixture::settle();
        EXPECT_EQ(s.app.router->location(), c.location);
        s.app.router->pop();
        AppFixture::settle();
    }
}

// The keyboard on the problem lines, in English and Hindi: the first Tab onto them marks the first
// line, Enter opens its bill at once, and Tab / Shift+Tab walk the lines and leave them at either end.
TEST(Gstr1ScreenTest, FirstTabMarksAProblemLineAndEnterOpensIt)
{
    for (const char* code : {"en", "hi"}) {
        SCOPED_TRACE(code);
        GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
        // The language is set after GstApp is built and before the screen opens, so the problem
        // lines are drawn in that language.
        i18n::setCurrentLang(QString::fromLatin1(code));
        // Two charges without a SAC code: two lines, each leading to the bill.
        Doc bill(s.bizId, DocType::sale);
        bill.date = QDate(2025, 4, 9).startOfDay();
        bill.lines = {GstApp::line(800, 5)};
        // Two charges with no code give exactly two problem lines, both leading to the same bill.
        bill.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 18},
                        Charge{.name = QStringLiteral("Packing"), .amount = 40, .taxRate = 18}};
        const QString billId = s.app.repo->saveDoc(bill);

        s.app.open(900, QStringLiteral("/gst/gstr1"));
        auto* page = dynamic_cast<GstPage*>(s.app.page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(GstApp::computed(page));
        // Shared by both rounds. It fetches the current page again and makes sure the window is
        // active, since keyboard focus needs an active window, then tabs until the lines take
        // focus.
        const auto tabOnto = [&](QLabel*& lines) {
            page = dynamic_cast<GstPage*>(s.app.page());
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
            lines = page->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
            ASSERT_NE(lines, nullptr);
            s.app.window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(s.app.window.get()));
            page->setFocus();
            for (int i = 0; i < 80 && QApplication::focusWidget() != lines; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), lines) << "the problem lines are not reached by Tab";
        };
        QLabel* lines = nullptr;
        tabOnto(lines);
        const auto* card = page->findChild<WarningsCard*>(QStringLiteral("gst_warnings"));
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(linksOf(lines).size(), 2) << lines->text().toStdString();
        // gst_problems::shown turns a stored warning into the text on screen, which in Hindi
        // differs from the English stored in the card.
        const QString first = gst_problems::shown(card->warnings()[0]);
        const QString second = gst_problems::shown(card->warnings()[1]);
        if (QString::fromLatin1(code) == u"hi") {
            EXPECT_NE(first, card->warnings()[0]) << "the line reads in Hindi";
        }

        // Marked on arrival: Enter opens the bill without a second Tab.
        EXPECT_EQ(lines->selectedText(), first);
        QTest::keyClick(lines, Qt::Key_Return);
        AppFixture::settle();
        EXPECT_TRUE(s.app.router->location().startsWith(QStringLiteral("/doc/") + billId)) << s.app.router->location().toStdString();
        s.app.router->pop();
        AppFixture::settle();

        // Coming back from the bill and tabbing in again starts on the first line once more.
        tabOnto(lines);
        EXPECT_EQ(lines->selectedText(), first);
        // Inside the card, Tab moves the selection to the next line and keeps focus on the label.
        // Past the last line focus leaves and the selection is cleared.
        QTest::keyClick(lines, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), lines);
        EXPECT_EQ(lines->selectedText(), second);
        QTest::keyClick(lines, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), lines) << "Tab past the last line leaves the card";
        EXPECT_FALSE(lines->hasSelectedText());
        // Shift+Tab from the next widget enters the card on its last line. Going back past the
        // first line leaves the card the other way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), lines);
        EXPECT_EQ(lines->selectedText(), second) << "Shift+Tab comes back onto the last line";
        QTest::keyClick(lines, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(lines->selectedText(), first);
        QTest::keyClick(lines, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), lines) << "Shift+Tab before the first line leaves the card";
    }
}

// Clicks the link of the warnings card whose target is `href`, found where the pointer over the lines
// says it hovers that link.
bool clickLink(QLabel* lines, const QString& href)
{
    // Set by the label's linkHovered signal, so the link under the pointer is known from the label
    // itself rather than computed from the text layout.
    QString hovered;
    const QMetaObject::Connection watch =
        QObject::connect(lines, &QLabel::linkHovered, lines, [&hovered](const QString& link) { hovered = link; });
    bool clicked = false;
    // Moves the pointer over the label in a 6 by 4 pixel grid and clicks at the first point where
    // the hovered link is the wanted one. Returns false if no point ever hovers it.
    for (int y = 2; y < lines->height() && !clicked; y += 4) {
        for (int x = 2; x < lines->width() && !clicked; x += 6) {
            QTest::mouseMove(lines, QPoint(x, y));
            if (hovered == href) {
                QTest::mouseClick(lines, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
                clicked = true;
            }
        }
    }
    // The connection is removed before returning because the lambda writes to the local hovered; a
    // later hover would otherwise write to a variable that no longer exists.
    QObject::disconnect(watch);
    return clicked;
}

// Clicks the problem line that reads `line` on the GST page shown, once its figures are there.
void clickProblemLine(AppFixture& app, const QString& line)
{
    // Uses ASSERT inside a void helper: a failure returns only from the helper, which is why
    // callers check HasFatalFailure afterwards.
    auto* page = dynamic_cast<GstPage*>(app.page());
    ASSERT_NE(page, nullptr);
    // Waits for the figures and at least one warning, so the label already holds the lines before
    // they are searched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && !page->view().warnings.isEmpty(); }, 10000));
    auto* lines = page->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
    ASSERT_NE(lines, nullptr);
    QString href;
    for (const auto& [link, text] : linksOf(lines))
        if (text == line.toHtmlEscaped())
            href = link;
    ASSERT_FALSE(href.isEmpty()) << lines->text().toStdString();
    ASSERT_TRUE(clickLink(lines, href));
}

// Each line leads to the document it was made from, on the field that mends it: with both number
// prefixes empty an invoice and a credit note are both "1", and the charge of each without a code
// opens that document with that charge's code field focused.
TEST(Gstr1ScreenTest, AnInvoiceAndACreditNoteOfOneNumberEachOpenTheirOwn)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    // With both number prefixes empty, the first sale and the first credit note are both numbered
    // "1", so only the link target can tell their problem lines apart.
    JsonMap prefixes;
    prefixes.insert(QStringLiteral("prefix_sale"), QString());
    prefixes.insert(QStringLiteral("prefix_sale_return"), QString());
    s.app.repo->updateSettings(s.bizId, prefixes);
    Doc invoice(s.bizId, DocType::sale);
    invoice.date = QDate(2025, 4, 4).startOfDay();
    invoice.lines = {GstApp::line(1000, 18)};
    invoice.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 18}};
    const QString invoiceId = s.app.repo->saveDoc(invoice);
    Doc note(s.bizId, DocType::saleReturn);
    note.date = QDate(2025, 4, 8).startOfDay();
    note.refDocId = invoiceId;
    note.lines = {GstApp::line(500, 18)};
    // Handling has a code and Pickup does not, so the note's problem is on its second charge row
    // and the case expects row 1.
    note.charges = {Charge{.name = QStringLiteral("Handling"), .amount = 20, .taxRate = 18, .hsn = QStringLiteral("9965")},
                    Charge{.name = QStringLiteral("Pickup"), .amount = 50, .taxRate = 18}};
    const QString noteId = s.app.repo->saveDoc(note);
    ASSERT_EQ(s.app.repo->doc(invoiceId)->number, QStringLiteral("1"));
    ASSERT_EQ(s.app.repo->doc(noteId)->number, QStringLiteral("1"));

    struct Case {
        QString line;
        QString docId;
        int charge; // the row of the charge whose code is focused
    };
    const Case cases[] = {
        {QStringLiteral("1: Freight has no HSN/SAC code; the portal refuses the file"), invoiceId, 0},
        {QStringLiteral("1: Pickup has no HSN/SAC code; the portal refuses the file"), noteId, 1},
    };
    // Each case is run at two widths, since the editor's layout differs between them and the
    // charge field must be focused and in view in both.
    for (int width : {900, 500}) {
        s.app.open(width, QStringLiteral("/gst/gstr1"));
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.line).arg(width).toStdString());
            clickProblemLine(s.app, c.line);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            AppFixture::settle();
            QWidget* editor = s.app.page();
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->objectName(), QStringLiteral("doc_editor"));
            // splitLocation separates the path from the query, so the check is only about which
            // document opened, not the focus parameters.
            EXPECT_EQ(routing::splitLocation(s.app.router->location()).first,
                      QStringLiteral("/doc/") + c.docId + QStringLiteral("/edit"));
            const QList<QWidget*> rows = editor->findChildren<QWidget*>(QStringLiteral("charge_row"));
            ASSERT_GT(rows.size(), c.charge);
            QWidget* code = rows[c.charge]->findChild<QWidget*>(QStringLiteral("charge_hsn"));
            ASSERT_NE(code, nullptr);
            // The window's focus (the offscreen platform may leave the window itself inactive).
            EXPECT_EQ(code->window()->focusWidget(), code);
            // In view, where the owner types the code at once.
            QWidget* viewport = code->parentWidget();
            // The viewport is the widget whose parent is the QScrollArea. The code field must lie
            // fully inside it, not just be focused somewhere below the fold.
            while (viewport && !qobject_cast<QScrollArea*>(viewport->parentWidget()))
                viewport = viewport->parentWidget();
            ASSERT_NE(viewport, nullptr);
            EXPECT_TRUE(viewport->rect().contains(QRect(code->mapTo(viewport, QPoint(0, 0)), code->size())));
            // The typed digits must reach the charge's code field itself; the static_cast relies
            // on charge_hsn being a QLineEdit.
            QTest::keyClicks(code->window()->focusWidget(), QStringLiteral("9965"));
            EXPECT_EQ(static_cast<QLineEdit*>(code)->text(), QStringLiteral("9965"));
            s.app.router->pop();
            AppFixture::settle();
        }
    }
}

// The texts a part of the page shows, joined, to tell whether a key changed what it says.
QString shownText(QWidget* part)
{
    // Labels first, then line edits, joined with '|'. A missing part gives an empty string, so it
    // compares equal only to another missing part.
    QStringList texts;
    if (!part)
        return {};
    for (const QLabel* label : part->findChildren<QLabel*>())
        texts << label->text();
    for (const QLineEdit* edit : part->findChildren<QLineEdit*>())
        texts << edit->text();
    return texts.join(u'|');
}

// The bill opened from "HSN/SAC missing on some items" keeps the keyboard on the line without a code
// once the page has settled, in both layouts and whether the lines are a table or cards: digits typed
// there never reach the bill discount, and the bill's figures stay as they were.
TEST(Gstr1ScreenTest, TheLineWithoutACodeKeepsTheKeyboardOnTheBillItOpens)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    // Only the second line, Sugar, has no code; the keyboard must land on that row and not on the
    // first.
    DocLine sugar = GstApp::line(300, 5);
    sugar.name = QStringLiteral("Sugar");
    sugar.hsn.reset();
    Doc bill(s.bizId, DocType::sale);
    bill.date = QDate(2025, 4, 9).startOfDay();
    bill.lines = {GstApp::line(800, 5), sugar};
    const QString billId = s.app.repo->saveDoc(bill);
    const QString problem = s.app.repo->doc(billId)->number + QStringLiteral(": HSN/SAC missing on some items.");

    struct Case {
        const char* name;
        int width;
        const char* row; // what each line is drawn as
    };
    // 1400 draws the lines as a table with wide_line_row rows; 900 and 500 draw them as
    // phone_line_card cards, with two columns and one column.
    const Case cases[] = {{"line table", 1400, "wide_line_row"},
                          {"two columns, lines as cards", 900, "phone_line_card"},
                          {"one column", 500, "phone_line_card"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.app.open(c.width, QStringLiteral("/gst/gstr1"));
        clickProblemLine(s.app, problem);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        // Waits for the editor to settle fully, so any focus change made after opening has already
        // happened before focus is checked.
        QTest::qWait(1500);

        QWidget* editor = s.app.page();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->objectName(), QStringLiteral("doc_editor"));
        const QList<QWidget*> rows = editor->findChildren<QWidget*>(QLatin1String(c.row));
        ASSERT_EQ(rows.size(), 2);
        QWidget* focus = editor->window()->focusWidget();
        ASSERT_NE(focus, nullptr);
        // Focus is on the Sugar row or inside it, and visible.
        EXPECT_TRUE(focus == rows[1] || rows[1]->isAncestorOf(focus)) << focus->objectName().toStdString();
        EXPECT_TRUE(focus->isVisible());

        QWidget* discount = editor->findChild<QWidget*>(QStringLiteral("adjust_bill_discount"));
        ASSERT_NE(discount, nullptr);
        const QString discountBefore = shownText(discount);
        const QString totalBefore = shownText(editor->findChild<QWidget*>(QStringLiteral("summary_card")));
        // Digits typed on the row must not end up in the bill discount: the discount's texts and
        // the summary card stay the same.
        QTest::keyClicks(focus, QStringLiteral("25"));
        QTest::qWait(100);
        EXPECT_EQ(shownText(editor->findChild<QWidget*>(QStringLiteral("adjust_bill_discount"))), discountBefore);
        EXPECT_EQ(shownText(editor->findChild<QWidget*>(QStringLiteral("summary_card"))), totalBefore);
        // No bill discount line appears in the summary either.
        EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("sum_bill_discount")), nullptr);

        // Enter opens that line on its code, where the owner types it at once.
        QTest::keyClick(editor->window()->focusWidget(), Qt::Key_Return);
        AppFixture::settle();
        QWidget* code = editor->window()->findChild<QWidget*>(QStringLiteral("le_hsn"));
        ASSERT_NE(code, nullptr);
        ASSERT_NE(editor->window()->focusWidget(), nullptr);
        EXPECT_TRUE(code->isAncestorOf(editor->window()->focusWidget()));
        QTest::keyClicks(editor->window()->focusWidget(), QStringLiteral("1701"));
        auto* codeText = qobject_cast<QLineEdit*>(editor->window()->focusWidget());
        ASSERT_NE(codeText, nullptr);
        EXPECT_EQ(codeText->text(), QStringLiteral("1701"));
        // Escape leaves the line editor before the pop, so the pop leaves the bill rather than an
        // open line editor.
        QTest::keyClick(codeText, Qt::Key_Escape);
        AppFixture::settle();
        s.app.router->pop();
        AppFixture::settle();
    }
}

// A problem line reads in Hindi on a Hindi screen: the bill's number stays, the text is the table's
// with the values put back.
TEST(WarningsCardTest, ProblemLinesReadInHindi)
{
    // The language is switched before the card is built; the card adds "• " in front of each line
    // it shows.
    i18n::setCurrentLang(QStringLiteral("hi"));
    WarningsCard card;
    card.setWarnings({QStringLiteral("INV-4: HSN/SAC missing on some items.")});
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("gst_warnings_lines"))->text(),
              QString::fromUtf8("• INV-4: कुछ आइटम पर HSN/SAC नहीं है।"));

    struct Case {
        const char* english;
        const char* hindi;
    };
    // Known English texts are matched with their values (bill number, GSTIN, distance, number)
    // carried over into the Hindi text. A text with no match comes back unchanged.
    const Case cases[] = {
        {"INV-8: Freight has no HSN/SAC code; the portal refuses the file", "INV-8: भाड़ा का HSN/SAC कोड नहीं है; पोर्टल यह फ़ाइल नहीं लेगा"},
        {"INV-2: GSTIN \"27KIRAN\" is not valid, reported as unregistered (B2C).",
         "INV-2: GSTIN \"27KIRAN\" सही नहीं है, बिना रजिस्ट्रेशन (B2C) के रूप में दिखाया गया।"},
        {"INV-9 is written as \"INV-9\", the same as inv-9: the portal refuses a repeated number.",
         "INV-9 को \"INV-9\" लिखा गया है, inv-9 जैसा ही: पोर्टल दोहराया गया नंबर नहीं लेता।"},
        {"SHOP/2024-25/000123456: number is longer than 16 characters; the portal files keep only the first 16.",
         "SHOP/2024-25/000123456: नंबर 16 अक्षरों से लंबा है; पोर्टल की फ़ाइलों में सिर्फ़ पहले 16 रहते हैं।"},
        {"PB-7: supplier GSTIN is not valid (27XX)", "PB-7: सप्लायर का GSTIN सही नहीं है (27XX)"},
        {"INV-3: Distance 5200 km is over the portal's limit of 4,000 km: sent as 0, so the portal will calculate it "
         "from the pincodes. Correct it on the bill.",
         "INV-3: दूरी 5200 km पोर्टल की 4,000 km की सीमा से ज़्यादा है: 0 भेजी गई, पोर्टल पिनकोड से इसे निकालेगा। बिल पर इसे ठीक करें।"},
        // A text the table does not hold stays as it is.
        {"INV-5: something new", "INV-5: something new"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gst_problems::shown(QString::fromUtf8(c.english)), QString::fromUtf8(c.hindi)) << c.english;
    // Back in English, shown returns the stored text as it is. This also resets the language this
    // test set.
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(gst_problems::shown(QString::fromUtf8(cases[0].english)), QString::fromUtf8(cases[0].english));
}

TEST(Gstr3bScreenTest, PdfIsPortraitA4NamedForTheMonth)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    s.sale(QDate(2025, 4, 12), std::nullopt, {GstApp::line(1000, 18)});
    s.app.open(900, QStringLiteral("/gst/gstr3b"));
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    // GSTR-3B draws its tables stacked, so the panel header has no title of its own.
    EXPECT_EQ(s.app.find<QLabel>(QStringLiteral("gst_table_title"))->text(), QString()) << "stacked: no header title";
    EXPECT_EQ(page->findChildren<SimpleTable*>(QStringLiteral("gst_table")).size(), 4) << "3.2 is empty";

    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    const QString path = s.app.dir.file(QStringLiteral("3b.pdf"));
    panels.nextSavePath = path;
    // pdfAction("share") writes the PDF to the path the fake file service returns; the file
    // appears later, hence the wait.
    page->panel()->pdfAction(QStringLiteral("share"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 20000));
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("GSTR-3B_042025.pdf"));
    // pdfinfo is needed only for the page size, so a missing tool skips the rest after the name
    // has been checked.
    if (!hasTool(QStringLiteral("pdfinfo"), {QStringLiteral("-v")}))
        GTEST_SKIP() << "pdfinfo is not installed";
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 595.28 x 841.89 points is A4 with the width smaller than the height, so portrait. Both
    // roundings of the width are accepted.
    EXPECT_TRUE(out.contains(QStringLiteral("595.276 x 841.89")) || out.contains(QStringLiteral("595.28 x 841.89")))
        << out.toStdString();
    const QString body = pdfText(path);
    EXPECT_TRUE(body.contains(QStringLiteral("Period: April 2025"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Paid in cash")));
}

// PDF and Excel pressed right after the period changed make nothing from the figures still shown; once
// April's are on screen the PDF is April's, named for April.
TEST(Gstr3bScreenTest, ExportsRightAfterAPeriodChangeWaitForThatPeriod)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    // The held period is March before opening, so the first compute is March's and April's sale
    // must stay out of it.
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    s.sale(QDate(2025, 3, 12), std::nullopt, {GstApp::line(1000, 18)});
    s.sale(QDate(2025, 4, 12), std::nullopt, {GstApp::line(2000, 5)});
    s.app.open(900, QStringLiteral("/gst/gstr3b"));
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    auto* pdf = s.app.find<QPushButton>(QStringLiteral("gst_export_pdf"));
    auto* sheet = s.app.find<QPushButton>(QStringLiteral("gst_export_sheet"));
    ASSERT_TRUE(page->fresh());
    EXPECT_TRUE(pdf->isEnabled());

    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    const QString path = s.app.dir.file(QStringLiteral("3b.pdf"));
    panels.nextSavePath = path;
    s.holder().set(GstPeriod::month(QDate(2025, 4, 1)));
    // Setting April marks the page as not fresh at once, before any compute, and the export
    // buttons are disabled with the "Updating…" label.
    EXPECT_FALSE(page->fresh());
    EXPECT_FALSE(pdf->isEnabled());
    EXPECT_FALSE(sheet->isEnabled());
    // The buttons say why they do nothing.
    EXPECT_EQ(pdf->text(), QStringLiteral("Updating…"));
    EXPECT_EQ(sheet->text(), QStringLiteral("Updating…"));
    QTest::mouseClick(sheet, Qt::LeftButton);
    // The panel methods are also called directly, past the disabled buttons, to check that they
    // refuse on their own when the figures are stale.
    page->panel()->exportSheet();
    page->panel()->pdfAction(QStringLiteral("share"));
    EXPECT_EQ(ui::topOverlay(page->panel()), nullptr) << "no format sheet for March's figures";
    // After April's figures arrive, none of the earlier presses may have been queued and run late:
    // no sheet was opened and nothing was saved.
    ASSERT_TRUE(GstApp::computed(page));
    AppFixture::settle();
    QTest::qWait(100);
    AppFixture::settle();
    EXPECT_EQ(panels.saveCalls, 0);

    ASSERT_TRUE(page->fresh());
    EXPECT_EQ(pdf->text(), QStringLiteral("PDF"));
    EXPECT_EQ(sheet->text(), QStringLiteral("Excel / CSV"));
    EXPECT_TRUE(sheet->isEnabled());
    // The panel's period is April now, so the PDF is April's: 2,000.00 appears and March's
    // 1,000.00 does not.
    EXPECT_EQ(page->panel()->period().from, QDate(2025, 4, 1));
    page->panel()->pdfAction(QStringLiteral("share"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 20000));
    EXPECT_EQ(panels.lastSuggestedName, QStringLiteral("GSTR-3B_042025.pdf"));
    if (!hasTool(QStringLiteral("pdftotext"), {QStringLiteral("-v")}))
        GTEST_SKIP() << "pdftotext is not installed";
    const QString body = pdfText(path);
    EXPECT_TRUE(body.contains(QStringLiteral("Period: April 2025"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("2,000.00")));
    EXPECT_FALSE(body.contains(QStringLiteral("1,000.00"))) << "March's sale";
}

TEST(Cmp08ScreenTest, HeldMayCoversTheQuarterAndTheRateIsStoredOnlyOnSubmit)
{
    GstApp s(QDateTime(QDate(2025, 8, 25), QTime(10, 0)), QStringLiteral("composition"));
    // The June 30 sale is in April–June and the July 1 sale is not, so only 12,345 is counted.
    s.sale(QDate(2025, 6, 30), std::nullopt, {GstApp::line(12345, 0)});
    s.sale(QDate(2025, 7, 1), std::nullopt, {GstApp::line(999, 0)});
    s.holder().set(GstPeriod::month(QDate(2025, 5, 1)));
    s.app.open(900, QStringLiteral("/gst/cmp08"));
    auto* page = dynamic_cast<Cmp08Screen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    // Holding May gives the screen the whole quarter from 1 April to 30 June, without changing
    // what the holder stores.
    EXPECT_EQ(page->period().from, QDate(2025, 4, 1));
    EXPECT_EQ(page->period().to, QDate(2025, 6, 30));
    EXPECT_EQ(page->view().panel.summary[0].second, QStringLiteral("₹12,345.00"));
    // Tax at the default rate of 1%: 12,345 × 1% = 123.45.
    EXPECT_EQ(page->view().panel.summary[1].second, QStringLiteral("₹123.45"));
    EXPECT_TRUE(s.app.find<QWidget>(QStringLiteral("gst_warnings"))->isHidden()) << "a composition dealer gets no note";

    // Reads the business setting each time it is called. An invalid value means no rate has been
    // stored yet.
    const auto storedRate = [&] { return s.app.repo->business(s.bizId)->settings.value(u"composition_rate"); };
    auto* field = s.app.find<QLineEdit>(QStringLiteral("cmp08_rate"));
    auto* five = s.app.find<QPushButton>(QStringLiteral("cmp08_chip_5"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    EXPECT_TRUE(s.app.find<QPushButton>(QStringLiteral("cmp08_chip_1"))->property("selected").toBool());

    // rev() on the app state is taken before typing; if it is unchanged afterwards, typing wrote
    // nothing.
    const int rev = s.app.state->rev().value();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("5"));
    // Typing 5 selects the matching chip and the figures are recomputed at 5%, all before anything
    // is stored.
    EXPECT_TRUE(five->property("selected").toBool());
    EXPECT_EQ(s.app.state->rev().value(), rev) << "typing writes nothing";
    EXPECT_FALSE(storedRate().isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->view().rate == 5.0; }, 10000));
    EXPECT_EQ(page->view().panel.summary[1].first, QStringLiteral("Tax @ 5%"));

    // Only Return stores the rate from the field.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(storedRate().toDouble(), 5.0);

    // Zero and negative rates are refused on Return: the stored 5 stays, and exactly one message
    // starting "Could not save: " is shown.
    for (const char* refused : {"0", "-1"}) {
        SCOPED_TRACE(refused);
        s.app.messages.clear();
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(refused));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(storedRate().toDouble(), 5.0);
        EXPECT_EQ(s.app.messages.size(), 1);
        if (!s.app.messages.isEmpty()) {
            EXPECT_TRUE(s.app.messages.front().startsWith(QStringLiteral("Could not save: ")));
        }
    }
}

TEST(Cmp08ScreenTest, ARegularBusinessGetsTheNoteAndTheStatement)
{
    // Built without the composition argument, so the business is a regular one; CMP-08 still opens
    // but shows the note.
    GstApp s(QDateTime(QDate(2025, 8, 25), QTime(10, 0)));
    s.app.open(900, QStringLiteral("/gst/cmp08"));
    auto* page = dynamic_cast<Cmp08Screen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GstApp::computed(page));
    auto* note = s.app.find<QWidget>(QStringLiteral("gst_warnings"));
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"))->text().contains(QStringLiteral("not set as a composition dealer")));
    // The statement is a single table.
    EXPECT_EQ(page->view().panel.tables.size(), 1);
}

// April holds only a credit note for 690 of the 1,000 bottles sold in March: GSTR-1 and the sales
// side of the HSN summary name the row the file writes with quantity 0; the purchase side does not.
TEST(HsnScreenTest, ARowReturnedBeyondThePeriodsSalesIsNamed)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    // Builds a Cola line for a given quantity: HSN 2202, unit PCS, rate 40, tax 28%.
    const auto cola = [](double qty) {
        return DocLine{.name = QStringLiteral("Cola"), .hsn = QStringLiteral("2202"), .qty = qty, .unit = QStringLiteral("PCS"),
                       .rate = 40, .taxRate = 28};
    };
    const QString march = s.sale(QDate(2025, 3, 20), std::nullopt, {cola(1000)});
    Doc note(s.bizId, DocType::saleReturn);
    note.date = QDate(2025, 4, 5).startOfDay();
    note.refDocId = march;
    // April has no Cola sales and a return of 690, so April's sales quantity for the row would be
    // below zero. The file writes it as 0 and the warning names the row.
    note.lines = {cola(690)};
    s.app.repo->saveDoc(note);
    s.holder().set(GstPeriod::month(QDate(2025, 4, 1)));
    const QString problem = QStringLiteral("HSN 2202 (PCS, 28 %): more returned than sold this period; quantity written as 0");

    // The same warning must appear both in GSTR-1 and on the sales side of the HSN summary, in the
    // page's warnings and in the label.
    for (const QString& location : {QStringLiteral("/gst/gstr1"), QStringLiteral("/gst/hsn_summary")}) {
        SCOPED_TRACE(location.toStdString());
        s.app.open(900, location);
        auto* page = dynamic_cast<GstPage*>(s.app.page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(GstApp::computed(page));
        AppFixture::settle();
        EXPECT_TRUE(page->view().warnings.contains(problem)) << page->view().warnings.join(u'\n').toStdString();
        auto* lines = page->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
        ASSERT_NE(lines, nullptr);
        EXPECT_TRUE(lines->isVisible());
        EXPECT_TRUE(lines->text().contains(problem)) << lines->text().toStdString();
    }
    auto* page = dynamic_cast<GstPage*>(s.app.page());
    auto* side = s.app.find<SegmentedButton>(QStringLiteral("hsn_side"));
    ASSERT_NE(side, nullptr);
    // The "in" segment switches the HSN summary to purchases; once its title reads "inward", the
    // sales-side warning must be gone.
    QTest::mouseClick(side->segment(QStringLiteral("in")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->view().panel.title.contains(u"inward"); }, 10000));
    EXPECT_FALSE(page->view().warnings.contains(problem));
}

TEST(WarningsCardTest, ShowsThreeUntilAskedForAll)
{
    WarningsCard card;
    // Three warnings fit without the toggle. A fourth shows the toggle, which gives the full count
    // in both of its states.
    card.setWarnings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto* toggle = card.findChild<QPushButton*>(QStringLiteral("gst_warnings_toggle"));
    auto* lines = card.findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
    EXPECT_TRUE(toggle->isHidden());
    card.setWarnings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_EQ(toggle->text(), QStringLiteral("Show all (4)"));
    // Counting "• " counts the lines drawn: three while folded, all four after the click.
    EXPECT_EQ(lines->text().count(QStringLiteral("• ")), 3);
    toggle->click();
    EXPECT_EQ(lines->text().count(QStringLiteral("• ")), 4);
    EXPECT_EQ(toggle->text(), QStringLiteral("Show less (4)"));
}

} // namespace
