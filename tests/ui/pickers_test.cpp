/*
 * Tests the item and party choosers, the quick-add dialogs and the barcode page at three levels.
 * The pure rules in ui::quickadd and ui::pickers are checked without widgets. The list models are
 * fed by lambdas that record each page read. Full overlays are then driven on a shown window
 * through PickerTest, which builds an AppState, files and a Router over a fixture shop with fake
 * platform services. Overlays and their parts are found by object name, and the topmost one
 * through ui::openOverlays. Answers are caught in a nested std::optional, so "not answered yet"
 * stays apart from "answered with nothing".
 */
#include "core/business.h"
#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "platform/fakes.h"
#include "shellfixture.h"
#include "platform/linux/linuxservices.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/barcodes.h"
#include "support/fixtures.h"
#include "ui/appcontext.h"
#include "ui/controls/appfield.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pickers/pickerlists.h"
#include "ui/pickers/pickers.h"
#include "ui/pickers/quickadd.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using platform::fakes::FakeBarcodeScanner;

// Finds a descendant of root by object name. A missing child records a non-fatal failure that
// names the object, and the test goes on with whatever was found.
template <typename T>
T* in(QObject* root, const char* name)
{
    // findChild searches all descendants, not just direct children, so parts nested inside a frame
    // or scroll area are found too.
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// --- The rules of quick add, without widgets ---------------------------------------------------------

TEST(QuickAddRules, PartyGstinStateAndBlankName)
{
    // The business's state code 29 differs from the GSTIN prefix 27, so each case shows which of
    // the two the party's state came from.
    const Business biz{.id = QStringLiteral("B"), .stateCode = QStringLiteral("29")};
    struct Case {
        const char* name;
        ui::quickadd::PartyForm form;
        std::optional<QString> gstin;
        std::optional<QString> state;
    };
    // Each case checks trimming, upper-casing, a blank GSTIN becoming none, and an unrecognised
    // prefix. "99abc" is kept upper-cased, but the state falls back to the business's 29.
    const Case cases[] = {
        {"small letters, known state", {.name = QStringLiteral(" Ravi "), .gstin = QStringLiteral(" 27aapfu0939f1zv ")},
         QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("27")},
        {"no GSTIN takes the business's state", {.name = QStringLiteral("Ravi")}, std::nullopt, QStringLiteral("29")},
        {"blank GSTIN is none", {.name = QStringLiteral("Ravi"), .gstin = QStringLiteral("   ")}, std::nullopt, QStringLiteral("29")},
        {"unknown state digits: kept, business's state", {.name = QStringLiteral("Ravi"), .gstin = QStringLiteral("99abc")},
         QStringLiteral("99ABC"), QStringLiteral("29")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto party = ui::quickadd::buildParty(biz, c.form);
        ASSERT_TRUE(party);
        EXPECT_EQ(party->name, QStringLiteral("Ravi"));
        EXPECT_EQ(party->gstin, c.gstin);
        EXPECT_EQ(party->stateCode, c.state);
        EXPECT_EQ(party->businessId, QStringLiteral("B"));
        // buildParty leaves the id empty; only a save gives the party one.
        EXPECT_TRUE(party->id.isEmpty());
    }
    // A name that trims to nothing yields no party at all, rather than a party with an empty name.
    EXPECT_FALSE(ui::quickadd::buildParty(biz, {.name = QStringLiteral("   ")}));
    // partyStart maps "both" to a customer start, while "supplier" passes through unchanged.
    EXPECT_EQ(ui::quickadd::partyStart(QStringLiteral("x"), QStringLiteral("both")).type, QStringLiteral("customer"));
    EXPECT_EQ(ui::quickadd::partyStart(QStringLiteral("x"), QStringLiteral("supplier")).type, QStringLiteral("supplier"));
    // The phone is trimmed like the name. A phone of only spaces becomes none (next check), not an
    // empty string.
    const auto phone = ui::quickadd::buildParty(biz, {.name = QStringLiteral("R"), .phone = QStringLiteral(" 98 ")});
    EXPECT_EQ(phone->phone, QStringLiteral("98"));
    EXPECT_FALSE(ui::quickadd::buildParty(biz, {.name = QStringLiteral("R"), .phone = QStringLiteral("  ")})->phone);
}

TEST(QuickAddRules, ItemFollowsTheBusinessGstAndTheKind)
{
    // A business with no gstType set counts as GST and starts items at 18%. A "none" business
    // starts at 0 with unit PCS.
    const Business gst{.id = QStringLiteral("B")};
    const Business none{.id = QStringLiteral("B"), .gstType = QStringLiteral("none")};
    EXPECT_EQ(ui::quickadd::itemStart(gst, QStringLiteral("Tea")).taxRate, 18);
    EXPECT_EQ(ui::quickadd::itemStart(none, QStringLiteral("Tea")).taxRate, 0);
    EXPECT_EQ(ui::quickadd::itemStart(none, QStringLiteral("Tea")).unit, QStringLiteral("PCS"));

    // The sale price carries a thousands separator and the purchase price is not a number. They
    // parse to 1250.5 and 0, so a bad price quietly becomes zero rather than refusing the form.
    const ui::quickadd::ItemForm form{.name = QStringLiteral(" Tea 250g "), .salePrice = QStringLiteral("1,250.50"),
                                      .purchasePrice = QStringLiteral("abc"), .taxRate = 12, .unit = QStringLiteral("BOX"),
                                      .hsn = QStringLiteral(" 0902 ")};
    const auto withGst = ui::quickadd::buildItem(gst, form);
    ASSERT_TRUE(withGst);
    EXPECT_EQ(withGst->name, QStringLiteral("Tea 250g"));
    EXPECT_EQ(withGst->type, QStringLiteral("product"));
    EXPECT_EQ(withGst->hsn, QStringLiteral("0902"));
    EXPECT_EQ(withGst->taxRate, 12);
    EXPECT_EQ(withGst->salePrice, 1250.5);
    EXPECT_EQ(withGst->purchasePrice, 0);
    EXPECT_EQ(withGst->unit, QStringLiteral("BOX"));
    EXPECT_TRUE(withGst->trackStock);
    EXPECT_TRUE(withGst->priceInclTax); // the business's default
    EXPECT_FALSE(withGst->purchaseInclTax);
    // Quick add never fills the item code or barcode, even for a business with GST.
    EXPECT_FALSE(withGst->code);
    EXPECT_FALSE(withGst->barcode);

    // The same form on a non-GST business drops the chosen 12% to 0 and discards the HSN.
    const auto withoutGst = ui::quickadd::buildItem(none, form);
    EXPECT_EQ(withoutGst->taxRate, 0);
    EXPECT_FALSE(withoutGst->hsn);

    // A copy of the form with only the kind flipped: a service gets type "service" and no stock
    // tracking.
    auto service = form;
    service.service = true;
    const auto s = ui::quickadd::buildItem(gst, service);
    EXPECT_EQ(s->type, QStringLiteral("service"));
    EXPECT_FALSE(s->trackStock);
    EXPECT_FALSE(ui::quickadd::buildItem(gst, {.name = QStringLiteral("  ")}));
}

// --- Row texts ---------------------------------------------------------------------------------------

TEST(PickerRows, ItemAndPartyRowTexts)
{
    // The stock label goes through i18n, so the expected texts match whatever language is current.
    const QString stock = i18n::tr(QStringLiteral("Stock"));
    struct Case {
        const char* name;
        Item item;
        QString detail;
    };
    // Parts are joined with a middle dot: the code if non-empty, then the stock with its unit (PCS
    // by default), then a GST part only for a non-zero rate. A service skips stock. Fractional
    // rates such as 0.25 and negative stock such as -2 are printed as they are.
    const Case cases[] = {
        {"code, stock and GST", {.code = QStringLiteral("C7"), .unit = QStringLiteral("BAG"), .taxRate = 5, .stock = 12.5},
         QStringLiteral("C7 \u00b7 ") + stock + QStringLiteral(": 12.5 BAG \u00b7 GST 5%")},
        {"rate 0 has no GST part", {.taxRate = 0, .stock = 3}, stock + QStringLiteral(": 3 PCS")},
        {"a service shows no stock", {.type = QStringLiteral("service"), .taxRate = 18}, QStringLiteral("GST 18%")},
        {"empty code is left out", {.code = QString(), .taxRate = 0.25, .stock = -2},
         stock + QStringLiteral(": -2 PCS \u00b7 GST 0.25%")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::pickers::itemDetail(c.item), c.detail);
    }

    // The initial is the name's first letter upper-cased; an empty name gives "?".
    EXPECT_EQ(ui::pickers::partyInitial(Party{.name = QStringLiteral("asha")}), QStringLiteral("A"));
    EXPECT_EQ(ui::pickers::partyInitial(Party{}), QStringLiteral("?"));
    EXPECT_EQ(ui::pickers::partyDetail(Party{.phone = QStringLiteral("98"), .gstin = QStringLiteral("27X")}),
              QStringLiteral("98 \u00b7 27X"));
    EXPECT_EQ(ui::pickers::partyDetail(Party{.phone = QString(), .gstin = QStringLiteral("27X")}), QStringLiteral("27X"));
    // Balances under one paisa either way show nothing: 0.004 and -0.009 give none, while 0.01
    // gives a balance to collect. A negative balance such as -250 becomes amount 250 with collect
    // false.
    EXPECT_FALSE(ui::pickers::partyBalance(Party{.balance = 0.004}));
    EXPECT_FALSE(ui::pickers::partyBalance(Party{.balance = -0.009}));
    const auto toPay = ui::pickers::partyBalance(Party{.balance = -250});
    ASSERT_TRUE(toPay);
    EXPECT_EQ(toPay->amount, 250);
    EXPECT_FALSE(toPay->collect);
    EXPECT_TRUE(ui::pickers::partyBalance(Party{.balance = 0.01})->collect);
    // The add label quotes the search text only when there is some.
    EXPECT_EQ(ui::pickers::addLabel(QStringLiteral("Add item"), QString()), QStringLiteral("Add item"));
    EXPECT_EQ(ui::pickers::addLabel(QStringLiteral("Add item"), QStringLiteral("Tea")), QStringLiteral("Add item \"Tea\""));
}

TEST(PickerRows, ModelsShowPriceLowStockAndBalance)
{
    // The first item's stock equals its low-stock level of 5 and is flagged. The second, at 6, is
    // not, so the alert holds at or below the level.
    const QList<Item> items{Item{.name = QStringLiteral("Low"), .salePrice = 40, .purchasePrice = 30, .lowStock = 5, .stock = 5},
                            Item{.name = QStringLiteral("Plenty"), .salePrice = 40, .lowStock = 5, .stock = 6}};
    // The fetch ignores the query and pages the fixed list by offset and limit, as a store read
    // would.
    auto fetchItems = [&](const QString&, int offset, int limit) { return items.mid(offset, limit); };
    // The second argument picks the purchase price over the sale price for AmountRole: 40 for
    // sale, 30 for purchase.
    ui::pickers::ItemListModel sale(fetchItems, false);
    ui::pickers::ItemListModel purchase(fetchItems, true);
    sale.reload();
    purchase.reload();
    EXPECT_EQ(sale.index(0).data(ui::pickers::AmountRole).toString(), calc::inr(40));
    EXPECT_EQ(purchase.index(0).data(ui::pickers::AmountRole).toString(), calc::inr(30));
    EXPECT_TRUE(sale.index(0).data(ui::pickers::AlertRole).toBool());
    EXPECT_FALSE(sale.index(1).data(ui::pickers::AlertRole).toBool());

    // A balance of 0.004 rounds to nothing, so its row's amount text is empty, matching
    // partyBalance.
    const QList<Party> parties{Party{.name = QStringLiteral("Owes"), .balance = 0.004}, Party{.name = QStringLiteral("Owed"), .balance = -250}};
    ui::pickers::PartyListModel model([&](const QString&, int offset, int limit) { return parties.mid(offset, limit); });
    model.reload();
    EXPECT_EQ(model.index(0).data(ui::pickers::AmountRole).toString(), QString());
    EXPECT_EQ(model.index(1).data(ui::pickers::AmountRole).toString(), calc::inr(250));
    EXPECT_FALSE(model.index(1).data(ui::pickers::CollectRole).toBool());
}

TEST(PickerRows, ListsReadAPageAtATimeAndKeepWhatTheyShowOnReload)
{
    QList<Party> parties;
    for (int i = 0; i < 120; ++i)
        parties << Party{.name = QStringLiteral("Party %1").arg(i)};
    // Each (offset, limit) the model asks for is recorded, to check that it pages and what it
    // rereads on reload.
    QList<std::pair<int, int>> reads;
    ui::pickers::PartyListModel model([&](const QString&, int offset, int limit) {
        reads << std::pair{offset, limit};
        return parties.mid(offset, limit);
    });
    // A new query reads the first page only: 50 of the 120 rows.
    model.setQuery(QStringLiteral("Party"));
    EXPECT_EQ(model.rowCount(), 50);
    ASSERT_TRUE(model.canFetchMore({}));
    // Two more fetches read 50 and then the last 20. A short page of 20 under the limit of 50
    // tells the model there is no more.
    model.fetchMore({});
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.at(119).name, QStringLiteral("Party 119"));
    // A revision change reads again as many rows as the list showed, not just the first page.
    model.reload();
    EXPECT_EQ(model.rowCount(), 120);
    // Three page reads of 50, then a single read of 120 for the reload, so the rows already on
    // screen come back in one go.
    EXPECT_EQ(reads, (QList<std::pair<int, int>>{{0, 50}, {50, 50}, {100, 50}, {0, 120}}));
    // A new search starts again at the first page.
    model.setQuery(QStringLiteral("P"));
    // After a new query the list is back to one page of 50, though 120 rows were loaded before.
    EXPECT_EQ(model.rowCount(), 50);
}

// --- The choosers and dialogs on a window ------------------------------------------------------------

class PickerTest : public ::testing::Test {
protected:
    // The state reads the shop's database, the fake preference store, the business source and the
    // repository. The cast relies on makeServices having made a FakePreferenceStore.
    PickerTest()
    {
        state = std::make_unique<AppState>(*shop.db, static_cast<platform::fakes::FakePreferenceStore&>(*services.prefs),
                                           source, &shop.repo);
        // Watching the database is what lets an open chooser pick up writes made straight through
        // the repository, as the item chooser test relies on.
        state->watchDatabase();
        files = files::makeFiles(services);
        // The router gets an empty route table; these tests open overlays directly rather than
        // navigating.
        router = std::make_unique<Router>(*state, services, *files, RouteTable{});
        window.resize(1000, 800);
        // The window is shown and events processed so that it has real geometry before any overlay
        // sizes itself against it.
        window.show();
        QCoreApplication::processEvents();
    }

    // The context holds references to the fixture's members, so it is only good while the fixture
    // lives.
    [[nodiscard]] AppContext ctx() { return {*state, services, *files, *router}; }
    // The cast relies on makeServices having put a FakeBarcodeScanner in services, which exposes
    // cameras, torch and availability to the tests.
    FakeBarcodeScanner& scanner() { return static_cast<FakeBarcodeScanner&>(*services.scanner); }
    // The overlay on top.
    ui::Overlay* top()
    {
        // With no overlay open this returns null; otherwise the last in the list is the one on
        // top.
        const auto open = ui::openOverlays(&window);
        return open.isEmpty() ? nullptr : open.last();
    }
    // The picker's search box wraps a line edit, and keys go to that edit.
    QLineEdit* searchOf(ui::Overlay* o) { return in<SearchBox>(o, "picker_search")->lineEdit(); }
    QListView* listOf(ui::Overlay* o) { return in<QListView>(o, "picker_list"); }
    void type(QLineEdit* edit, const QString& text)
    {
        // Focus first, so the clicks reach the edit as a user's typing would and trigger the same
        // search handling.
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Members are built in this order before the constructor body runs. The services need the
    // shop's directory and the source needs its repository. The window, declared last, is
    // destroyed first, taking its overlays with it before the router and state go.
    fixtures::Shop shop;
    platform::Services services = platform::fakes::makeServices(shop.dir.path());
    RepoBusinessSource source{shop.repo};
    std::unique_ptr<AppState> state;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<Router> router;
    QWidget window;
};

TEST_F(PickerTest, ChoosersAreDialogsFrom600AndSheetsBelow)
{
    struct Case {
        int width;
        bool items;
        const char* kind;
        int maxWidth;
    };
    // 600 is the first width that gives a dialog, and 599 gives a sheet. An item dialog is at most
    // 640 wide and a party dialog at most 560. A sheet may span the whole narrow window.
    const Case cases[] = {{600, true, "dialog", 640}, {599, true, "sheet", 599}, {1200, true, "dialog", 640},
                          {1200, false, "dialog", 560}, {599, false, "sheet", 599}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        window.resize(c.width, 800);
        // The resize must be processed before the overlay is opened, since the overlay chooses its
        // kind from the window's width.
        QCoreApplication::processEvents();
        ui::Overlay* o = c.items ? ui::pickItem(&window, ctx(), {}) : ui::pickParty(&window, ctx(), std::nullopt, {});
        EXPECT_EQ(o->frame()->property("kind").toString(), QString::fromLatin1(c.kind));
        EXPECT_LE(o->frame()->width(), c.maxWidth);
        if (QLatin1String(c.kind) == QLatin1String("sheet")) {
            // A sheet is 88% of the 800-pixel height, 704, and sits on the bottom edge, so its
            // last row is 799.
            EXPECT_EQ(o->frame()->height(), static_cast<int>(800 * 0.88));
            EXPECT_EQ(o->frame()->geometry().bottom(), 799);
        } else {
            // A dialog is at most 85% of the height, 680, but at least 400.
            EXPECT_LE(o->frame()->height(), static_cast<int>(800 * 0.85));
            EXPECT_GE(o->frame()->height(), 400); // tall enough to show a list
        }
        // Each case dismisses its overlay so the next one opens with nothing on top.
        o->dismiss();
    }
}

TEST_F(PickerTest, ItemChooserFiltersAndPicksFromTheKeyboard)
{
    // The outer optional stays empty until the callback runs; the inner one is empty when the
    // chooser closed without a pick.
    std::optional<std::optional<Item>> answer;
    ui::Overlay* o = ui::pickItem(&window, ctx(), [&](std::optional<Item> item) { answer = item; });
    QListView* list = listOf(o);
    EXPECT_EQ(list->model()->rowCount(), 3); // Delivery, Rice 5kg, Soap
    EXPECT_TRUE(searchOf(o)->hasFocus());

    type(searchOf(o), QStringLiteral("o"));
    // Filtering does not happen on the keystroke itself, so QTRY_COMPARE polls until the list
    // shrinks to the one match.
    QTRY_COMPARE(list->model()->rowCount(), 1); // Soap (Delivery has no "o"; Rice 5kg neither)
    EXPECT_EQ(in<QPushButton>(o, "picker_add")->text(), i18n::tr(QStringLiteral("Add item")) + QStringLiteral(" \"o\""));
    QTest::keyClick(searchOf(o), Qt::Key_Backspace);
    // Down after the Backspace makes the pending search run at once, so the full list of 3 is
    // there before the highlight moves.
    QTest::keyClick(searchOf(o), Qt::Key_Down); // reads at once, then highlights the first row
    EXPECT_EQ(list->model()->rowCount(), 3);
    QTest::keyClick(searchOf(o), Qt::Key_Down);
    QTest::keyClick(searchOf(o), Qt::Key_Down);
    // The first Down highlighted row 0, and two more reached row 2, the last. This one stays
    // there, so Up lands on row 1, the rice.
    QTest::keyClick(searchOf(o), Qt::Key_Down); // stays on the last row
    QTest::keyClick(searchOf(o), Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 1);
    // Return picks the highlighted row, answers with it and finishes the overlay.
    QTest::keyClick(searchOf(o), Qt::Key_Return);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->id, shop.riceId);
    EXPECT_EQ((*answer)->name, QStringLiteral("Rice 5kg"));
    EXPECT_TRUE(o->isFinished());

    answer.reset();
    o = ui::pickItem(&window, ctx(), [&](std::optional<Item> item) { answer = item; });
    // Escape closes the chooser and answers with an empty item, so the caller still hears back.
    QTest::keyClick(searchOf(o), Qt::Key_Escape);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

// Enter takes the item of a code typed whole, else the only item the search lists (as Down and Enter
// would); otherwise the text stays as the search.
TEST_F(PickerTest, SubmittingACodeClosesWithItsItemAndAnUnknownOneFilters)
{
    // Soap gets a barcode and a code so that both can be typed whole in the cases below.
    Item soap = *shop.repo.item(shop.soapId);
    soap.barcode = QStringLiteral("8901234567890");
    soap.code = QStringLiteral("SP1");
    shop.repo.saveItem(soap);

    struct Case {
        const char* text;
        QString expected; // the item's id; empty: the chooser stays open
        int listed;       // the items listed when it stays open
    };
    // The full barcode and the trimmed code find soap. A partial barcode lists nothing and stays
    // open. "o" and "rice" each list one item, which Enter takes. "e" lists two and an empty
    // search lists all three, and both stay open.
    const Case cases[] = {{"8901234567890", shop.soapId, 0}, {" SP1 ", shop.soapId, 0}, {"8901", QString(), 0},
                          {"o", shop.soapId, 0},           {"rice", shop.riceId, 0}, {"e", QString(), 2},
                          {"", QString(), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<std::optional<Item>> answer;
        ui::Overlay* o = ui::pickItem(&window, ctx(), [&](std::optional<Item> item) { answer = item; });
        // For the empty case no keys are sent, so Return acts on the unfiltered list.
        type(searchOf(o), QString::fromLatin1(c.text));
        QTest::keyClick(searchOf(o), Qt::Key_Return);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(answer.has_value());
            EXPECT_FALSE(o->isFinished());
            // Filtered by the text: no item's barcode is exactly 8901, so none is listed; "e" lists two.
            EXPECT_EQ(listOf(o)->model()->rowCount(), c.listed);
            // The empty-state panel shows exactly when the list has no rows.
            EXPECT_EQ(in<QWidget>(o, "picker_empty")->isVisible(), c.listed == 0);
            o->dismiss();
        } else {
            ASSERT_TRUE(answer && *answer);
            EXPECT_EQ((*answer)->id, c.expected);
        }
    }
}

TEST_F(PickerTest, AScannedCodePicksOrBecomesTheSearch)
{
    // Rice gets a barcode so that a scan can match it.
    Item rice = *shop.repo.item(shop.riceId);
    rice.barcode = QStringLiteral("4006381333931");
    shop.repo.saveItem(rice);

    std::optional<std::optional<Item>> answer;
    ui::Overlay* o = ui::pickItem(&window, ctx(), [&](std::optional<Item> item) { answer = item; });
    // The scan button opens exactly one camera session on the fake scanner.
    in<QToolButton>(o, "picker_scan")->click();
    ASSERT_EQ(scanner().cameras.size(), 1);
    // A detected text that is no item's code does not answer. It becomes the search, so the add
    // button offers it as a name and the empty panel shows.
    scanner().cameras.last()->detect({QStringLiteral("Green Tea")});
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(searchOf(o)->text(), QStringLiteral("Green Tea"));
    EXPECT_EQ(in<QPushButton>(o, "picker_add")->text(), i18n::tr(QStringLiteral("Add item")) + QStringLiteral(" \"Green Tea\""));
    EXPECT_TRUE(in<QWidget>(o, "picker_empty")->isVisible());

    // A second scan opens a fresh camera session; a known barcode closes the chooser with its
    // item.
    in<QToolButton>(o, "picker_scan")->click();
    scanner().cameras.last()->detect({QStringLiteral("4006381333931")});
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->id, shop.riceId);
}

TEST_F(PickerTest, ItemChooserListsNewItemsAndAddsOneOnTheSpot)
{
    std::optional<std::optional<Item>> answer;
    // The purchase option makes the amount column show purchase prices; row 1 is rice at 250.
    ui::Overlay* o = ui::pickItem(&window, ctx(), [&](std::optional<Item> item) { answer = item; }, {.purchase = true});
    QListView* list = listOf(o);
    EXPECT_EQ(list->model()->index(1, 0).data(ui::pickers::AmountRole).toString(), calc::inr(250)); // Rice's purchase price

    // A write elsewhere is listed on the next turn.
    shop.repo.saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Atta 10kg")});
    // The item is saved past the chooser. It appears because the state watches the database, and
    // QTRY waits the turn this takes.
    QTRY_COMPARE(list->model()->rowCount(), 4);

    type(searchOf(o), QStringLiteral("Green Tea"));
    // Add opens the quick-add dialog on top of the chooser with the search text as the name.
    // Saving it answers the chooser with the saved item, id included, and closes both.
    in<QPushButton>(o, "picker_add")->click();
    ui::Overlay* add = top();
    ASSERT_NE(add, o);
    EXPECT_EQ(add->objectName(), QStringLiteral("quick_add_item"));
    EXPECT_EQ(in<AppField>(add, "quick_name")->text(), QStringLiteral("Green Tea"));
    in<QPushButton>(add, "dialog_ok")->click();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->name, QStringLiteral("Green Tea"));
    EXPECT_FALSE((*answer)->id.isEmpty());
    EXPECT_TRUE(o->isFinished());
}

TEST_F(PickerTest, PartyChooserTypesBalancesAndAdding)
{
    // Asha owes 1000; Bharat is owed 250; a "both" party counts for suppliers too.
    fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-06-01"), .partyId = shop.customerId, .total = 1000});
    fixtures::insertDoc(*shop.db, shop.bizId,
                        {.type = QStringLiteral("purchase"), .date = QStringLiteral("2024-06-01"), .partyId = shop.supplierId, .total = 250});
    shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Chetan Both"), .type = QStringLiteral("both")});

    std::optional<std::optional<Party>> answer;
    // A supplier chooser lists the supplier and the "both" party, but not the customer: 2 rows.
    ui::Overlay* o = ui::pickParty(&window, ctx(), QStringLiteral("supplier"), [&](std::optional<Party> p) { answer = p; });
    QListView* list = listOf(o);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Bharat Supplies"));
    // The supplier is owed 250 from the purchase, so the amount shows without collect. The "both"
    // party has no documents and shows no amount.
    EXPECT_EQ(list->model()->index(0, 0).data(ui::pickers::AmountRole).toString(), calc::inr(250));
    EXPECT_FALSE(list->model()->index(0, 0).data(ui::pickers::CollectRole).toBool());
    EXPECT_EQ(list->model()->index(1, 0).data(ui::pickers::AmountRole).toString(), QString());

    // Adding from a supplier chooser offers a supplier.
    type(searchOf(o), QStringLiteral("Dinesh"));
    in<QPushButton>(o, "picker_add")->click();
    ui::Overlay* add = top();
    // Chip 1 is the supplier chip; a chooser for suppliers starts quick add on it.
    EXPECT_TRUE(in<QPushButton>(add, "quick_type_1")->property("selected").toBool());
    add->dismiss();
    // Dismissing the quick-add dialog gives the chooser no answer, and the chooser stays open
    // until dismissed.
    EXPECT_FALSE(answer.has_value());
    o->dismiss();

    // Every party: adding offers a customer; the keyboard picks.
    answer.reset();
    o = ui::pickParty(&window, ctx(), std::nullopt, [&](std::optional<Party> p) { answer = p; });
    // With no party type every party is listed: 3 rows.
    EXPECT_EQ(listOf(o)->model()->rowCount(), 3);
    in<QPushButton>(o, "picker_add")->click();
    // From a chooser of every party, quick add starts on chip 0, the customer.
    EXPECT_TRUE(in<QPushButton>(top(), "quick_type_0")->property("selected").toBool());
    top()->dismiss();
    type(searchOf(o), QStringLiteral("asha"));
    QTest::keyClick(searchOf(o), Qt::Key_Down);
    // The keypad Enter key picks just as Return does.
    QTest::keyClick(searchOf(o), Qt::Key_Enter);
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->id, shop.customerId);
    // The picked party carries the balance from the inserted sale of 1000.
    EXPECT_NEAR((*answer)->balance, 1000, 0.001);
}

TEST_F(PickerTest, QuickAddPartySavesGstinInCapitalsAndNothingForABlankName)
{
    std::optional<std::optional<Party>> answer;
    // Starting with "both" selects the customer chip. Clicking chip 1 switches the party to a
    // supplier before saving.
    ui::Overlay* d = ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("both"),
                                       [&](std::optional<Party> p) { answer = p; });
    EXPECT_TRUE(in<QPushButton>(d, "quick_type_0")->property("selected").toBool()); // "both" starts as customer
    in<QPushButton>(d, "quick_type_1")->click();
    QTest::keyClicks(in<AppField>(d, "quick_gstin")->lineEdit(), QStringLiteral("27aapfu0939f1zv"));
    QTest::keyClicks(in<AppField>(d, "quick_phone")->lineEdit(), QStringLiteral("98200 11223"));
    in<QPushButton>(d, "dialog_ok")->click();
    ASSERT_TRUE(answer && *answer);
    // The GSTIN typed in small letters is saved upper-cased, and its first two digits, 27, become
    // the state.
    EXPECT_EQ((*answer)->gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ((*answer)->stateCode, QStringLiteral("27"));
    EXPECT_EQ((*answer)->type, QStringLiteral("supplier"));
    const auto saved = shop.repo.party((*answer)->id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gstin, QStringLiteral("27AAPFU0939F1ZV"));
    // The phone is stored with its inner space as typed.
    EXPECT_EQ(saved->phone, QStringLiteral("98200 11223"));

    // Without a GSTIN the business's state (27 in the fixture) is taken.
    answer.reset();
    // With no GSTIN the state comes from the business.
    d = ui::quickAddParty(&window, *state, QStringLiteral("Walk-in"), QStringLiteral("customer"), [&](std::optional<Party> p) { answer = p; });
    in<QPushButton>(d, "dialog_ok")->click();
    ASSERT_TRUE(answer && *answer);
    EXPECT_FALSE((*answer)->gstin);
    EXPECT_EQ((*answer)->stateCode, QStringLiteral("27"));

    const int before = static_cast<int>(shop.repo.parties(shop.bizId).size());
    answer.reset();
    // A blank name answers with nothing and saves nothing; the answer has a value, so the dialog
    // did reply.
    d = ui::quickAddParty(&window, *state, QStringLiteral("   "), QStringLiteral("customer"), [&](std::optional<Party> p) { answer = p; });
    in<QPushButton>(d, "dialog_ok")->click();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_EQ(shop.repo.parties(shop.bizId).size(), before);
}

// A GSTIN is checked for its form and check character before the party is saved: a wrong one would be
// printed on the bill and the bill filed as B2C.
TEST_F(PickerTest, QuickAddPartyRefusesAWrongGstinBesideTheField)
{
    struct Case {
        const char* name;
        QString gstin;
        bool saved;
        QString error; // what the line under the field says
        QString hindi;
    };
    // Each case gives the message in English and in Hindi. An empty message means the GSTIN is
    // valid and the party saves.
    const Case cases[] = {
        {"valid, typed in small letters", QStringLiteral("27aapfu0939f1zv"), true, {}, {}},
        {"wrong check character", QStringLiteral("27AAPFU0939F1ZW"), false,
         QStringLiteral("The last character of this GSTIN does not match the rest: check for a typing mistake"),
         QStringLiteral("इस GSTIN का आखिरी अक्षर बाकी से मेल नहीं खाता: टाइपिंग की गलती जाँचें")},
        {"too short", QStringLiteral("27AAPFU0939"), false, QStringLiteral("A GSTIN has 15 characters; this one has 11"),
         QStringLiteral("GSTIN में 15 अक्षर होते हैं; इसमें 11 हैं")},
        {"wrong form: digits where the PAN has letters", QStringLiteral("2712345093901ZV"), false,
         QStringLiteral("This is not the form of a GSTIN, such as 27ABCDE1234F1Z5"),
         QStringLiteral("यह GSTIN के रूप में नहीं है, जैसे 27ABCDE1234F1Z5")},
        {"wrong form: a 14th character other than Z", QStringLiteral("27AAPFU0939F1XV"), false,
         QStringLiteral("This is not the form of a GSTIN, such as 27ABCDE1234F1Z5"),
         QStringLiteral("यह GSTIN के रूप में नहीं है, जैसे 27ABCDE1234F1Z5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::quickadd::gstinError(c.gstin), c.error);
        // gstinError reads the current language at each call, so switching and switching back
        // checks both texts on the same input.
        i18n::setCurrentLang(QStringLiteral("hi"));
        EXPECT_EQ(ui::quickadd::gstinError(c.gstin), c.hindi);
        i18n::setCurrentLang(QStringLiteral("en"));
        const qsizetype before = shop.repo.parties(shop.bizId).size();
        std::optional<std::optional<Party>> answer;
        ui::Overlay* d = ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("customer"),
                                           [&](std::optional<Party> p) { answer = p; });
        auto* field = in<AppField>(d, "quick_gstin");
        // Keys are typed into the field, so the value goes through the dialog's own reading of the
        // field rather than a form struct.
        QTest::keyClicks(field->lineEdit(), c.gstin);
        in<QPushButton>(d, "dialog_ok")->click();
        if (c.saved) {
            ASSERT_TRUE(answer && *answer);
            EXPECT_EQ((*answer)->gstin, c.gstin.toUpper());
            EXPECT_EQ(shop.repo.parties(shop.bizId).size(), before + 1);
            // A valid GSTIN is done after the save; the checks for refusal and mending below are
            // for the wrong ones.
            continue;
        }
        EXPECT_FALSE(answer.has_value());
        // A refused GSTIN keeps the dialog open with the message under the field, and leaves the
        // text exactly as typed.
        EXPECT_FALSE(d->isFinished());
        EXPECT_EQ(field->error(), c.error);
        EXPECT_EQ(field->text(), c.gstin);
        EXPECT_EQ(shop.repo.parties(shop.bizId).size(), before);
        // The rule holds without the dialog too.
        EXPECT_THROW((void)ui::quickadd::saveParty(shop.repo, *shop.repo.business(shop.bizId),
                                                   {.name = QStringLiteral("Ravi"), .gstin = c.gstin}),
                     ValidationError);
        // Mended, it saves.
        field->lineEdit()->clear();
        // The same dialog, with the field corrected, saves and answers, so a refusal leaves the
        // dialog usable.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("27AAPFU0939F1ZV"));
        in<QPushButton>(d, "dialog_ok")->click();
        ASSERT_TRUE(answer && *answer);
        EXPECT_EQ((*answer)->gstin, QStringLiteral("27AAPFU0939F1ZV"));
    }
}

// The dialog was sized before the message showed, so the message makes the form scroll: the field and the
// line under it are brought into view rather than left below the fold.
// In Hindi every field of the party's quick add reads in Hindi, the optional GSTIN too.
TEST_F(PickerTest, QuickAddPartyFieldsReadInHindi)
{
    // The language is set back to English at the end, so later tests read English texts.
    i18n::setCurrentLang(QStringLiteral("hi"));
    ui::Overlay* d = ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("customer"), {});
    EXPECT_EQ(in<AppField>(d, "quick_gstin")->labelText(), QStringLiteral("GSTIN (वैकल्पिक)"));
    EXPECT_EQ(in<AppField>(d, "quick_phone")->labelText(), QStringLiteral("फ़ोन"));
    i18n::setCurrentLang(QStringLiteral("en"));
}

TEST_F(PickerTest, QuickAddPartyShowsTheGstinWithItsMessage)
{
    // At 1200 wide the quick add opens as a dialog, whose height is fixed when it opens.
    window.resize(1200, 800);
    QCoreApplication::processEvents();
    ui::Overlay* d = ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("customer"), {});
    QCoreApplication::processEvents(); // the name field takes the keyboard once the dialog shows
    auto* field = in<AppField>(d, "quick_gstin");
    QTest::keyClicks(field->lineEdit(), QStringLiteral("27AAPFU0939F1ZW"));
    in<QPushButton>(d, "dialog_ok")->click();
    auto* message = field->findChild<QLabel*>(QStringLiteral("field_error"));
    ASSERT_NE(message, nullptr);
    auto* scroll = d->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A widget counts as in view when its whole rectangle, mapped into the viewport's coordinates,
    // lies inside the viewport.
    const auto inView = [&](QWidget* w) {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    };
    // The message has made the form taller than the dialog, which was sized without it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->isVisible() && scroll->verticalScrollBar()->maximum() > 0; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView(message));
    EXPECT_TRUE(inView(field->lineEdit()));
    // The refused field also takes the keyboard focus.
    EXPECT_EQ(window.focusWidget(), field->lineEdit());
    d->dismiss();
}

TEST_F(PickerTest, QuickAddItemWithoutGstAndAsAService)
{
    // With GST: the rate list and the code field, whose label follows the kind.
    std::optional<std::optional<Item>> answer;
    ui::Overlay* d = ui::quickAddItem(&window, *state, QStringLiteral("Repair"), [&](std::optional<Item> i) { answer = i; });
    // A GST business gets the rate list with 13 choices, starting at 18%.
    EXPECT_EQ(in<QComboBox>(d, "quick_rate")->currentText(), QStringLiteral("18%"));
    EXPECT_EQ(in<QComboBox>(d, "quick_rate")->count(), 13);
    AppField* code = in<AppField>(d, "quick_hsn");
    EXPECT_EQ(code->labelText(), QStringLiteral("HSN code"));
    // Chip 1 makes the item a service, and the code field's label switches from HSN to SAC.
    in<QPushButton>(d, "quick_kind_1")->click();
    EXPECT_EQ(code->labelText(), QStringLiteral("SAC code"));
    // The letter in "99a87" is not kept: the code is saved as 9987.
    QTest::keyClicks(code->lineEdit(), QStringLiteral("99a87"));
    QTest::keyClicks(in<AppField>(d, "quick_sale")->lineEdit(), QStringLiteral("1,250.50"));
    in<QPushButton>(d, "dialog_ok")->click();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->type, QStringLiteral("service"));
    EXPECT_FALSE((*answer)->trackStock);
    EXPECT_EQ((*answer)->hsn, QStringLiteral("9987"));
    EXPECT_EQ((*answer)->salePrice, 1250.5); // the comma was not taken
    EXPECT_EQ((*answer)->taxRate, 18);
    // A service is saved with no stock.
    EXPECT_EQ((*answer)->stock, 0);
    EXPECT_EQ(shop.repo.item((*answer)->id)->name, QStringLiteral("Repair"));

    // Without GST: neither the rate list nor the code field; saved at 0 % without HSN.
    Business biz = *state->biz();
    biz.gstType = QStringLiteral("none");
    shop.repo.saveBusiness(biz);
    QCoreApplication::processEvents();
    ASSERT_FALSE(state->biz()->isGst());
    answer.reset();
    d = ui::quickAddItem(&window, *state, QStringLiteral("Loose sugar"), [&](std::optional<Item> i) { answer = i; });
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("quick_rate")), nullptr);
    EXPECT_EQ(d->findChild<AppField*>(QStringLiteral("quick_hsn")), nullptr);
    // The unit list is present without GST; the chosen KGS is saved.
    in<QComboBox>(d, "quick_unit")->setCurrentText(QStringLiteral("KGS"));
    in<QPushButton>(d, "dialog_ok")->click();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->taxRate, 0);
    EXPECT_FALSE((*answer)->hsn);
    EXPECT_EQ((*answer)->unit, QStringLiteral("KGS"));
    EXPECT_TRUE((*answer)->trackStock);
    EXPECT_EQ(shop.repo.item((*answer)->id)->taxRate, 0);

    // A blank name saves nothing; Cancel answers nothing.
    const auto before = shop.repo.items(shop.bizId).size();
    // Both a blank-name Save and Cancel answer with nothing, and the item count stays the same
    // after both.
    for (const char* button : {"dialog_ok", "dialog_cancel"}) {
        answer.reset();
        d = ui::quickAddItem(&window, *state, QStringLiteral("  "), [&](std::optional<Item> i) { answer = i; });
        in<QPushButton>(d, button)->click();
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->has_value());
    }
    EXPECT_EQ(shop.repo.items(shop.bizId).size(), before);
}

// Enter in any field of a quick-add dialog saves, as "Save" does, once; Enter on a focused chip picks it.
TEST_F(PickerTest, QuickAddSavesOnEnterInAnyFieldOnce)
{
    // The window must be active for setFocus to take effect, which enterIn asserts before pressing
    // Return.
    QApplication::setActiveWindow(&window);
    // Focuses the widget, checks that it really has focus, then presses Return and lets the result
    // settle. A failed ASSERT inside the lambda leaves only the lambda.
    auto enterIn = [](QWidget* at) {
        at->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), at);
        QTest::keyClick(at, Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    struct PartyCase {
        const char* name;
        const char* field;
    };
    for (const PartyCase& c : {PartyCase{"the name", "quick_name"}, PartyCase{"the phone", "quick_phone"},
                               PartyCase{"the GSTIN", "quick_gstin"}}) {
        SCOPED_TRACE(c.name);
        const auto before = shop.repo.parties(shop.bizId).size();
        QList<std::optional<Party>> answers;
        ui::Overlay* d = ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("customer"),
                                           [&](std::optional<Party> p) { answers << p; });
        QCoreApplication::processEvents();
        // A chip is a button: Enter picks it and the dialog stays.
        enterIn(in<QPushButton>(d, "quick_type_1"));
        EXPECT_TRUE(in<QPushButton>(d, "quick_type_1")->property("selected").toBool());
        ASSERT_TRUE(answers.isEmpty());
        // Return in the field saves exactly once, and with the chip chosen above, as a supplier.
        enterIn(in<AppField>(d, c.field)->input());
        ASSERT_EQ(answers.size(), 1);
        ASSERT_TRUE(answers.first().has_value());
        EXPECT_EQ(answers.first()->type, QStringLiteral("supplier"));
        EXPECT_EQ(shop.repo.parties(shop.bizId).size(), before + 1);
    }

    struct ItemCase {
        const char* name;
        std::function<QWidget*(ui::Overlay*)> at;
    };
    // The item cases cover line edits, the unit list and the Save button itself. Return on the
    // focused Save must also give a single save, not one from the key and one from the button.
    const ItemCase items[] = {
        {"the sale price", [](ui::Overlay* d) { return in<AppField>(d, "quick_sale")->input(); }},
        {"the HSN code", [](ui::Overlay* d) { return in<AppField>(d, "quick_hsn")->input(); }},
        {"the unit list", [](ui::Overlay* d) { return static_cast<QWidget*>(in<QComboBox>(d, "quick_unit")); }},
        {"the Save button", [](ui::Overlay* d) { return static_cast<QWidget*>(in<QPushButton>(d, "dialog_ok")); }},
    };
    for (const ItemCase& c : items) {
        SCOPED_TRACE(c.name);
        const auto before = shop.repo.items(shop.bizId).size();
        QList<std::optional<Item>> answers;
        ui::Overlay* d = ui::quickAddItem(&window, *state, QStringLiteral("Green Tea"), [&](std::optional<Item> i) { answers << i; });
        QCoreApplication::processEvents();
        // The price of 25 is typed first, so the saved item proves the form was read at the moment
        // Return was pressed.
        QTest::keyClicks(in<AppField>(d, "quick_sale")->lineEdit(), QStringLiteral("25"));
        enterIn(c.at(d));
        ASSERT_EQ(answers.size(), 1);
        ASSERT_TRUE(answers.first().has_value());
        EXPECT_EQ(answers.first()->salePrice, 25);
        EXPECT_EQ(shop.repo.items(shop.bizId).size(), before + 1);
    }

    // Cancel reached by Tab answers nothing on Enter.
    QList<std::optional<Item>> answers;
    ui::Overlay* d = ui::quickAddItem(&window, *state, QStringLiteral("Green Tea"), [&](std::optional<Item> i) { answers << i; });
    QCoreApplication::processEvents();
    // Return on Cancel answers once, with nothing.
    enterIn(in<QPushButton>(d, "dialog_cancel"));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.first().has_value());
}

TEST_F(PickerTest, AFailedQuickSaveSaysWhyAndKeepsTheDialog)
{
    // An SQLite trigger aborts every insert into parties with "disk full", so the save fails
    // inside the database.
    shop.db->exec(QStringLiteral("CREATE TRIGGER refuse_parties BEFORE INSERT ON parties BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    QStringList messages;
    // Messages are caught in a list, and the previous sink is put back right after the click so
    // that other tests report as before.
    const ui::MessageSink previous = ui::setMessageSink([&](QWidget*, const QString& m) { messages << m; });
    int answers = 0;
    ui::Overlay* d = ui::quickAddParty(&window, *state, QStringLiteral("Ravi"), QStringLiteral("customer"),
                                       [&](std::optional<Party>) { ++answers; });
    in<QPushButton>(d, "dialog_ok")->click();
    ui::setMessageSink(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(i18n::tr(QStringLiteral("Could not save")))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("disk full")));
    EXPECT_FALSE(d->isFinished());
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(in<AppField>(d, "quick_name")->text(), QStringLiteral("Ravi")); // nothing typed is lost
    // The fixture shop's two parties are all there are, so the failed insert left nothing behind.
    EXPECT_EQ(shop.repo.parties(shop.bizId).size(), 2);
}

TEST_F(PickerTest, QuickAddNeedsACurrentBusiness)
{
    // Every business is soft-deleted and the cached business id invalidated, so after events are
    // processed there is no current business.
    shop.db->exec(QStringLiteral("UPDATE businesses SET deleted_at = '2024-01-01'"));
    state->businessId().invalidate();
    QCoreApplication::processEvents();
    EXPECT_ANY_THROW(ui::quickAddItem(&window, *state, QStringLiteral("Tea"), {}));
    // The throw comes before any overlay is opened: none is left on the window.
    EXPECT_TRUE(ui::openOverlays(&window).isEmpty());
}

// --- The barcode page --------------------------------------------------------------------------------

TEST_F(PickerTest, ScannerPageClosesOnceWithTheFirstCodeAndReleasesTheCamera)
{
    QStringList answers;
    int calls = 0;
    ui::Overlay* page = ui::scanBarcode(&window, scanner(), [&](std::optional<QString> code) {
        ++calls;
        answers << code.value_or(QStringLiteral("<none>"));
    });
    // The scanner page covers the whole window.
    EXPECT_EQ(page->frame()->geometry(), window.rect()); // the whole window
    ASSERT_EQ(scanner().cameras.size(), 1);
    auto camera = scanner().cameras.first();
    // The fake camera has no torch unless torchSupported is set, so the torch button is hidden.
    EXPECT_FALSE(in<QToolButton>(page, "scanner_torch")->isVisible()); // no torch on this camera
    // An empty code neither answers nor closes the page.
    camera->detect({QString()});                                        // an empty code is ignored
    EXPECT_EQ(calls, 0);
    // Of two codes in one detection only the first answers. The detection after the page closed is
    // ignored, so the callback runs once.
    camera->detect({QStringLiteral("ABC-1"), QStringLiteral("ABC-2")}); // two at once: the first
    camera->detect({QStringLiteral("ABC-3")});                          // after closing: ignored
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answers, QStringList{QStringLiteral("ABC-1")});
    // Closing with a code releases the camera.
    EXPECT_TRUE(camera->released);

    // Back gives nothing and lets the camera go as well.
    answers.clear();
    // torchSupported is set before the page opens, so its camera reports a torch and the button
    // shows.
    scanner().torchSupported = true;
    page = ui::scanBarcode(&window, scanner(), [&](std::optional<QString> code) { answers << code.value_or(QStringLiteral("<none>")); });
    auto torchCamera = scanner().cameras.last();
    auto* torch = in<QToolButton>(page, "scanner_torch");
    EXPECT_TRUE(torch->isVisible());
    torch->click();
    EXPECT_TRUE(torchCamera->torchOn);
    in<QToolButton>(page, "scanner_back")->click();
    EXPECT_EQ(answers, QStringList{QStringLiteral("<none>")});
    EXPECT_TRUE(torchCamera->released);
}

TEST_F(PickerTest, ScannerPageWithoutACameraOffersTheTypedCode)
{
    // With no camera the page shows its no-camera panel and message, and no torch.
    scanner().available = false;
    std::optional<std::optional<QString>> answer;
    ui::Overlay* page = ui::scanBarcode(&window, scanner(), [&](std::optional<QString> code) { answer = code; });
    EXPECT_TRUE(in<QWidget>(page, "scanner_no_camera")->isVisible());
    EXPECT_EQ(in<QLabel>(page, "scanner_message")->text(), i18n::tr(QStringLiteral("Camera not available")));
    EXPECT_FALSE(in<QToolButton>(page, "scanner_torch")->isVisible());

    // An empty answer to the prompt keeps the page open; a code closes it as typed.
    in<QPushButton>(page, "scanner_type_code")->click();
    // The type-code button opens a prompt overlay on top of the page.
    ui::Overlay* prompt = top();
    ASSERT_EQ(prompt->objectName(), QStringLiteral("prompt"));
    // An empty prompt gives the page no answer and leaves it open.
    in<QPushButton>(prompt, "dialog_ok")->click();
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(page->isFinished());
    // The keyboard button opens the same prompt.
    in<QToolButton>(page, "scanner_keyboard")->click();
    prompt = top();
    // The trailing space comes back in the answer: the page does not trim what is typed.
    QTest::keyClicks(in<AppField>(prompt, "prompt_field")->lineEdit(), QStringLiteral("KST-00042 "));
    in<QPushButton>(prompt, "dialog_ok")->click();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, QStringLiteral("KST-00042 "));
    EXPECT_TRUE(page->isFinished());
}

// A scanner whose camera is a video sink the test puts pictures into: the real decoding path.
class SinkScanner : public platform::BarcodeScanner {
public:
    // The test pushes frames into this sink, and the session built from it decodes them as a live
    // camera's frames would be.
    QVideoSink sink;
    [[nodiscard]] bool isAvailable() const override { return true; }
    // A one-shot scan reports an empty result at once; only the camera path matters here.
    void scan(std::function<void(const QString&)> done) override { done(QString()); }
    // The sink is handed to platform::openSinkSession, so the page decodes through the platform's
    // own camera path rather than a fake detect call.
    [[nodiscard]] std::unique_ptr<platform::CameraSession> openCamera(platform::CameraHandlers handlers) override
    {
        return platform::openSinkSession(sink, std::move(handlers));
    }
};

TEST_F(PickerTest, ScannerPageReadsCode128AndQrFromCameraFrames)
{
    struct Case {
        const char* name;
        ZXing::BarcodeFormat format;
        std::string text;
        int width, height;
    };
    // A Code-128 and a QR code, each drawn at a size it can be read from.
    const Case cases[] = {{"Code-128", ZXing::BarcodeFormat::Code128, "KST-00042", 400, 120},
                          {"QR", ZXing::BarcodeFormat::QRCode, "upi://pay?pa=lotus@upi&am=250", 300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SinkScanner camera;
        QStringList answers;
        // The page deletes itself on the first turn of the event loop after it closes, and the waits below
        // give it that turn: a guarded pointer, so that no look at it reads a page that is gone.
        QPointer<ui::Overlay> page = ui::scanBarcode(&window, camera, [&](std::optional<QString> code) {
            answers << code.value_or(QStringLiteral("<none>"));
        });
        // The test picture is drawn once and fed again and again.
        const QImage picture = testbarcodes::barcodeImage(c.format, c.text, c.width, c.height);
        // The camera keeps delivering new frames of the same picture, as a real one does; the page must
        // close once.
        for (int i = 0; i < 400 && page && !page->isFinished(); ++i) {
            camera.sink.setVideoFrame(testbarcodes::videoFrame(picture));
            QTest::qWait(10);
        }
        // Five more frames after the close check that late frames give no second answer.
        for (int i = 0; i < 5; ++i)
            camera.sink.setVideoFrame(testbarcodes::videoFrame(picture));
        // Decoding may still be running on the global thread pool. Waiting for it and then
        // processing events delivers any late result before the answers are compared.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(!page || page->isFinished());
        EXPECT_EQ(answers, QStringList{QString::fromStdString(c.text)});
    }
}

// --- Pictures ----------------------------------------------------------------------------------------

TEST_F(PickerTest, ScreenshotsOfTheChoosersAndQuickAdd)
{
    // Long names, zero and 18% rates, low and plentiful stock and a price over a thousand give the
    // pictures rows that test the layout.
    const QString& biz = shop.bizId;
    shop.repo.saveItem(Item{.businessId = biz, .name = QStringLiteral("Basmati Rice Premium Long Grain 1kg"), .code = QStringLiteral("BR1"),
                            .unit = QStringLiteral("KGS"), .salePrice = 120, .purchasePrice = 95, .taxRate = 5, .lowStock = 10},
                       {.openingStock = 42});
    shop.repo.saveItem(Item{.businessId = biz, .name = QStringLiteral("Tata Salt 1kg"), .code = QStringLiteral("TS1"),
                            .salePrice = 28, .purchasePrice = 22, .taxRate = 0, .lowStock = 5},
                       {.openingStock = 3});
    shop.repo.saveItem(Item{.businessId = biz, .name = QStringLiteral("Surf Excel 500g"), .salePrice = 1250.5,
                            .purchasePrice = 1100, .taxRate = 18},
                       {.openingStock = 120});
    const QString gupta = shop.repo.saveParty(Party{.businessId = biz, .name = QStringLiteral("Gupta Kirana Store"),
                                                    .phone = QStringLiteral("98200 11223"), .gstin = QStringLiteral("27AAPFU0939F1ZV")});
    // A sale gives the new party a balance to collect, and a purchase gives the supplier one to
    // pay, so both balance colours appear.
    fixtures::insertDoc(*shop.db, biz, {.date = QStringLiteral("2024-06-01"), .partyId = gupta, .total = 4500});
    fixtures::insertDoc(*shop.db, biz, {.type = QStringLiteral("purchase"), .date = QStringLiteral("2024-06-01"),
                                        .partyId = shop.supplierId, .total = 12500});

    // The "kind" property and a styled background let the theme's stylesheet paint the window as a
    // page behind the overlays.
    window.setProperty("kind", QStringLiteral("page"));
    window.setAttribute(Qt::WA_StyledBackground);
    // Shoots each overlay at one width, named by width and suffix. Each is dismissed before the
    // next so that only one is on screen.
    auto shootAll = [&](int width, const QString& suffix) {
        window.resize(width, 860);
        QCoreApplication::processEvents();
        ui::pickItem(&window, ctx(), {});
        shoot(&window, QStringLiteral("picker-items-%1-%2").arg(width).arg(suffix));
        top()->dismiss();
        ui::pickParty(&window, ctx(), std::nullopt, {});
        shoot(&window, QStringLiteral("picker-parties-%1-%2").arg(width).arg(suffix));
        top()->dismiss();
        ui::quickAddItem(&window, *state, QStringLiteral("Green Tea"), {});
        shoot(&window, QStringLiteral("quick-add-item-%1-%2").arg(width).arg(suffix));
        top()->dismiss();
        ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("customer"), {});
        shoot(&window, QStringLiteral("quick-add-party-%1-%2").arg(width).arg(suffix));
        top()->dismiss();
        // The refused GSTIN leaves the dialog open with its message, which is what this picture
        // shows.
        ui::Overlay* wrong = ui::quickAddParty(&window, *state, QStringLiteral("Ravi Traders"), QStringLiteral("customer"), {});
        QTest::keyClicks(in<AppField>(wrong, "quick_gstin")->lineEdit(), QStringLiteral("27AAPFU0939F1ZW"));
        in<QPushButton>(wrong, "dialog_ok")->click();
        shoot(&window, QStringLiteral("quick-add-party-wrong-gstin-%1-%2").arg(width).arg(suffix));
        top()->dismiss();
    };
    // Both themes at 500 (sheets) and at 900 and 1200 (dialogs).
    for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
        const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
        theme::applyMode(mode);
        for (int width : {500, 900, 1200})
            shootAll(width, look);
        // The item chooser with a search that matches nothing, and the barcode page without a camera.
        window.resize(500, 860);
        ui::Overlay* o = ui::pickItem(&window, ctx(), {});
        type(searchOf(o), QStringLiteral("Green Tea"));
        // Return on a search that matches nothing keeps the chooser open on its empty state.
        QTest::keyClick(searchOf(o), Qt::Key_Return);
        shoot(&window, QStringLiteral("picker-items-none-500-%1").arg(look));
        o->dismiss();
        // The scanner is made unavailable for the no-camera picture and then made available again
        // for the camera picture.
        scanner().available = false;
        ui::scanBarcode(&window, scanner(), {});
        shoot(&window, QStringLiteral("scanner-no-camera-500-%1").arg(look));
        top()->dismiss();
        scanner().available = true;
        ui::scanBarcode(&window, scanner(), {});
        // The fake camera shows a barcode picture, so the viewfinder has an image in the shot.
        scanner().cameras.last()->show(testbarcodes::barcodeImage(ZXing::BarcodeFormat::Code128, "KST-00042", 640, 480));
        shoot(&window, QStringLiteral("scanner-500-%1").arg(look));
        top()->dismiss();
    }
    // Light theme again, one pass in Hindi at the narrowest width, then English, so later tests
    // start from the usual look and language.
    theme::applyMode(theme::Mode::light);
    i18n::setCurrentLang(QStringLiteral("hi"));
    shootAll(500, QStringLiteral("light-hi"));
    i18n::setCurrentLang(QStringLiteral("en"));
}

} // namespace
