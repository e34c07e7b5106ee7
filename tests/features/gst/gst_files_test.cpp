// The GST file screens, the voucher export screen and the GST hub inside the whole application: file
// names, what is saved, the e-way and e-invoice ticks, the IRN dialog, the ledger names and the hub's
// views and routes.
#include "features/gst/gst_files.h"
#include "features/gst/gst_hub.h"
#include "features/gst/gst_period_bar.h"
#include "features/gst/gst_problems.h"
#include "features/gst/report_view.h"
#include "features/gst/tally_screen.h"

#include "gst_app.h"

#include "core/party.h"
#include "services/gst_export/portalfiles.h"
#include "services/tally_export/tally_export.h"
#include "support/jsonschema.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/kpicard.h"
#include "ui/dialogs.h"
#include "ui/route.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using gstapp::buyerGstin;
using gstapp::GstApp;

// A 64-character IRN shared by the dialog tests. Saving through the dialog after the last paste
// case stores its upper-cased form, so later comparisons use irn64.toUpper(). The duplicate-reply
// test stores it exactly as given.
const QString irn64 = QStringLiteral("a5c12dca80e743321740b001fd70953e8738d109865d28ba4013750f2046f229");

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// saved content rather than failing the test. The polls that wait for an overwrite rely on this.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An empty list means the JSON passed the schema, which is why tests compare against
// QStringList(). Schema files are loaded by name from the PORTAL_SCHEMAS folder.
QStringList schemaErrors(const QByteArray& json, const QString& schema)
{
    // A top-level array is validated as an array. Anything else goes through object(), which Qt
    // returns empty for non-objects and unparsable text, so such input is checked as {}.
    return testjson::validate(QJsonDocument::fromJson(json).isArray() ? QJsonValue(QJsonDocument::fromJson(json).array())
                                                                      : QJsonValue(QJsonDocument::fromJson(json).object()),
                              testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/") + schema));
}

// Assumes the GstApp fixture installed FakeFilePanels as its file service. Tests set nextSavePath
// to answer the next save prompt and read saveCalls and lastSuggestedName back through this
// reference.
platform::fakes::FakeFilePanels& panels(GstApp& s)
{
    return static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
}

// Opens a location at the given width and returns the page only when it is of type Page, otherwise
// nullptr. This is why every caller asserts non-null first. A found page is waited on until no
// longer busy, then events are settled.
template <class Page>
Page* opened(GstApp& s, const QString& location, int width = 900)
{
    s.app.open(width, location);
    auto* page = dynamic_cast<Page*>(s.app.page());
    if (page) {
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void, and this helper returns a pointer.
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->busy(); }, 10000));
    }
    AppFixture::settle();
    return page;
}

TEST(GstFileNames, FromTheBusinessAndThePeriod)
{
    // Three businesses cover a missing GSTIN, a whitespace-only GSTIN and a lower-case one, which
    // the names upper-case.
    const Business none{.name = QStringLiteral("X")};
    const Business blank{.name = QStringLiteral("X"), .gstin = QStringLiteral("  ")};
    const Business green{.name = QStringLiteral("Green Leaf & Co"), .gstin = QStringLiteral("27aapfu0939f1zv")};
    const GstPeriod march = GstPeriod::month(QDate(2025, 3, 5));
    // A month period names the file by month and year: 5 March 2025 gives "032025". A null or
    // blank GSTIN becomes NOGSTIN.
    EXPECT_EQ(gst_files::portalFileName(QStringLiteral("GSTR1_"), &none, march), QStringLiteral("GSTR1_NOGSTIN_032025.json"));
    EXPECT_EQ(gst_files::portalFileName(QStringLiteral("EWB_"), &blank, march), QStringLiteral("EWB_NOGSTIN_032025.json"));
    // A quarter is named by its last month: the quarter holding 1 February 2025 also yields
    // "032025".
    EXPECT_EQ(gst_files::portalFileName(QStringLiteral("EINV_"), &green, GstPeriod::quarter(QDate(2025, 2, 1))),
              QStringLiteral("EINV_27AAPFU0939F1ZV_032025.json"));
    EXPECT_EQ(gst_files::portalFileName(QStringLiteral("GSTR1_"), nullptr, march), QStringLiteral("GSTR1_NOGSTIN_032025.json"));
    // The voucher file name uses the business name made file-safe plus the period's first and last
    // dates. April 2024 runs 2024-04-01 to 2024-04-30, and a quarter from 9 April runs to 30 June.
    // A null business falls back to "Business".
    EXPECT_EQ(gst_files::tallyFileName(&green, GstPeriod::month(QDate(2024, 4, 9))),
              QStringLiteral("Tally_Green_Leaf_Co_2024-04-01_2024-04-30.xml"));
    EXPECT_EQ(gst_files::tallyFileName(nullptr, GstPeriod::quarter(QDate(2024, 4, 9))),
              QStringLiteral("Tally_Business_2024-04-01_2024-06-30.xml"));
    // Runs of characters outside plain ASCII letters and digits collapse to one underscore, and a
    // trailing run is kept. A name with no ASCII letters becomes "_", and "My Shop & Co." becomes
    // "My_Shop_Co_".
    EXPECT_EQ(gst_files::safeName(QStringLiteral("शर्मा स्टोर")), QStringLiteral("_"));
    EXPECT_EQ(gst_files::safeName(QStringLiteral("My Shop & Co.")), QStringLiteral("My_Shop_Co_"));
}

TEST(Gstr1JsonScreenTest, AnEmptyPeriodCopiesButDoesNotSave)
{
    // No bills at all in March: the period is empty, yet the JSON still has its header, so copying
    // gives non-empty text.
    GstApp s(QDateTime(QDate(2025, 4, 25), QTime(10, 0)));
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    auto* page = opened<Gstr1JsonScreen>(s, QStringLiteral("/gst/gstr1_json"));
    ASSERT_NE(page, nullptr);
    // Save stays disabled for an empty period while copy does not, so the clipboard receives the
    // compact text.
    EXPECT_FALSE(s.app.find<QPushButton>(QStringLiteral("gstr1_json_save"))->isEnabled());
    EXPECT_FALSE(s.app.find<QWidget>(QStringLiteral("gstr1_json_empty"))->isHidden());
    // The label and the file name carry the fixture's default business GSTIN.
    EXPECT_EQ(s.app.find<QLabel>(QStringLiteral("gstr1_json_gstin"))->text(), QStringLiteral("GSTIN: 27AAPFU0939F1ZV"));
    EXPECT_EQ(page->fileName(), QStringLiteral("GSTR1_27AAPFU0939F1ZV_032025.json"));
    QTest::mouseClick(s.app.find<QPushButton>(QStringLiteral("gstr1_json_copy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), page->compact());
    EXPECT_FALSE(page->compact().isEmpty());
}

// The link of a warnings card's line that holds `text`, or empty when the line is not a link.
QString linkOf(QLabel* lines, const QString& text)
{
    // Static so the pattern compiles once. Capture 1 is the numeric href and capture 2 the anchor
    // text up to the next tag.
    static const QRegularExpression anchor(QStringLiteral(R"re(<a href="(\d+)"[^>]*>([^<]*)</a>)re"));
    for (auto it = anchor.globalMatch(lines->text()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2).contains(text))
            return m.captured(1);
    }
    return {};
}

// A business without a GSTIN: both GSTR-1 screens say so first, the line opens the business settings,
// and the file can be neither saved nor copied until the GSTIN is there.
TEST(Gstr1JsonScreenTest, WithoutTheBusinessGstinTheFileWaitsAndTheProblemLeadsToSettings)
{
    // The third argument std::nullopt builds the business with no GSTIN, and the March sale gives
    // the screens something to compute.
    GstApp s(QDateTime(QDate(2025, 4, 25), QTime(10, 0)), QStringLiteral("regular"), std::nullopt);
    s.sale(QDate(2025, 3, 6), std::nullopt, {GstApp::line(1000, 5)});
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    const QString problem = QStringLiteral("Business GSTIN missing: add it in settings");
    // Both the GSTR-1 report and its JSON screen must show the same first problem and route it the
    // same way.
    for (const QString& location : {QStringLiteral("/gst/gstr1"), QStringLiteral("/gst/gstr1_json")}) {
        SCOPED_TRACE(location.toStdString());
        s.app.open(900, location);
        // A GstPage is waited on through computed(). Any other page here is taken to be the JSON
        // screen and waited on through busy().
        if (auto* report = dynamic_cast<GstPage*>(s.app.page()))
            ASSERT_TRUE(GstApp::computed(report));
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dynamic_cast<Gstr1JsonScreen*>(s.app.page())->busy(); }, 10000));
        AppFixture::settle();
        auto* lines = s.app.page()->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
        ASSERT_NE(lines, nullptr);
        // The warnings label must accept Tab focus so its links can be reached from the keyboard.
        EXPECT_TRUE(lines->focusPolicy() & Qt::TabFocus);
        const QString link = linkOf(lines, problem);
        ASSERT_FALSE(link.isEmpty()) << lines->text().toStdString();
        // The href is the problem's position in the list, so "0" proves the missing GSTIN is
        // listed first.
        EXPECT_EQ(link, QStringLiteral("0")) << "the first problem";
        // Emitting linkActivated stands in for a click on the link.
        Q_EMIT lines->linkActivated(link);
        AppFixture::settle();
        EXPECT_EQ(s.app.router->location(), QStringLiteral("/settings/business"));
        // Popping returns to the GST screen so the next loop pass starts from a clean stack.
        s.app.router->pop();
        AppFixture::settle();
    }

    auto* page = opened<Gstr1JsonScreen>(s, QStringLiteral("/gst/gstr1_json"));
    ASSERT_NE(page, nullptr);
    auto* save = s.app.find<QPushButton>(QStringLiteral("gstr1_json_save"));
    auto* copy = s.app.find<QPushButton>(QStringLiteral("gstr1_json_copy"));
    // The empty notice stays hidden because March holds a sale; only the missing GSTIN blocks the
    // buttons.
    EXPECT_FALSE(s.app.find<QWidget>(QStringLiteral("gstr1_json_empty"))->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    // With no GSTIN the label shows a dash, and the file name falls back to NOGSTIN as in
    // gst_files::portalFileName.
    EXPECT_EQ(s.app.find<QLabel>(QStringLiteral("gstr1_json_gstin"))->text(), QStringLiteral("GSTIN: —"));
    EXPECT_EQ(page->fileName(), QStringLiteral("GSTR1_NOGSTIN_032025.json"));
    // The clipboard is seeded so that a copy that did nothing can be told apart from one that
    // copied empty text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // A GSTIN that fails its check is no better.
    Business b = *s.app.repo->business(s.bizId);
    // This value differs from the fixture's valid GSTIN only in its last character. Saving the
    // business makes the screen recompute, so the wait is on fresh() and !busy() before the
    // buttons are read.
    b.gstin = QStringLiteral("27AAPFU0939F1ZX");
    s.app.repo->saveBusiness(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->fresh() && !page->busy(); }, 10000));
    AppFixture::settle();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(copy->isEnabled());

    b.gstin = gstapp::homeGstin;
    s.app.repo->saveBusiness(b);
    // The save button turning enabled is the sign that the recompute with a valid GSTIN has
    // finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->isEnabled(); }, 10000));
    EXPECT_TRUE(copy->isEnabled());
    auto* lines = page->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
    EXPECT_FALSE(lines->text().contains(u"Business GSTIN")) << lines->text().toStdString();
}

TEST(Gstr1JsonScreenTest, ALongFileIsSavedWholeWhileThePreviewShowsItsStart)
{
    GstApp s(QDateTime(QDate(2025, 4, 25), QTime(10, 0)));
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    const QString buyer = s.addBuyer();
    // Eighty sales to one buyer spread over days 1 to 28 (i % 28). Each has an 18 % line and a 5 %
    // line, so the indented JSON runs far past what the preview draws.
    for (int i = 0; i < 80; ++i)
        s.sale(QDate(2025, 3, 1 + i % 28), buyer, {GstApp::line(1000 + i, 18), GstApp::line(200 + i, 5)});
    auto* page = opened<Gstr1JsonScreen>(s, QStringLiteral("/gst/gstr1_json"));
    ASSERT_NE(page, nullptr);
    // Waiting for "b2b" in the compact text ensures the figures with the sales are built, not the
    // empty header.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->compact().contains(QStringLiteral("b2b")); }, 10000));

    const QString path = s.app.dir.file(QStringLiteral("GSTR1-long.json"));
    // The fake save panel answers the next prompt with this path instead of asking.
    panels(s).nextSavePath = path;
    page->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    const QByteArray saved = readFile(path);
    EXPECT_EQ(QString::fromUtf8(saved), page->compact());
    // All 80 invoices sit under the single buyer's first b2b entry, proving the saved file was not
    // cut.
    EXPECT_EQ(QJsonDocument::fromJson(saved).object().value(QStringLiteral("b2b")).toArray().at(0).toObject()
                  .value(QStringLiteral("inv")).toArray().size(),
              80);
    EXPECT_EQ(schemaErrors(saved, QStringLiteral("gstr1-offline.schema.json")), QStringList());
    // The indented text is longer than the preview draws: it shows the start, and offers no copy of a
    // part of the file.
    auto* preview = s.app.find<CodePreview>(QStringLiteral("gst_code_preview"));
    // The preview keeps 20001 characters of the indented text, and what it draws ends in a line
    // holding only an ellipsis. A change to the preview's cut-off changes this number.
    EXPECT_EQ(preview->text().size(), 20001);
    EXPECT_TRUE(preview->shownText().endsWith(QStringLiteral("\n…")));
    EXPECT_TRUE(preview->text().startsWith(QStringLiteral("{\n  \"gstin\": ")));
    // Saving again still saves the whole file.
    QFile::remove(path);
    page->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    EXPECT_EQ(readFile(path), saved);
}

TEST(Gstr1JsonScreenTest, SavesTheCompactPreviewAndReplacesAnEarlierFile)
{
    GstApp s(QDateTime(QDate(2025, 4, 25), QTime(10, 0)));
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    const QString buyer = s.addBuyer();
    s.sale(QDate(2025, 3, 10), buyer, {GstApp::line(1000, 18)});
    auto* page = opened<Gstr1JsonScreen>(s, QStringLiteral("/gst/gstr1_json"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->compact().contains(QStringLiteral("b2b")); }, 10000));
    EXPECT_TRUE(s.app.find<QPushButton>(QStringLiteral("gstr1_json_save"))->isEnabled());
    EXPECT_EQ(page->fileName(), QStringLiteral("GSTR1_27AAPFU0939F1ZV_032025.json"));

    const QString path = s.app.dir.file(QStringLiteral("GSTR1.json"));
    panels(s).nextSavePath = path;
    page->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    // The save prompt is offered the portal file name built from the GSTIN and the period.
    EXPECT_EQ(panels(s).lastSuggestedName, QStringLiteral("GSTR1_27AAPFU0939F1ZV_032025.json"));
    const QByteArray first = readFile(path);
    EXPECT_EQ(QString::fromUtf8(first), page->compact());
    // The saved file starts with no UTF-8 byte-order mark.
    EXPECT_FALSE(first.startsWith("\xEF\xBB\xBF"));
    const QString preview = s.app.find<CodePreview>(QStringLiteral("gst_code_preview"))->text();
    EXPECT_NE(preview.toUtf8(), first) << "the preview is indented";
    // Both sides are reserialised compactly, so the comparison ignores only whitespace and still
    // catches any change of content.
    EXPECT_EQ(QJsonDocument::fromJson(preview.toUtf8()).toJson(QJsonDocument::Compact),
              QJsonDocument::fromJson(first).toJson(QJsonDocument::Compact))
        << "the saved file is the compact form of the preview";
    EXPECT_EQ(schemaErrors(first, QStringLiteral("gstr1-offline.schema.json")), QStringList());

    // A corrected return saved over the first file replaces it.
    s.sale(QDate(2025, 3, 11), buyer, {GstApp::line(500, 5)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->compact().size() > first.size(); }, 10000));
    page->save();
    // Polling until the contents differ shows the earlier file was overwritten in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(path) != first; }, 10000));
    EXPECT_EQ(QString::fromUtf8(readFile(path)), page->compact());
    EXPECT_EQ(schemaErrors(readFile(path), QStringLiteral("gstr1-offline.schema.json")), QStringList());
}

// March holds an invoice of the 12th, April one of the 12th. Changing the period to April and pressing
// Save at once once saved GSTR1_…_042025.json holding "fp":"032025" and March's invoice: now Save waits
// for April's figures, and the file then holds April.
TEST(Gstr1JsonScreenTest, SaveRightAfterAPeriodChangeWaitsForThatPeriod)
{
    // The clock is set to May so that both March and April are past periods with bills.
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    const QString buyer = s.addBuyer();
    s.sale(QDate(2025, 3, 12), buyer, {GstApp::line(1000, 18)});
    s.sale(QDate(2025, 4, 12), buyer, {GstApp::line(2000, 18)});
    auto* page = opened<Gstr1JsonScreen>(s, QStringLiteral("/gst/gstr1_json"));
    ASSERT_NE(page, nullptr);
    auto* save = s.app.find<QPushButton>(QStringLiteral("gstr1_json_save"));
    // fresh() means the shown figures belong to the currently held period and current data.
    ASSERT_TRUE(page->fresh());
    ASSERT_TRUE(save->isEnabled());

    const QString path = s.app.dir.file(QStringLiteral("GSTR1.json"));
    panels(s).nextSavePath = path;
    // The period changes synchronously. The page turns stale, and both buttons disable at once,
    // before any event is processed.
    s.holder().set(GstPeriod::month(QDate(2025, 4, 1)));
    EXPECT_FALSE(page->fresh());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(s.app.find<QPushButton>(QStringLiteral("gstr1_json_copy"))->isEnabled());
    // The button says why it does nothing.
    EXPECT_EQ(save->text(), QStringLiteral("Updating…"));
    QTest::mouseClick(save, Qt::LeftButton);
    // Calling save() directly covers the path that skips the disabled button; it must also do
    // nothing while stale.
    page->save();
    AppFixture::settle();
    // saveCalls counts prompts opened by the fake panel, so zero means no file was offered from
    // March's figures.
    EXPECT_EQ(panels(s).saveCalls, 0) << "nothing saved from March's figures";

    ASSERT_TRUE(page->fresh());
    EXPECT_EQ(save->text(), QStringLiteral("Save / share JSON"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    EXPECT_EQ(panels(s).lastSuggestedName, QStringLiteral("GSTR1_27AAPFU0939F1ZV_042025.json"));
    const QByteArray json = readFile(path);
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value(QStringLiteral("fp")).toString(), QStringLiteral("042025"));
    // GSTR-1 dates are written day-month-year with dashes, so the April bill appears as
    // 12-04-2025.
    EXPECT_TRUE(json.contains("12-04-2025"));
    EXPECT_FALSE(json.contains("12-03-2025")) << "March's invoice";
    EXPECT_EQ(schemaErrors(json, QStringLiteral("gstr1-offline.schema.json")), QStringList());

    // A bill saved while the screen is shown does the same from the moment it is saved.
    s.sale(QDate(2025, 4, 13), buyer, {GstApp::line(500, 5)});
    // A newly saved bill disables save synchronously. After one settle the figures are fresh again
    // and include the 13 April bill.
    EXPECT_FALSE(save->isEnabled());
    AppFixture::settle();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(page->compact().contains(QStringLiteral("13-04-2025")));
}

// Three zero-rated March sales straddle the fifty-thousand preselection line of the e-way bill
// screen: exact sits on it, big is above it, and under misses it by one paisa.
struct EwayShop : GstApp {
    EwayShop() : GstApp(QDateTime(QDate(2025, 4, 25), QTime(10, 0)))
    {
        holder().set(GstPeriod::month(QDate(2025, 3, 1)));
        const QString buyer = addBuyer();
        exact = sale(QDate(2025, 3, 3), buyer, {line(50000, 0)});
        under = sale(QDate(2025, 3, 4), buyer, {line(49999.99, 0)});
        big = sale(QDate(2025, 3, 5), buyer, {line(80000, 0)});
    }
    // Document ids returned by sale(), used to compare ticks.
    QString exact, under, big;
};

// Where each problem of a portal file is mended: the business's own details in its settings, the
// party's or buyer's in the party's form, the rest in the bill.
TEST(PortalProblems, EachProblemLeadsToWhereItIsFixed)
{
    // Each case gives a problem message, an optional party id and the route fixLocation must
    // return for bill d1.
    struct Case {
        const char* problem;
        std::optional<QString> party;
        const char* location;
    };
    const QString party = QStringLiteral("p1");
    // fixLocation works only from the message text and the two ids. The route therefore depends on
    // the wording, and each message form the screens show is listed here.
    for (const Case& c : std::vector<Case>{
             {"Party pincode missing.", party, "/parties/p1/edit"},
             {"Party state missing.", party, "/parties/p1/edit"},
             {"Buyer GSTIN missing or invalid.", party, "/parties/p1/edit"},
             {"Party GSTIN \"27X\" is not valid, sent as URP.", party, "/parties/p1/edit"},
             {"Business pincode missing.", party, "/settings/business"},
             {"Vehicle no. and transporter ID missing (Part-B must be filled on the portal).", party, "/doc/d1/edit"},
             // On the bill, the focus starts where the problem is mended.
             {"HSN missing for \"Rice\".", party, "/doc/d1/edit?focus=line_hsn"},
             {"HSN/SAC missing on some items.", party, "/doc/d1/edit?focus=line_hsn"},
             {"Freight has no HSN/SAC code; the portal refuses the file", party,
              "/doc/d1/edit?focus=charge_hsn&charge=Freight"},
             // A walk-in bill's party details are the bill's own.
             {"Party pincode missing.", std::nullopt, "/doc/d1/edit?focus=party"},
         }) {
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(gst_problems::fixLocation(QString::fromUtf8(c.problem), QStringLiteral("d1"), c.party),
                  QString::fromLatin1(c.location));
    }
    // A charge's name comes back from the route as it was typed, whatever it holds.
    for (const QString& name : {QStringLiteral("Packing & forwarding"), QStringLiteral("Loading 50% + cess=2"),
                               QStringLiteral("भाड़ा #1")}) {
        SCOPED_TRACE(name.toStdString());
        const QString location =
            gst_problems::fixLocation(name + QStringLiteral(" has no HSN/SAC code; the portal refuses the file"),
                                      QStringLiteral("d1"), party);
        RouteMatch match;
        // splitLocation separates path and query so queryValue can decode the charge parameter as
        // a route match does.
        std::tie(match.path, match.query) = routing::splitLocation(location);
        EXPECT_EQ(match.path, QStringLiteral("/doc/d1/edit"));
        EXPECT_EQ(match.queryValue(QStringLiteral("focus")), QStringLiteral("charge_hsn"));
        EXPECT_EQ(match.queryValue(QStringLiteral("charge")), name);
    }
}

// On the e-way bill file's page each problem is a link: the party's missing pincode opens the party's
// form, the missing vehicle the bill, and the page over the screen closes for them.
TEST(EwayScreenTest, EachProblemOpensThePartyOrTheBillItNames)
{
    EwayShop s;
    // The party has a state but no pincode, giving the first problem. The 60000 sale is above the
    // preselection line and has no vehicle, giving the second.
    const QString shop = s.app.repo->saveParty(
        Party{.businessId = s.bizId, .name = QStringLiteral("Gokul Stores"), .stateCode = QStringLiteral("27")});
    const QString bill = s.sale(QDate(2025, 3, 6), shop, {GstApp::line(60000, 0)});
    auto* page = opened<EwayScreen>(s, QStringLiteral("/gst/eway_json"));
    ASSERT_NE(page, nullptr);
    // Every other preselected fixture bill is unticked so the file and its warnings concern only
    // the new bill.
    for (const QString& id : page->selection().chosen())
        if (id != bill)
            page->selection().toggle(id);
    ASSERT_EQ(page->selection().chosen(), QStringList{bill});

    struct Case {
        const char* problem;
        QString location;
    };
    // Each problem must route to its own place: the pincode to the party's form, the vehicle to
    // the bill.
    for (const Case& c : {Case{"Party pincode missing.", QStringLiteral("/parties/") + shop + QStringLiteral("/edit")},
                          Case{"Vehicle no. and transporter ID missing", QStringLiteral("/doc/") + bill + QStringLiteral("/edit")}}) {
        SCOPED_TRACE(c.problem);
        // Each pass creates the file anew, because following a link closes the result page.
        page->create();
        AppFixture::settle();
        auto* result = s.app.window->findChild<JsonResultPage*>();
        ASSERT_NE(result, nullptr);
        auto* lines = result->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
        ASSERT_NE(lines, nullptr);
        EXPECT_TRUE(lines->focusPolicy() & Qt::TabFocus) << "the problems are not reached by Tab";
        QString link;
        // Same pattern as linkOf, but here the last matching anchor wins.
        static const QRegularExpression anchor(QStringLiteral(R"re(<a href="(\d+)"[^>]*>([^<]*)</a>)re"));
        for (auto it = anchor.globalMatch(lines->text()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(2).contains(QString::fromUtf8(c.problem)))
                link = m.captured(1);
        }
        ASSERT_FALSE(link.isEmpty()) << lines->text().toStdString();
        Q_EMIT lines->linkActivated(link);
        AppFixture::settle();
        EXPECT_EQ(s.app.router->location(), c.location);
        // Following a link must close the result page over the screen.
        EXPECT_EQ(s.app.window->findChild<JsonResultPage*>(), nullptr);
        s.app.router->pop();
        AppFixture::settle();
        // After popping back, the page is taken again from the router rather than reusing the old
        // pointer.
        page = dynamic_cast<EwayScreen*>(s.app.page());
        ASSERT_NE(page, nullptr);
    }
}

TEST(EwayScreenTest, PreselectsFromFiftyThousandAndKeepsOnlyLiveBills)
{
    EwayShop s;
    auto* page = opened<EwayScreen>(s, QStringLiteral("/gst/eway_json"));
    ASSERT_NE(page, nullptr);
    // Only bills of 50000 and more are ticked at first, listed in date order.
    EXPECT_EQ(page->selection().chosen(), (QStringList{s.exact, s.big}));
    auto* create = page->createButton();
    EXPECT_EQ(create->text(), QStringLiteral("Create JSON (2)"));

    // Ticks change; a reload keeps them; another period and back starts again from the preselection.
    page->selection().toggle(s.under);
    page->selection().toggle(s.exact);
    // A February sale lies outside March. It still makes the screen reload, which must keep the
    // hand-made ticks.
    s.sale(QDate(2025, 2, 1), std::nullopt, {GstApp::line(10, 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
    AppFixture::settle();
    EXPECT_EQ(page->selection().chosen(), (QStringList{s.big, s.under}));
    // Leaving March and coming back discards the hand-made ticks and restores the preselection of
    // exact and big.
    s.holder().set(GstPeriod::month(QDate(2025, 2, 1)));
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    AppFixture::settle();
    // Waiting for three candidates ensures March's list is loaded, not February's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->selection().candidates().size() == 3; }, 10000));
    AppFixture::settle();
    EXPECT_EQ(page->selection().chosen(), (QStringList{s.exact, s.big}));

    // A ticked bill cancelled meanwhile is neither counted nor sent.
    s.app.repo->cancelDoc(s.big);
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->selection().candidates().size() == 2; }, 10000));
    AppFixture::settle();
    EXPECT_EQ(create->text(), QStringLiteral("Create JSON (1)"));
    page->create();
    AppFixture::settle();
    auto* result = s.app.window->findChild<JsonResultPage*>();
    ASSERT_NE(result, nullptr);
    const QByteArray json = result->compact().toUtf8();
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value(QStringLiteral("billLists")).toArray().size(), 1);
    EXPECT_EQ(schemaErrors(json, QStringLiteral("ewaybill-bulk.schema.json")), QStringList());
    EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("gst_json_file_name"))->text(), QStringLiteral("EWB_27AAPFU0939F1ZV_032025.json"));
    // The result page is dismissed so the picker beneath can be clicked.
    ui::topOverlay(page)->dismiss();
    AppFixture::settle();

    // Nothing ticked: "Create JSON (0)", disabled.
    auto* all = s.app.find<QCheckBox>(QStringLiteral("gst_doc_picker_all"));
    // One of the two live bills is ticked, so the select-all box shows the mixed state. A click
    // from mixed selects all, and a click from checked clears.
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click();
    EXPECT_EQ(page->selection().chosen(), (QStringList{s.exact, s.under})) << "mixed: selects all";
    EXPECT_EQ(all->checkState(), Qt::Checked);
    all->click();
    EXPECT_EQ(page->selection().chosen(), QStringList()) << "checked: clears";
    EXPECT_EQ(create->text(), QStringLiteral("Create JSON (0)"));
    // With nothing ticked the create button shows zero and is disabled.
    EXPECT_FALSE(create->isEnabled());
}

// Two 18 % March sales to one registered buyer, on the 3rd and the 4th, both ticked for the
// e-invoice file.
struct EinvoiceShop : GstApp {
    EinvoiceShop() : GstApp(QDateTime(QDate(2025, 4, 25), QTime(10, 0)))
    {
        holder().set(GstPeriod::month(QDate(2025, 3, 1)));
        buyer = addBuyer();
        first = sale(QDate(2025, 3, 3), buyer, {line(1000, 18)});
        second = sale(QDate(2025, 3, 4), buyer, {line(2000, 18)});
    }
    // Reads the bill from the repository on each call, so tests see what was stored since. The id
    // must exist.
    Doc doc(const QString& id) { return *app.repo->doc(id); }
    QString buyer, first, second;
};

// The e-way bill and e-invoice files: Create JSON pressed right after the period changed makes nothing;
// once April's bills are listed it builds April's file beside the window, named for April.
TEST(PortalBillsScreenTest, CreateRightAfterAPeriodChangeWaitsAndBuildsThatPeriod)
{
    struct Case {
        const char* route;
        const char* name;
        const char* schema;
    };
    // Each case pairs a screen's route with the file name it must offer for April and the schema
    // its output must pass.
    const QList<Case> cases{{"/gst/eway_json", "EWB_27AAPFU0939F1ZV_042025.json", "ewaybill-bulk.schema.json"},
                            {"/gst/einvoice_json", "EINV_27AAPFU0939F1ZV_042025.json", "einvoice-1.1.schema.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
        s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
        const QString buyer = s.addBuyer();
        // Amounts of 60000 and 70000 put both bills above the e-way bill preselection line.
        s.sale(QDate(2025, 3, 12), buyer, {GstApp::line(60000, 18)});
        s.sale(QDate(2025, 4, 12), buyer, {GstApp::line(70000, 18)});
        auto* page = opened<PortalBillsScreen>(s, QString::fromLatin1(c.route));
        ASSERT_NE(page, nullptr);
        QPushButton* create = page->createButton();
        ASSERT_TRUE(create->isEnabled());

        s.holder().set(GstPeriod::month(QDate(2025, 4, 1)));
        // Changing the period disables create at once. A click and a direct create() both build
        // nothing from the stale March list.
        EXPECT_FALSE(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        page->create();
        AppFixture::settle();
        EXPECT_EQ(s.app.window->findChild<JsonResultPage*>(), nullptr) << "nothing built from March's list";

        ASSERT_TRUE(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        // The build runs asynchronously: creating() is set and the button disabled until events
        // are processed.
        EXPECT_TRUE(page->creating()) << "built beside the window";
        EXPECT_FALSE(create->isEnabled());
        AppFixture::settle();
        auto* result = s.app.window->findChild<JsonResultPage*>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("gst_json_file_name"))->text(), QString::fromLatin1(c.name));
        const QByteArray json = result->compact().toUtf8();
        // Portal bill dates use slashes, so the April bill appears as 12/04/2025.
        EXPECT_TRUE(json.contains("12/04/2025"));
        EXPECT_FALSE(json.contains("12/03/2025")) << "March's bill";
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // The e-invoice file is an array, and each document is validated alone. The e-way file is
        // one object checked whole.
        if (doc.isArray()) {
            for (const QJsonValue& d : doc.array())
                EXPECT_EQ(testjson::validate(d, testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/") + QString::fromLatin1(c.schema))),
                          QStringList());
        } else {
            EXPECT_EQ(schemaErrors(json, QString::fromLatin1(c.schema)), QStringList());
        }
    }
}

TEST(IrnDialogTest, FillsOnlyFromThisBillsReplyAndSavesOrRemoves)
{
    EinvoiceShop s;
    auto* page = opened<EinvoiceScreen>(s, QStringLiteral("/gst/einvoice_json"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selection().chosen(), (QStringList{s.first, s.second}));
    // The note counts bills with a stored IRN against the bills listed.
    EXPECT_TRUE(s.app.find<QLabel>(QStringLiteral("gst_bills_note"))->text().endsWith(QStringLiteral("IRN saved: 0 / 2")));

    page->openIrn(s.first);
    auto* dialog = s.app.window->findChild<IrnDialog*>();
    ASSERT_NE(dialog, nullptr);
    const Doc bill = s.doc(s.first);
    struct Case {
        QString clipboard;
        const char* irn;
        const char* ackNo;
        const char* message; // the last message shown; empty: none
    };
    const QString reply = QStringLiteral("{\"AckNo\":112410023456789,\"AckDt\":\"2025-03-03 14:05:00\",\"Irn\":\"%1\",\"DocNo\":\"%2\"}");
    // The cases run in order on one dialog, each building on the fields the last one left. A bare
    // IRN fills only the IRN field. Text that is no IRN and no reply leaves it unchanged. A reply
    // for the other bill's number is refused. This bill's own reply fills the IRN in upper case
    // and the acknowledgement number.
    const Case cases[] = {
        {irn64, "a5c1", "", ""},
        {QStringLiteral("hello"), "a5c1", "", "Clipboard has no IRN or IRP response"},
        {reply.arg(irn64, s.doc(s.second).number), "a5c1", "", "This response is for another document."},
        {reply.arg(irn64.toUpper(), bill.number), "A5C1", "112410023456789", "Filled from the IRP response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        QApplication::clipboard()->setText(c.clipboard);
        dialog->paste();
        // Four characters are enough to tell the lower-case value from the upper-cased one.
        EXPECT_TRUE(dialog->irn()->text().startsWith(QString::fromLatin1(c.irn)));
        EXPECT_EQ(dialog->ackNo()->text(), QString::fromLatin1(c.ackNo));
        const QLabel* toast = nullptr;
        // The message is found by exact text among all labels. An earlier message may still be
        // showing, so only its presence is checked.
        for (QLabel* l : s.app.window->findChildren<QLabel*>())
            if (l->text() == QString::fromLatin1(c.message))
                toast = l;
        // An empty expected message skips the check entirely.
        if (*c.message) {
            EXPECT_NE(toast, nullptr) << c.message;
        }
    }
    dialog->save();
    AppFixture::settle();
    // Saving keeps the IRN the last paste filled, so the upper-cased value is what the bill
    // stores.
    EXPECT_EQ(s.doc(s.first).extra.value(u"irn").toString(), irn64.toUpper());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
    AppFixture::settle();
    EXPECT_TRUE(s.app.find<QLabel>(QStringLiteral("gst_bills_note"))->text().endsWith(QStringLiteral("IRN saved: 1 / 2")));
    // The reload after saving keeps the tick, and both rows remain in the list.
    EXPECT_TRUE(page->selection().isTicked(s.first)) << "a bill whose IRN was just saved keeps its tick";
    auto* list = s.app.find<QListView>(QStringLiteral("gst_doc_picker_list"));
    EXPECT_EQ(list->model()->rowCount(), 2);

    // An empty IRN removes what was stored.
    page->openIrn(s.first);
    dialog = s.app.window->findChild<IrnDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->irn()->text(), irn64.toUpper());
    dialog->irn()->clear();
    dialog->ackNo()->clear();
    dialog->ackDate()->clear();
    dialog->save();
    AppFixture::settle();
    EXPECT_FALSE(s.doc(s.first).extra.contains(u"irn"));
    bool removedShown = false;
    for (QLabel* l : s.app.window->findChildren<QLabel*>())
        removedShown = removedShown || l->text() == u"IRN removed";
    EXPECT_TRUE(removedShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
    AppFixture::settle();
    EXPECT_TRUE(s.app.find<QLabel>(QStringLiteral("gst_bills_note"))->text().endsWith(QStringLiteral("IRN saved: 0 / 2")));

    // The e-invoice file of the ticked bills passes the portal's schema.
    page->create();
    AppFixture::settle();
    auto* result = s.app.window->findChild<JsonResultPage*>();
    ASSERT_NE(result, nullptr);
    const QJsonArray docs = QJsonDocument::fromJson(result->compact().toUtf8()).array();
    ASSERT_EQ(docs.size(), 2);
    for (const QJsonValue& d : docs)
        EXPECT_EQ(testjson::validate(d, testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/einvoice-1.1.schema.json"))),
                  QStringList());
}

TEST(IrnDialogTest, ADuplicateIrnReplyIsStoredOnlyOnceConfirmed)
{
    // The portal refused a second IRN (2150) and named the one it had registered for this bill.
    EinvoiceShop s;
    auto* page = opened<EinvoiceScreen>(s, QStringLiteral("/gst/einvoice_json"));
    ASSERT_NE(page, nullptr);
    page->openIrn(s.first);
    auto* dialog = s.app.window->findChild<IrnDialog*>();
    ASSERT_NE(dialog, nullptr);
    const QString number = s.doc(s.first).number;
    // The reply carries error code 2150 and a DUPIRN info entry whose description holds the IRN
    // and acknowledgement the portal registered. DocNo ties the reply to one bill.
    const QString refusal =
        QStringLiteral("{\"Status\":0,\"ErrorDetails\":[{\"ErrorCode\":\"2150\",\"ErrorMessage\":\"Duplicate IRN\"}],"
                       "\"InfoDtls\":[{\"InfCd\":\"DUPIRN\",\"Desc\":{\"AckNo\":112410023456789,"
                       "\"AckDt\":\"2025-03-03 14:05:00\",\"Irn\":\"%1\"}}],\"DocNo\":\"%2\"}");
    // The confirmation is found by the object name "confirm"; nullptr means no prompt is showing.
    const auto prompt = [&] { return s.app.window->findChild<ui::Overlay*>(QStringLiteral("confirm")); };
    // Clicks a prompt button by object name and settles. The lambda returns void, so ASSERT can be
    // used inside it.
    const auto answer = [&](const char* button) {
        ui::Overlay* overlay = prompt();
        ASSERT_NE(overlay, nullptr);
        auto* b = overlay->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr);
        b->click();
        AppFixture::settle();
    };

    // Another bill's refusal is refused outright: no prompt, nothing stored.
    QApplication::clipboard()->setText(refusal.arg(irn64, s.doc(s.second).number));
    dialog->paste();
    AppFixture::settle();
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_TRUE(dialog->irn()->text().isEmpty());

    // This bill's own: the prompt shows the bill, the IRN and the acknowledgement before anything is kept.
    QApplication::clipboard()->setText(refusal.arg(irn64, number));
    dialog->paste();
    AppFixture::settle();
    ASSERT_NE(prompt(), nullptr);
    // Spaces are removed before matching so that layout of the message cannot break it. This is
    // why the date is sought as "2025-03-0314:05:00".
    const QString shown = prompt()->findChild<QLabel*>(QStringLiteral("dialog_message"))->text().remove(u' ');
    for (const QString& part : {number, irn64, QStringLiteral("112410023456789"), QStringLiteral("2025-03-0314:05:00")})
        EXPECT_TRUE(shown.contains(part)) << part.toStdString() << " not in " << shown.toStdString();
    // Cancel must leave the bill untouched, the field empty and the dialog still open for another
    // paste.
    answer("dialog_cancel");
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_FALSE(s.doc(s.first).extra.contains(u"irn")) << "declined, yet stored";
    EXPECT_TRUE(dialog->irn()->text().isEmpty());
    ASSERT_EQ(s.app.window->findChild<IrnDialog*>(), dialog);

    // Pasting the same clipboard brings the prompt back. OK stores the IRN exactly as the reply
    // gave it, in lower case here, along with the acknowledgement number and date, then closes the
    // dialog.
    dialog->paste();
    AppFixture::settle();
    answer("dialog_ok");
    const Doc stored = s.doc(s.first);
    EXPECT_EQ(stored.extra.value(u"irn").toString(), irn64);
    EXPECT_EQ(stored.extra.value(u"ack_no").toString(), QStringLiteral("112410023456789"));
    EXPECT_EQ(stored.extra.value(u"ack_date").toString(), QStringLiteral("2025-03-03 14:05:00"));
    bool said = false;
    for (QLabel* l : s.app.window->findChildren<QLabel*>())
        said = said || l->text() == u"IRN was already generated; saved from the portal's reply";
    EXPECT_TRUE(said);
    EXPECT_EQ(s.app.window->findChild<IrnDialog*>(), nullptr);
}

TEST(IrnDialogTest, TheRowFlipsBetweenEnterAndSaved)
{
    EinvoiceShop s;
    auto* page = opened<EinvoiceScreen>(s, QStringLiteral("/gst/einvoice_json"));
    ASSERT_NE(page, nullptr);
    auto* list = s.app.find<QListView>(QStringLiteral("gst_doc_picker_list"));
    ASSERT_NE(list, nullptr);
    // The picker's model gives each row's bill id under Qt::UserRole and its trailing text under
    // UserRole + 1. Returns an empty string for an id not listed.
    const auto trailingOf = [&](const QString& id) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(Qt::UserRole).toString() == id)
                return index.data(Qt::UserRole + 1).toString();
        }
        return QString();
    };
    EXPECT_EQ(trailingOf(s.second), QStringLiteral("Enter IRN"));
    // Saving the IRN straight through the repository, not the dialog, checks that the screen
    // follows stored changes. An empty IRN clears it again.
    gst_export::saveIrn(*s.app.repo, s.second, irn64, QStringLiteral("1"), QString());
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && trailingOf(s.second) == u"IRN saved"; }, 10000));
    gst_export::saveIrn(*s.app.repo, s.second, QString(), QString(), QString());
    AppFixture::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && trailingOf(s.second) == u"Enter IRN"; }, 10000));
}

TEST(Gstr1JsonScreenTest, AFileThatCannotBeReplacedIsSavedElsewhereAndSaysWhere)
{
    GstApp s(QDateTime(QDate(2025, 4, 25), QTime(10, 0)));
    s.holder().set(GstPeriod::month(QDate(2025, 3, 1)));
    s.sale(QDate(2025, 3, 10), s.addBuyer(), {GstApp::line(1000, 18)});
    auto* page = opened<Gstr1JsonScreen>(s, QStringLiteral("/gst/gstr1_json"));
    ASSERT_NE(page, nullptr);
    // The chosen name is taken by a folder: nothing can replace it.
    const QString taken = s.app.dir.file(QStringLiteral("taken.json"));
    // A folder made at the chosen path means the file cannot be written there.
    ASSERT_TRUE(QDir().mkpath(taken));
    panels(s).nextSavePath = taken;
    page->save();
    // The file falls back to the documents folder under the app's directory, named with the
    // suggested portal name, and the folder is left as it was.
    const QString elsewhere = s.app.dir.file(QStringLiteral("documents/GSTR1_27AAPFU0939F1ZV_032025.json"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(elsewhere); }, 10000));
    EXPECT_EQ(QString::fromUtf8(readFile(elsewhere)), page->compact());
    EXPECT_TRUE(QFileInfo(taken).isDir());
    bool said = false;
    for (QLabel* l : s.app.window->findChildren<QLabel*>())
        said = said || (l->text().startsWith(QStringLiteral("Saved to ")) && l->text().contains(QStringLiteral("documents")));
    EXPECT_TRUE(said) << "the message names where the file went";
}

TEST(TallyScreenTest, StoresNamesOnEveryExportAndSavesOnlyVouchers)
{
    // The business name is given so the suggested voucher file name can be checked.
    GstApp s(QDateTime(QDate(2024, 5, 10), QTime(10, 0)), QStringLiteral("regular"), gstapp::homeGstin,
             QStringLiteral("Green Leaf & Co"));
    s.holder().set(GstPeriod::month(QDate(2024, 4, 1)));
    s.sale(QDate(2024, 4, 12), std::nullopt, {GstApp::line(1000, 18)});
    s.app.open(900, QStringLiteral("/gst/tally_xml"));
    auto* page = dynamic_cast<TallyScreen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    // Reads the ledger names back from the business's stored settings under tally_ledgers, so each
    // check sees what was stored, not what the fields show.
    const auto stored = [&] {
        return TallyLedgers::fromJson(s.app.repo->business(s.bizId)->settings.value(u"tally_ledgers"));
    };

    // All four kinds off: nothing saved, the names stored all the same.
    for (const char* key : {"sales", "purchases", "notes", "payments"})
        QTest::mouseClick(page->chip(QString::fromLatin1(key)), Qt::LeftButton);
    page->field(QStringLiteral("sales"))->setText(QStringLiteral("Counter Sales"));
    // With every kind off the export prompts for no file and counts no vouchers, yet the typed
    // sales name is stored and a message explains why nothing was saved.
    page->exportXml();
    AppFixture::settle();
    EXPECT_EQ(panels(s).saveCalls, 0);
    EXPECT_EQ(page->result()->count, 0);
    EXPECT_EQ(stored().sales, QStringLiteral("Counter Sales"));
    bool toastShown = false;
    for (QLabel* l : s.app.window->findChildren<QLabel*>())
        toastShown = toastShown || l->text() == u"No vouchers in this period";
    EXPECT_TRUE(toastShown);

    // A cleared name exports and stores its default; the split switch is stored and comes back.
    QTest::mouseClick(page->chip(QStringLiteral("sales")), Qt::LeftButton);
    // A cleared sales name exports and stores its default. The split switch asks for one ledger
    // per rate, which shows as "Sales @ 18%" in the XML.
    page->field(QStringLiteral("sales"))->clear();
    page->findChild<QCheckBox*>(QStringLiteral("tally_split"))->setChecked(true);
    const QString path = s.app.dir.file(QStringLiteral("tally.xml"));
    panels(s).nextSavePath = path;
    page->exportXml();
    // Built beside the window, with the bar showing how far it has got; a second press waits for it.
    EXPECT_TRUE(page->building());
    EXPECT_FALSE(s.app.find<QWidget>(QStringLiteral("tally_progress"))->isHidden());
    EXPECT_FALSE(s.app.find<QPushButton>(QStringLiteral("tally_create"))->isEnabled());
    // This second export arrives while the first is building. It must not start another, so
    // saveCalls stays at one.
    page->exportXml();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    EXPECT_EQ(panels(s).saveCalls, 1);
    EXPECT_TRUE(s.app.find<QWidget>(QStringLiteral("tally_progress"))->isHidden());
    EXPECT_TRUE(s.app.find<QPushButton>(QStringLiteral("tally_create"))->isEnabled());
    EXPECT_EQ(panels(s).lastSuggestedName, QStringLiteral("Tally_Green_Leaf_Co_2024-04-01_2024-04-30.xml"));
    EXPECT_EQ(stored().sales, QStringLiteral("Sales"));
    EXPECT_TRUE(stored().splitByRate);
    EXPECT_TRUE(readFile(path).contains("Sales @ 18%"));
    EXPECT_EQ(page->result()->count, 1);

    // Reset fills the defaults without storing them; a new opening shows what is stored.
    page->field(QStringLiteral("cash"))->setText(QStringLiteral("Galla"));
    // Reset fills default names into the fields only. Opening the screen again shows the stored
    // split setting, not the reset state.
    page->resetNames();
    EXPECT_EQ(page->field(QStringLiteral("cash"))->text(), QStringLiteral("Cash"));
    s.app.router->go(QStringLiteral("/gst/tally_xml"));
    AppFixture::settle();
    auto* again = dynamic_cast<TallyScreen*>(s.app.page());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->findChild<QCheckBox*>(QStringLiteral("tally_split"))->isChecked());
}

// What a button shows of its text: "&&" as "&", a single "&" marking the next letter dropped.
QString drawnText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

TEST(TallyScreenTest, ChipsShowTheirAmpersand)
{
    GstApp s(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
    s.app.open(900, QStringLiteral("/gst/tally_xml"));
    auto* page = dynamic_cast<TallyScreen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    // The payments chip must escape its ampersand so it draws rather than marking a shortcut
    // letter. The notes chip has none, so its text must come through unchanged.
    EXPECT_EQ(drawnText(page->chip(QStringLiteral("payments"))->text()), QStringLiteral("Receipts & payments"));
    EXPECT_EQ(drawnText(page->chip(QStringLiteral("notes"))->text()), QStringLiteral("Credit / debit notes"));
}

TEST(GstHubTest, ViewFollowsTheGstType)
{
    struct Case {
        const char* type;
        const char* view;
    };
    // The hub's view name is the GST type itself for each of the three types.
    for (const Case c : {Case{"none", "none"}, Case{"composition", "composition"}, Case{"regular", "regular"}}) {
        SCOPED_TRACE(c.type);
        GstApp s(QDateTime(QDate(2025, 8, 25), QTime(10, 0)), QString::fromLatin1(c.type));
        s.app.open(900, QStringLiteral("/gst"));
        auto* hub = s.app.find<GstHubScreen>(QStringLiteral("gst_hub"));
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(hub->view(), QString::fromLatin1(c.view));
        // Only the "none" view lacks the period bar; it shows an empty state and no figure cards.
        EXPECT_EQ(hub->findChild<GstPeriodBar*>() != nullptr, c.view != std::string_view("none"));
        if (c.view == std::string_view("none")) {
            EXPECT_NE(hub->findChild<EmptyState*>(), nullptr);
            EXPECT_EQ(hub->findChild<KpiCard*>(), nullptr);
        }
    }
}

TEST(GstHubTest, CompositionShowsTheQuarterOfAHeldMonth)
{
    GstApp s(QDateTime(QDate(2025, 8, 25), QTime(10, 0)), QStringLiteral("composition"));
    // April 2 and June 30 fall in the April–June quarter; July 1 does not.
    s.sale(QDate(2025, 4, 2), std::nullopt, {GstApp::line(10000, 0)});
    s.sale(QDate(2025, 6, 30), std::nullopt, {GstApp::line(2345, 0)});
    s.sale(QDate(2025, 7, 1), std::nullopt, {GstApp::line(999, 0)});
    // Holding May makes a composition business show the whole quarter. Turnover is 10000 + 2345 =
    // 12345, and the July sale is left out.
    s.holder().set(GstPeriod::month(QDate(2025, 5, 1)));
    s.app.open(900, QStringLiteral("/gst"));
    auto* hub = s.app.find<GstHubScreen>(QStringLiteral("gst_hub"));
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->busy() && hub->figures().turnover > 0; }, 10000));
    AppFixture::settle();
    EXPECT_DOUBLE_EQ(hub->figures().turnover, 12345.0);
    EXPECT_EQ(hub->findChild<GstPeriodBar*>()->label()->toolTip(), QStringLiteral("Apr–Jun 2025 (FY 2025-26)"));
    // The first tile is 1 % of 12345, which is 123.45, since the business stores no rate of its
    // own.
    EXPECT_EQ(s.app.find<KpiCard>(QStringLiteral("gst_tile_1"))->value(), QStringLiteral("₹123.45")) << "1 % without a stored rate";
}

TEST(GstHubTest, CompositionTaxTileNeverGoesBelowZero)
{
    // Returns of 1,500 against sales of 1,000: turnover -500, and at 1 % no tax is due (not -5.00).
    GstApp s(QDateTime(QDate(2025, 8, 25), QTime(10, 0)), QStringLiteral("composition"));
    s.sale(QDate(2025, 4, 2), std::nullopt, {GstApp::line(1000, 0)});
    // A sale return of 1500 is saved straight to the repository, dated 3 May within the same
    // quarter.
    Doc ret(s.bizId, DocType::saleReturn);
    ret.date = QDate(2025, 5, 3).startOfDay();
    ret.lines = {GstApp::line(1500, 0)};
    s.app.repo->saveDoc(ret);
    s.holder().set(GstPeriod::quarter(QDate(2025, 4, 1)));
    s.app.open(900, QStringLiteral("/gst"));
    auto* hub = s.app.find<GstHubScreen>(QStringLiteral("gst_hub"));
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->busy() && hub->figures().turnover < 0; }, 10000));
    AppFixture::settle();
    EXPECT_DOUBLE_EQ(hub->figures().turnover, -500.0);
    // With turnover at -500, each of the three tiles shows zero instead of a negative amount.
    EXPECT_EQ(s.app.find<KpiCard>(QStringLiteral("gst_tile_1"))->value(), QStringLiteral("₹0.00"));
    EXPECT_EQ(s.app.find<KpiCard>(QStringLiteral("gst_tile_2"))->value(), QStringLiteral("₹0.00"));
    EXPECT_EQ(s.app.find<KpiCard>(QStringLiteral("gst_tile_3"))->value(), QStringLiteral("₹0.00"));
}

TEST(GstHubTest, RegularCardsLinksAndRoutes)
{
    GstApp s(QDateTime(QDate(2025, 5, 10), QTime(10, 0)));
    s.holder().set(GstPeriod::month(QDate(2025, 4, 1)));
    // One 1000 sale at 18 % gives output tax of 180. The net tile shows the same 180.
    s.sale(QDate(2025, 4, 2), std::nullopt, {GstApp::line(1000, 18)});
    s.app.open(650, QStringLiteral("/gst"));
    auto* hub = s.app.find<GstHubScreen>(QStringLiteral("gst_hub"));
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->busy() && hub->figures().sales == 1; }, 10000));
    AppFixture::settle();
    auto* output = s.app.find<KpiCard>(QStringLiteral("gst_hub_output"));
    auto* itc = s.app.find<KpiCard>(QStringLiteral("gst_hub_itc"));
    auto* net = s.app.find<KpiCard>(QStringLiteral("gst_hub_net"));
    EXPECT_EQ(output->value(), QStringLiteral("₹180.00"));
    EXPECT_EQ(net->value(), QStringLiteral("₹180.00"));
    // At 650 px wide the three cards share one row, output left of ITC, and the links sit in two
    // columns. At 500 px the cards stack.
    EXPECT_EQ(output->geometry().top(), net->geometry().top()) << "one row at 650 px";
    EXPECT_LT(output->geometry().right(), itc->geometry().left());
    EXPECT_EQ(s.app.find<QLabel>(QStringLiteral("gst_hub_period"))->text(),
              QStringLiteral("Return period: 042025  ·  GSTIN 27AAPFU0939F1ZV"));
    auto* gstr1 = s.app.find<QWidget>(QStringLiteral("gst_link_gstr1"));
    auto* json = s.app.find<QWidget>(QStringLiteral("gst_link_gstr1_json"));
    EXPECT_EQ(gstr1->geometry().top(), json->geometry().top()) << "two columns at 650 px";
    s.app.resize(500);
    AppFixture::settle();
    EXPECT_LT(output->geometry().bottom(), net->geometry().top()) << "stacked below 600 px";

    // An unknown report under /gst shows an empty state titled "Report not found" that also names
    // the unknown segment.
    s.app.router->push(QStringLiteral("/gst/xyz"));
    AppFixture::settle();
    auto* missing = s.app.page()->findChild<EmptyState*>();
    ASSERT_NE(missing, nullptr);
    QStringList texts;
    for (QLabel* l : missing->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Report not found")));
    EXPECT_TRUE(texts.contains(QStringLiteral("xyz")));
    // The cmp08 route opens its screen here even though this business is regular.
    s.app.router->push(QStringLiteral("/gst/cmp08"));
    AppFixture::settle();
    EXPECT_NE(dynamic_cast<Cmp08Screen*>(s.app.page()), nullptr);
}

} // namespace
