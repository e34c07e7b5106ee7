// Pictures of the GST report screens (GSTR-1, GSTR-2, GSTR-3B, rate summary, HSN, CMP-08) at 500, 900
// and 1200 px, light and dark, English and Hindi, for the demo business and for a registered business
// that sells across state lines. With KESTRUNE_SCREENSHOTS set to a folder they are written there as
// PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "core/business.h"
#include "core/party.h"
#include "data/demo.h"
#include "features/gst/gst_period.h"
#include "features/gst/gst_files.h"
#include "features/gst/tally_screen.h"
#include "features/gst/gst_hub.h"
#include "features/gst/gst_reports.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every picture runs at this one moment, and every bill below is dated in its month, May 2025,
// which is the period all screens are set to.
const QDateTime now(QDate(2025, 5, 10), QTime(11, 0));

// Fills the repository with the demo business, makes it the selected business and points the
// shared period holder at May 2025.
QString demoShop(AppFixture& app)
{
    const QString id = demo::createDemoBusiness(*app.repo, now);
    app.state->businessId().select(id);
    gst_period::gstPeriodProvider(*app.state).set(GstPeriod::month(now.date()));
    return id;
}

// A Maharashtra dealer with a registered buyer in Karnataka, an unregistered one, a supplier without a
// GSTIN and a debit note: every table of the returns has rows.
QString interStateShop(AppFixture& app)
{
    // The seller's GSTIN and state code are 27. The registered buyer and the walk-in party carry
    // 29, so their bills are marked IGST, while the unnamed bills stay within the state.
    Repo& repo = *app.repo;
    const QString id = repo.createBusiness(Business{.name = QStringLiteral("Konkan Spices & Traders"),
                                                    .gstin = QStringLiteral("27AAPFU0939F1ZV"),
                                                    .gstType = QStringLiteral("regular"), .stateCode = QStringLiteral("27")});
    app.state->businessId().select(id);
    const QString buyer = repo.saveParty(Party{.businessId = id, .name = QStringLiteral("Bengaluru Fresh Mart Pvt Ltd"),
                                               .gstin = QStringLiteral("29AABCT1332L1ZA"), .stateCode = QStringLiteral("29")});
    const QString walkIn = repo.saveParty(Party{.businessId = id, .name = QStringLiteral("Kiran Stores"),
                                                .stateCode = QStringLiteral("29")});
    const QString supplier = repo.saveParty(Party{.businessId = id, .name = QStringLiteral("Lane Wholesale"),
                                                  .type = QStringLiteral("supplier"), .stateCode = QStringLiteral("27")});
    // Builds one bill line in kilograms; an empty HSN string is passed through as it is.
    const auto line = [](const char* name, double qty, double rate, double tax, const char* hsn) {
        return DocLine{.name = QString::fromUtf8(name), .hsn = QString::fromUtf8(hsn), .qty = qty,
                       .unit = QStringLiteral("KGS"), .rate = rate, .taxRate = tax};
    };
    // Saves one bill dated on the given day of May 2025 and returns the id the repository gives
    // it.
    const auto save = [&](DocType type, const std::optional<QString>& party, const QString& name,
                          const std::optional<QString>& gstin, int day, bool igst, QList<DocLine> lines) {
        Doc d(id, type);
        d.date = QDate(2025, 5, day).startOfDay();
        d.partyId = party;
        // An empty name leaves the bill without a party name, which is how the four unnamed bills
        // below are saved.
        d.partyName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        d.partyGstin = gstin;
        d.isIgst = igst;
        d.lines = std::move(lines);
        return repo.saveDoc(d);
    };
    // Six IGST sales, on 2 to 7 May, go to the registered buyer. Each has turmeric at 5% with a
    // quantity growing from 20 to 25, and a steel box at 18%, so two tax rates and two HSN codes
    // appear.
    for (int i = 0; i < 6; ++i)
        save(DocType::sale, buyer, QStringLiteral("Bengaluru Fresh Mart Pvt Ltd"), QStringLiteral("29AABCT1332L1ZA"),
             2 + i, true, {line("Turmeric powder", 20 + i, 180, 5, "0910"), line("Steel masala box", 2, 650, 18, "7323")});
    // A single high-value IGST sale goes to the party without a GSTIN.
    save(DocType::sale, walkIn, QStringLiteral("Kiran Stores"), std::nullopt, 9, true,
         {line("Saffron (Kashmiri)", 1, 160000, 5, "0910")});
    // Four sales on 10 to 13 May have no party, no GSTIN and no HSN on their line.
    for (int i = 0; i < 4; ++i)
        save(DocType::sale, std::nullopt, QString(), std::nullopt, 10 + i, false, {line("Garam masala", 3, 120, 5, "")});
    // A purchase from the supplier without a GSTIN gives the purchase-side report a row.
    save(DocType::purchase, supplier, QStringLiteral("Lane Wholesale"), std::nullopt, 4, false,
         {line("Turmeric whole", 100, 90, 5, "0910")});
    return id;
}

// Visits the six report routes in turn and saves one picture each, named for example
// "gst-tax-rate-summary-demo-en-900-light".
void shootScreens(AppFixture& app, const QString& shop, const QString& suffix)
{
    for (const char* key : {"gstr1", "gstr2", "gstr3b", "tax_rate_summary", "hsn_summary", "cmp08"}) {
        app.router->go(QStringLiteral("/gst/") + QString::fromLatin1(key));
        AppFixture::settle();
        // Every report route must show a GstPage. The ASSERT ends this call at the first route
        // that does not.
        auto* page = dynamic_cast<GstPage*>(app.page());
        ASSERT_NE(page, nullptr) << key;
        // The wait allows up to 20 seconds for the page to finish loading and show at least one
        // table. A timeout is recorded as a failure, but the picture is still taken.
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->busy() && !page->view().panel.tables.isEmpty(); }, 20000));
        AppFixture::settle();
        // Underscores in the route key become hyphens in the file name.
        const QString name = QStringLiteral("gst-%1-%2-%3").arg(QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char('-')), shop, suffix);
        EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
        // The PDF of each screen once, beside the pictures, to be looked at as well.
        const QString folder = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
        // The PDF is written only when the screenshot folder is set, and only for the English 900
        // px light pass, so each screen of each shop gets a single PDF.
        if (!folder.isEmpty() && suffix == u"en-900-light") {
            QFile pdf(QDir(folder).filePath(name + QStringLiteral(".pdf")));
            ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
            // The PDF is built from the panel on screen, its selected table, the selected business
            // and the page's period.
            pdf.write(TablesPanel::buildPdf(page->view().panel, page->panel()->selected(), *app.state->biz(),
                                            page->period()));
        }
    }
}

TEST(GstPictures, ReportScreens)
{
    // Two languages, two theme modes (1 light, 2 dark), three widths and two shops give 24 runs,
    // each taking pictures of six screens.
    for (const char* code : {"en", "hi"}) {
        const QString lang = QString::fromLatin1(code);
        for (int mode : {1, 2}) {
            const QString look = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                const QString suffix = QStringLiteral("%1-%2-%3").arg(lang).arg(width).arg(look);
                for (const bool demoBiz : {true, false}) {
                    // A new fixture for each run means each shop starts from an empty repository
                    // and a new period holder.
                    AppFixture app({.themeMode = mode, .lang = lang});
                    app.state->setClock([] { return now; });
                    if (demoBiz)
                        demoShop(app);
                    else
                        interStateShop(app);
                    // Set again after either shop is built, since only the demo shop sets it
                    // itself.
                    gst_period::gstPeriodProvider(*app.state).set(GstPeriod::month(now.date()));
                    app.open(width, QStringLiteral("/gst/gstr1"), 860);
                    shootScreens(app, demoBiz ? QStringLiteral("demo") : QStringLiteral("interstate"), suffix);
                }
            }
        }
    }
}

// The hub of a regular, a composition and an unregistered business, the file screens, a generated
// e-way bill file and the IRN dialog.
TEST(GstPictures, HubAndFileScreens)
{
    for (const char* code : {"en", "hi"}) {
        const QString lang = QString::fromLatin1(code);
        for (int mode : {1, 2}) {
            const QString look = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                const QString suffix = QStringLiteral("%1-%2-%3").arg(lang).arg(width).arg(look);
                // Each GST type gets its own fixture with the inter-state shop; only its type is
                // overwritten and saved before the hub opens.
                for (const char* type : {"regular", "composition", "none"}) {
                    AppFixture app({.themeMode = mode, .lang = lang});
                    app.state->setClock([] { return now; });
                    const QString id = interStateShop(app);
                    Business b = *app.repo->business(id);
                    b.gstType = QString::fromLatin1(type);
                    app.repo->saveBusiness(b);
                    gst_period::gstPeriodProvider(*app.state).set(GstPeriod::month(now.date()));
                    app.open(width, QStringLiteral("/gst"), 860);
                    auto* hub = app.find<GstHubScreen>(QStringLiteral("gst_hub"));
                    ASSERT_NE(hub, nullptr);
                    EXPECT_TRUE(QTest::qWaitFor([hub] { return !hub->busy(); }, 20000));
                    AppFixture::settle();
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-hub-%1-%2").arg(QString::fromLatin1(type), suffix)));
                    // Composition and unregistered businesses stop after the hub picture; only a
                    // regular business goes on to the file screens.
                    if (QString::fromLatin1(type) != u"regular")
                        continue;
                    for (const char* key : {"gstr1_json", "eway_json", "einvoice_json", "tally_xml"}) {
                        app.router->go(QStringLiteral("/gst/") + QString::fromLatin1(key));
                        AppFixture::settle();
                        // Only file pages are waited on. Any other page on these routes is
                        // pictured after settling alone.
                        if (auto* page = dynamic_cast<GstFilePage*>(app.page())) {
                            EXPECT_TRUE(QTest::qWaitFor([page] { return !page->busy(); }, 20000));
                        }
                        AppFixture::settle();
                        const QString name = QStringLiteral("gst-%1-%2").arg(QString::fromLatin1(key).replace(u'_', u'-'), suffix);
                        EXPECT_TRUE(testenv::screenshot(app.window.get(), name));
                        // The bills screen adds extra pictures only on the e-way and e-invoice
                        // routes.
                        auto* bills = dynamic_cast<PortalBillsScreen*>(app.page());
                        if (bills && QString::fromLatin1(key) == u"eway_json") {
                            // Creates the e-way bill file so its result is pictured as well.
                            bills->create();
                            AppFixture::settle();
                            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-eway-result-") + suffix));
                        }
                        if (auto* tally = dynamic_cast<TallyScreen*>(app.page())) {
                            // While the file is built, with its bar; then the result and its preview.
                            tally->exportXml();
                            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-tally-building-") + suffix));
                            AppFixture::settle();
                            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-tally-result-") + suffix));
                        }
                        // The IRN dialog is opened only when the e-invoice screen lists at least
                        // one bill, and it uses the first one.
                        if (bills && QString::fromLatin1(key) == u"einvoice_json" && !bills->selection().candidates().isEmpty()) {
                            const Doc& bill = bills->selection().candidates().front();
                            bills->openIrn(bill.id);
                            AppFixture::settle();
                            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-irn-dialog-") + suffix));
                            // The portal's refusal of a second IRN, naming the one it holds for this bill.
                            QApplication::clipboard()->setText(
                                QStringLiteral("{\"Status\":0,\"ErrorDetails\":[{\"ErrorCode\":\"2150\"}],\"InfoDtls\":[{\"InfCd\":"
                                               "\"DUPIRN\",\"Desc\":{\"AckNo\":112510023456789,\"AckDt\":\"2025-05-06 14:05:00\","
                                               "\"Irn\":\"%1\"}}],\"DocNo\":\"%2\"}")
                                    .arg(QStringLiteral("a5c12dca80e743321740b001fd70953e8738d109865d28ba4013750f2046f229"),
                                         bill.number));
                            if (auto* irn = app.window->findChild<IrnDialog*>())
                                irn->paste();
                            AppFixture::settle();
                            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-irn-confirm-") + suffix));
                        }
                    }
                }
            }
        }
    }
}

// Calls `shoot` for each language, theme mode and width the pictures are taken at, with the suffix
// that names them ("en-500-light").
void eachLook(const std::function<void(const QString& lang, int mode, int width, const QString& suffix)>& shoot)
{
    // Twelve passes in all: two languages, two theme modes and three widths.
    for (const char* code : {"en", "hi"})
        for (int mode : {1, 2})
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                const QString lang = QString::fromLatin1(code);
                shoot(lang, mode, width,
                      QStringLiteral("%1-%2-%3").arg(lang).arg(width).arg(mode == 1 ? QStringLiteral("light") : QStringLiteral("dark")));
            }
}

// A business that has not given its GSTIN, whose month holds only a credit note for more than the
// month sold: the problems GSTR-1, its file and the HSN summary list, and the file's held buttons.
TEST(GstPictures, ProblemsOfAReturnWithoutGstin)
{
    eachLook([](const QString& lang, int mode, int width, const QString& suffix) {
        AppFixture app({.themeMode = mode, .lang = lang});
        app.state->setClock([] { return now; });
        // The business is registered as regular but has no GSTIN.
        const QString id = app.repo->createBusiness(Business{.name = QStringLiteral("Konkan Cold Drinks"),
                                                             .gstType = QStringLiteral("regular"),
                                                             .stateCode = QStringLiteral("27")});
        app.state->businessId().select(id);
        // Every line is Cola at 40 each and 28% tax under HSN 2202.
        const auto cola = [](double qty) {
            return DocLine{.name = QStringLiteral("Cola 300 ml"), .hsn = QStringLiteral("2202"), .qty = qty,
                           .unit = QStringLiteral("PCS"), .rate = 40, .taxRate = 28};
        };
        Doc sale(id, DocType::sale);
        sale.date = QDate(2025, 4, 20).startOfDay();
        sale.lines = {cola(1000)};
        Doc note(id, DocType::saleReturn);
        note.date = QDate(2025, 5, 5).startOfDay();
        // The credit note dated 5 May refers to the April sale of 1000 cans and takes back 690.
        // Only the note falls in May, the period shown.
        note.refDocId = app.repo->saveDoc(sale);
        note.lines = {cola(690)};
        app.repo->saveDoc(note);
        gst_period::gstPeriodProvider(*app.state).set(GstPeriod::month(now.date()));
        app.open(width, QStringLiteral("/gst/gstr1"), 860);
        for (const char* key : {"gstr1", "gstr1_json", "hsn_summary"}) {
            app.router->go(QStringLiteral("/gst/") + QString::fromLatin1(key));
            AppFixture::settle();
            // Report pages are waited on until a table shows, and file pages until they are no
            // longer busy. Other pages are pictured after settling alone.
            if (auto* page = dynamic_cast<GstPage*>(app.page())) {
                EXPECT_TRUE(QTest::qWaitFor([page] { return !page->busy() && !page->view().panel.tables.isEmpty(); }, 20000));
            }
            if (auto* page = dynamic_cast<GstFilePage*>(app.page())) {
                EXPECT_TRUE(QTest::qWaitFor([page] { return !page->busy(); }, 20000));
            }
            AppFixture::settle();
            const QString name = QStringLiteral("gst-problems-%1-%2").arg(QString::fromLatin1(key).replace(u'_', u'-'), suffix);
            EXPECT_TRUE(testenv::screenshot(app.window.get(), name));
            // The first line marked as Tab leaves it.
            auto* lines = app.page()->findChild<QLabel*>(QStringLiteral("gst_warnings_lines"));
            // Only on GSTR-1, and only when the label can take focus. The window is activated
            // first so that setting focus takes effect.
            if (QString::fromLatin1(key) == u"gstr1" && lines && lines->focusPolicy() != Qt::NoFocus) {
                app.window->activateWindow();
                lines->setFocus(Qt::TabFocusReason);
                AppFixture::settle();
                // Tabbing into the lines must leave some of their text selected, and the selected
                // state is pictured under the same name plus "-marked".
                EXPECT_TRUE(lines->hasSelectedText());
                EXPECT_TRUE(testenv::screenshot(app.window.get(), name + QStringLiteral("-marked")));
            }
        }
    });
}

// The bill that a problem line of GSTR-1 opens, with the focus on what mends the problem: the code of
// a charge, the line without a code, the party of a walk-in bill.
TEST(GstPictures, BillOpenedFromAProblemLine)
{
    eachLook([](const QString& lang, int mode, int width, const QString& suffix) {
        AppFixture app({.themeMode = mode, .lang = lang});
        app.state->setClock([] { return now; });
        const QString id = app.repo->createBusiness(Business{.name = QStringLiteral("Konkan Spices & Traders"),
                                                             .gstin = QStringLiteral("27AAPFU0939F1ZV"),
                                                             .gstType = QStringLiteral("regular"),
                                                             .stateCode = QStringLiteral("27")});
        app.state->businessId().select(id);
        Doc bill(id, DocType::sale);
        bill.date = QDate(2025, 5, 6).startOfDay();
        // The second line has no HSN, and the freight charge has no HSN, while packing does, so
        // both gaps show up among the GSTR-1 problems.
        bill.lines = {DocLine{.name = QStringLiteral("Turmeric powder"), .hsn = QStringLiteral("0910"), .qty = 20,
                              .unit = QStringLiteral("KGS"), .rate = 180, .taxRate = 5},
                      DocLine{.name = QStringLiteral("Garam masala"), .qty = 3, .unit = QStringLiteral("KGS"), .rate = 120,
                              .taxRate = 5}};
        bill.charges = {Charge{.name = QStringLiteral("Packing"), .amount = 40, .taxRate = 18, .hsn = QStringLiteral("9985")},
                        Charge{.name = QStringLiteral("Freight"), .amount = 250, .taxRate = 18}};
        app.repo->saveDoc(bill);
        // The walk-in bill names a party and a short GSTIN but has no party id.
        Doc walkIn(id, DocType::sale);
        walkIn.date = QDate(2025, 5, 7).startOfDay();
        walkIn.partyName = QStringLiteral("Kiran Stores");
        walkIn.partyGstin = QStringLiteral("27KIRAN");
        // Reuses the first line of the first bill, the turmeric line that has an HSN.
        walkIn.lines = {bill.lines.first()};
        app.repo->saveDoc(walkIn);
        gst_period::gstPeriodProvider(*app.state).set(GstPeriod::month(now.date()));
        app.open(width, QStringLiteral("/gst/gstr1"), 860);
        auto* page = dynamic_cast<GstPage*>(app.page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([page] { return !page->busy() && !page->view().panel.tables.isEmpty(); }, 20000));
        // The view is copied, so moving between pages below does not change the list being walked.
        const GstReportView view = page->view();
        for (qsizetype i = 0; i < view.warnings.size(); ++i) {
            // value gives an empty string for a problem with no fix target, and that target then
            // fails the focus check and is skipped.
            const QString& target = view.fixAt.value(i);
            const qsizetype focus = target.indexOf(QStringLiteral("focus="));
            if (focus < 0)
                continue;
            app.router->push(target);
            AppFixture::settle();
            AppFixture::settle();
            // The focus name runs from after "focus=" up to the next "&", with underscores turned
            // into hyphens, so "focus=a_b&c=1" names the picture "a-b".
            const QString what = target.mid(focus + 6).section(u'&', 0, 0).replace(u'_', u'-');
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("gst-problem-opens-%1-%2").arg(what, suffix)));
            // Popping returns to GSTR-1, so each target is pushed from the same report page.
            app.router->pop();
            AppFixture::settle();
        }
    });
}

} // namespace
