/*
 * Drives the document page and the sales and purchases lists through the whole application
 * fixture. Each test builds a DocShop: an AppFixture holding a business, a customer with a phone,
 * a supplier without one, and one product with 50 in stock. The test writes documents straight
 * through the repository, opens a route, then checks named widgets, the router location, toasts
 * and database rows. Repository writes reach an open page only after AppFixture::settle, so most
 * steps settle before they check anything. Free helpers read a page's overflow menu, a list tile's
 * text, and exported files read back by an external Python process.
 */
#include "support/testenv.h"
#include "features/appfixture.h"

#include "core/calc.h"
#include "features/docs/doc_list.h"
#include "features/docs/doc_view.h"
#include "services/files.h"
#include "support/fixtures.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/kv.h"
#include "ui/controls/pdfpages.h"
#include "ui/controls/statuschip.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The document page and the sales and purchases lists inside the whole application.
namespace {

using docs::DocListScreen;
using docs::DocViewScreen;

// A shop with a customer, a supplier and one stocked product.
struct DocShop {
    AppFixture app;
    // Ids returned by the repository; every document saved through save() is filed under biz.
    QString biz;
    QString customer;
    QString supplier;
    QString item;

    // Options pass straight to the fixture, which the screenshot test uses for theme and language.
    // The customer gets a phone and the supplier none, which the WhatsApp test relies on. The
    // product starts with 50 in stock, so the stock checks below count from 50.
    explicit DocShop(const AppFixture::Options& options = {}) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                             .type = QStringLiteral("customer"), .phone = QStringLiteral("9812345678")});
        supplier = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Bharat Supplies"),
                                             .type = QStringLiteral("supplier")});
        item = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Rice"), .salePrice = 100,
                                       .purchasePrice = 80},
                                  OpeningStock{.openingStock = 50});
    }

    // A saved document of `qty` units at `rate` for the party.
    QString save(DocType type, double qty, double rate, const std::optional<QString>& party, const QList<PaySplit>& pay = {},
                 const QDate& date = QDate::currentDate())
    {
        // The document is dated at the start of the given day. partyName is looked up only when a
        // party is given, so a walk-in document has neither id nor name.
        Doc doc = app.repo->newDoc(biz, type, date.startOfDay());
        doc.partyId = party;
        if (party)
            doc.partyName = app.repo->party(*party)->name;
        // The single line is tied to the stocked item, which is how sales and purchases saved here
        // move its stock in the later checks.
        doc.lines = {DocLine{.itemId = item, .name = QStringLiteral("Rice"), .qty = qty, .rate = rate}};
        // Returns the new id; each pay split becomes a payment allocated to this document, as the
        // allocation counts in the cancel test show.
        return app.repo->saveDoc(doc, pay);
    }

    // dynamic_cast gives null when the current page is another screen, so tests use ASSERT_NE on
    // these to check that a route landed where expected.
    DocViewScreen* view() const { return dynamic_cast<DocViewScreen*>(app.page()); }
    DocListScreen* list() const { return dynamic_cast<DocListScreen*>(app.page()); }

    // Answers the open confirmation.
    void confirm(bool yes)
    {
        // The last overlay is taken as the topmost, the one just opened by the action.
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        // An ASSERT inside a void helper only returns from the helper; the calling test goes on
        // but is already marked failed.
        ASSERT_FALSE(open.isEmpty());
        open.back()->findChild<QAbstractButton*>(yes ? QStringLiteral("dialog_ok") : QStringLiteral("dialog_cancel"))->click();
        // Settling lets the answered action and its repository write reach the screen before the
        // test reads it.
        AppFixture::settle();
    }

    // Runs one scalar query with the id as its only bound parameter, for example a COUNT(*) of
    // live rows belonging to a document.
    int count(const QString& sql, const QString& id) const { return app.db->scalar(sql, {id}).toInt(); }
};

// Returns the data keys of the page's overflow menu in their shown order.
QStringList menuValues(DocViewScreen* view)
{
    auto* more = view->findChild<QToolButton*>(QStringLiteral("doc_more"));
    // aboutToShow is emitted by hand so anything connected to it runs before the actions are read;
    // separators carry no key and are skipped.
    Q_EMIT more->menu()->aboutToShow();
    QStringList out;
    for (QAction* a : more->menu()->actions())
        if (!a->isSeparator())
            out << a->data().toString();
    return out;
}

TEST(DocViewScreen, UnknownOrForeignDocumentIsNotFound)
{
    DocShop shop;
    // A second business owns this sale, so its id exists but must not open under the first
    // business; the loop checks it beside an id that exists nowhere.
    const QString other = shop.app.repo->createBusiness(Business{.name = QStringLiteral("Other")});
    Doc foreign = shop.app.repo->newDoc(other, DocType::sale);
    foreign.lines = {DocLine{.name = QStringLiteral("Tea"), .qty = 1, .rate = 10}};
    const QString foreignId = shop.app.repo->saveDoc(foreign);
    for (const QString& id : {QStringLiteral("unknown"), foreignId}) {
        SCOPED_TRACE(id.toStdString());
        shop.app.open(900, QStringLiteral("/doc/") + id);
        ASSERT_NE(shop.view(), nullptr);
        EXPECT_FALSE(shop.view()->found());
        auto* empty = shop.app.find<QWidget>(QStringLiteral("doc_not_found"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("empty_title"))->text(), QStringLiteral("Document not found"));
        EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("empty_message"))->text(),
                  QStringLiteral("It may have been deleted. Check the recycle bin in Settings."));
        // With no document there is nothing to act on, so the overflow menu button is hidden.
        EXPECT_FALSE(shop.app.find<QWidget>(QStringLiteral("doc_more"))->isVisible());
    }
}

TEST(DocViewScreen, QuotationConvertsInOrderAndThenListsItsInvoice)
{
    DocShop shop;
    const QString quote = shop.save(DocType::quotation, 2, 100, shop.customer);
    shop.app.open(1200, QStringLiteral("/sales"));
    // The page is pushed over the sales list, as when opened from a row, so pop later returns to
    // it.
    shop.app.router->push(QStringLiteral("/doc/") + quote);
    AppFixture::settle();
    ASSERT_NE(shop.view(), nullptr);
    // A quotation offers conversion to each of four other types, in this order, between duplicate
    // and cancel.
    EXPECT_EQ(menuValues(shop.view()),
              (QStringList{"whatsapp", "dup", "convert:sale", "convert:sale_order", "convert:proforma",
                           "convert:delivery_challan", "cancel", "delete"}));
    auto* convert = shop.app.find<QPushButton>(QStringLiteral("doc_convert"));
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->text(), QStringLiteral("Convert to Invoice"));
    convert->click();
    AppFixture::settle();
    // The button only routes to the editor, carrying the source id and the convert mode in the
    // query; nothing is saved yet.
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/new?type=sale&from=") + quote + QStringLiteral("&mode=convert"));
    shop.app.router->pop();
    AppFixture::settle();

    // The editor saves the conversion; the view re-reads on the commit.
    Doc invoice = shop.app.repo->deriveDoc(quote, QStringLiteral("convert"), DocType::sale);
    const QString invoiceId = shop.app.repo->saveDoc(invoice);
    AppFixture::settle();
    ASSERT_NE(shop.view(), nullptr);
    // Once an invoice exists the quotation counts as converted: its button and every convert entry
    // go, and the link tile points at the new invoice.
    EXPECT_EQ(shop.app.find<StatusChip>(QStringLiteral("doc_status"))->text(), QStringLiteral("Converted"));
    EXPECT_EQ(shop.app.find<QPushButton>(QStringLiteral("doc_convert")), nullptr);
    EXPECT_FALSE(menuValues(shop.view()).join(u',').contains(QStringLiteral("convert:")));
    auto* link = shop.app.find<QWidget>(QStringLiteral("doc_link"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->property("docId").toString(), invoiceId);
    EXPECT_EQ(link->property("label").toString(), QStringLiteral("Converted to"));
    EXPECT_TRUE(link->findChild<QLabel*>(QStringLiteral("doc_link_subtitle"))->text().startsWith(QStringLiteral("Converted to")));

    // The invoice names its source.
    shop.app.open(900, QStringLiteral("/doc/") + invoiceId);
    // The same link widget reads the other way from the invoice's side.
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_link"))->property("label").toString(), QStringLiteral("Created from"));
}

TEST(DocViewScreen, CancellingARecurringSaleStopsItAndKeepsThePayments)
{
    DocShop shop;
    // 3 at 100 is 300 with 100 received in cash: one stock move and one payment allocation belong
    // to the sale.
    const QString sale = shop.save(DocType::sale, 3, 100, shop.customer, {PaySplit{.mode = QStringLiteral("cash"), .amount = 100}});
    // Makes the sale recurring, which adds the recurring card checked below and gives cancelling a
    // schedule to stop.
    shop.app.repo->setRecurring(shop.biz, sale, QStringLiteral("monthly"), QDate::currentDate().addMonths(1), std::nullopt);
    const QString moves = QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE doc_id = ? AND deleted_at IS NULL");
    const QString allocations = QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE document_id = ? AND deleted_at IS NULL");
    ASSERT_EQ(shop.count(moves, sale), 1);
    ASSERT_EQ(shop.count(allocations, sale), 1);

    shop.app.open(500, QStringLiteral("/doc/") + sale);
    ASSERT_NE(shop.app.find<QWidget>(QStringLiteral("doc_recurring_card")), nullptr);
    // Received shows the allocated 100, and the main bar button is for collecting the remaining
    // 200.
    EXPECT_EQ(shop.app.find<QLabel>(QStringLiteral("doc_paid"))->text(), QStringLiteral("Received ") + calc::inr(100));
    EXPECT_EQ(shop.app.find<QPushButton>(QStringLiteral("doc_bar_main"))->text(), QStringLiteral("Get paid"));
    // Narrow windows preview the PDF on a page of its own.
    shop.view()->action(QStringLiteral("preview"));
    AppFixture::settle();
    ASSERT_FALSE(ui::openOverlays(shop.app.window.get()).isEmpty());
    EXPECT_NE(ui::openOverlays(shop.app.window.get()).back()->findChild<QWidget*>(QStringLiteral("doc_preview_full")), nullptr);
    ui::openOverlays(shop.app.window.get()).back()->dismiss();
    AppFixture::settle();

    // A dismissed confirmation changes nothing.
    shop.view()->action(QStringLiteral("cancel"));
    shop.confirm(false);
    EXPECT_EQ(shop.app.repo->doc(sale)->status, QStringLiteral("open"));

    shop.view()->action(QStringLiteral("cancel"));
    shop.confirm(true);
    const Doc cancelled = *shop.app.repo->doc(sale);
    // Cancelling unlinks rather than deletes the money: paid drops to 0 and the allocation goes,
    // but the payment stays on the business's books. The stock move and the recurrence are
    // removed.
    EXPECT_EQ(cancelled.status, QStringLiteral("cancelled"));
    EXPECT_EQ(cancelled.paid, 0);
    EXPECT_FALSE(shop.app.repo->recurringFor(sale).has_value());
    EXPECT_EQ(shop.count(moves, sale), 0);
    EXPECT_EQ(shop.count(allocations, sale), 0);
    EXPECT_EQ(shop.app.repo->payments(shop.biz).size(), 1);

    // The page shows the cancelled bill.
    auto* total = shop.app.find<QLabel>(QStringLiteral("doc_total"));
    // The total stays, struck through; balance, paid, profit and recurring widgets are not built
    // at all, and printing becomes the main action.
    EXPECT_TRUE(total->font().strikeOut());
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_balance")), nullptr);
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_paid")), nullptr);
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_profit_card")), nullptr);
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_recurring_card")), nullptr);
    EXPECT_EQ(shop.app.find<QLabel>(QStringLiteral("doc_payments_empty"))->text(), QStringLiteral("Cancelled document"));
    EXPECT_FALSE(shop.app.find<QWidget>(QStringLiteral("doc_edit"))->isVisible());
    EXPECT_EQ(shop.app.find<QPushButton>(QStringLiteral("doc_bar_main"))->text(), QStringLiteral("Print"));
    // Ctrl+E does nothing on a cancelled document.
    QTest::keyClick(shop.view(), Qt::Key_E, Qt::ControlModifier);
    AppFixture::settle();
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/") + sale);

    // Opened directly, delete goes to the list of its side and the bill is in the recycle bin.
    shop.view()->action(QStringLiteral("delete"));
    shop.confirm(true);
    // Nothing lies under the page on the router stack, so delete lands on the list of the
    // document's side, here sales.
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/sales"));
    bool inBin = false;
    // The bin rows are searched for this sale's id column.
    for (const Row& row : shop.app.repo->recycleBin(shop.biz))
        inBin = inBin || row.value(u"id").toString() == sale;
    EXPECT_TRUE(inBin);
}

TEST(DocViewScreen, DeleteGoesBackWhenOpenedFromTheList)
{
    DocShop shop;
    const QString bill = shop.save(DocType::purchase, 2, 80, shop.supplier);
    shop.app.open(1200, QStringLiteral("/purchases"));
    ASSERT_NE(shop.list(), nullptr);
    // Opening from the list pushes the page over it, which is what lets delete go back instead of
    // routing.
    shop.list()->openRow(0);
    AppFixture::settle();
    ASSERT_NE(shop.view(), nullptr);
    // A purchase with a balance pays out; its return is a debit note.
    shop.view()->action(QStringLiteral("pay"));
    AppFixture::settle();
    // dir=out because a purchase is paid to the supplier; the route carries both the party and the
    // bill.
    EXPECT_EQ(shop.app.router->location(),
              QStringLiteral("/money/payment/new?dir=out&party=") + shop.supplier + QStringLiteral("&doc=") + bill);
    shop.app.router->pop();
    AppFixture::settle();
    shop.view()->action(QStringLiteral("delete"));
    shop.confirm(true);
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/purchases"));
    ASSERT_NE(shop.list(), nullptr);
    // The deleted bill no longer appears, so the list is empty.
    EXPECT_EQ(shop.list()->model()->rowCount(), 0);
}

// A deleted invoice reached from its credit note's "Original bill" tile is only looked at: the banner
// says where it is, "Restore" is its one action, and every other flow does nothing.
TEST(DocViewScreen, ADocumentInTheRecycleBinOffersOnlyRestore)
{
    DocShop shop;
    const QString sale = shop.save(DocType::sale, 3, 100, shop.customer);
    // A credit note derived from the sale; keeping one of its 3 units returns a single unit.
    Doc credit = shop.app.repo->deriveDoc(sale, QStringLiteral("return"));
    credit.lines.first().qty = 1;
    // The reference is cleared before saving because the sale is binned next; the raw UPDATE
    // afterwards ties the note to it without going through the repository.
    credit.refDocId.reset();
    // A sale goes to the bin only while no credit note stands against it, and a note is made only
    // against a live sale; a file written before returns were tied to their bills may hold one of a
    // sale in the bin all the same.
    shop.app.repo->deleteDoc(sale);
    const QString creditId = shop.app.repo->saveDoc(credit);
    shop.app.db->exec(QStringLiteral("UPDATE documents SET ref_doc_id = ? WHERE id = ?"), {sale, creditId});
    // 50 less the sale's 3, given back when it was binned, plus the 1 returned gives 51.
    ASSERT_EQ(shop.app.repo->item(shop.item)->stock, 51);

    // The same bin rules must hold at a narrow and a wide width.
    for (const int width : {700, 1200}) {
        SCOPED_TRACE(width);
        shop.app.open(width, QStringLiteral("/doc/") + creditId);
        auto* link = shop.app.find<QWidget>(QStringLiteral("doc_link"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->property("label").toString(), QStringLiteral("Original bill"));
        shop.app.router->push(QStringLiteral("/doc/") + link->property("docId").toString());
        AppFixture::settle();
        DocViewScreen* view = shop.view();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->inBin());
        // Looks only inside this view, so a widget of the same name elsewhere in the window cannot
        // match.
        const auto in = [view](const char* name) { return view->findChild<QWidget*>(QString::fromLatin1(name)); };
        auto* banner = in("doc_bin_banner");
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("doc_bin_text"))->text(), QStringLiteral("In the recycle bin"));
        // Hidden controls exist but are not visible; the absent ones are never built for a
        // document in the bin.
        for (const char* hidden : {"doc_edit", "doc_print", "doc_share", "doc_more", "doc_bottom_bar"})
            EXPECT_FALSE(in(hidden)->isVisible()) << hidden;
        for (const char* absent : {"doc_actions", "doc_pay", "doc_convert", "doc_whatsapp"})
            EXPECT_EQ(in(absent), nullptr) << absent;
        const QString at = shop.app.router->location();
        // Every flow goes through action(); none may route, open an overlay or start a print job.
        for (const char* flow : {"edit", "pay", "convert:sale", "return", "dup", "cancel", "delete", "print", "whatsapp"}) {
            view->action(QString::fromLatin1(flow));
            AppFixture::settle();
            EXPECT_EQ(shop.app.router->location(), at) << flow;
            EXPECT_TRUE(ui::openOverlays(shop.app.window.get()).isEmpty()) << flow;
        }
        // The fake printer records jobs, so an empty list proves the print flow did nothing.
        EXPECT_TRUE(static_cast<platform::fakes::FakePrintService&>(*shop.app.services.printer).jobs.isEmpty());
    }
    // Stock still 51 after every flow at both widths: nothing was written.
    EXPECT_EQ(shop.app.repo->item(shop.item)->stock, 51);

    // Restore brings it back as a live invoice on the same page.
    DocViewScreen* view = shop.view();
    ASSERT_NE(view, nullptr);
    view->findChild<QPushButton*>(QStringLiteral("doc_restore"))->click();
    AppFixture::settle();
    // Restore reloads the same page object rather than routing to a new one.
    ASSERT_EQ(shop.view(), view);
    EXPECT_FALSE(view->inBin());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("doc_bin_banner")), nullptr);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("doc_edit"))->isVisible());
    // Restored, the sale takes its 3 units again: 51 less 3 gives 48.
    EXPECT_EQ(shop.app.repo->item(shop.item)->stock, 48);
}

// A bill whose number a new bill took while it sat in the bin stays there, and the page says why: the
// short message, and under the banner the reason, the other bill by party and date, and a way to open
// it. The keyboard stays on Restore.
TEST(DocViewScreen, ARefusedRestoreSaysWhy)
{
    DocShop shop;
    // The old sale of 2 units supplies the number that the typed bill below reuses.
    const QString old = shop.save(DocType::sale, 2, 100, shop.customer, {}, QDate(2025, 3, 3));
    const QString number = shop.app.repo->doc(old)->number;
    shop.app.repo->deleteDoc(old);
    // A new sale given the same number while the old one sits in the bin; its party is the
    // supplier so the note can name it.
    Doc typed = shop.app.repo->newDoc(shop.biz, DocType::sale, QDateTime(QDate(2025, 3, 10), QTime(11, 0)));
    typed.number = number;
    typed.partyId = shop.supplier;
    typed.partyName = QStringLiteral("Bharat Supplies");
    typed.lines = {DocLine{.itemId = shop.item, .name = QStringLiteral("Rice"), .qty = 1, .rate = 100}};
    // Stock: 50, less 2, back to 50 when binned, less 1 for this sale, gives 49.
    const QString typedId = shop.app.repo->saveDoc(typed);

    shop.app.open(500, QStringLiteral("/doc/") + old);
    DocViewScreen* view = shop.view();
    ASSERT_NE(view, nullptr);
    // The refusal note is built only once a restore has been refused.
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("doc_restore_refusal")), nullptr);
    view->findChild<QPushButton*>(QStringLiteral("doc_restore"))->setFocus();
    press(shop.app, Qt::Key_Return);
    const QString reason =
        QStringLiteral("Invoice %1 already uses this number. Renumber it, then restore this one.").arg(number);
    // The short message is the reason behind a fixed prefix; exactly one message was shown.
    EXPECT_EQ(shop.app.messages, QStringList{QStringLiteral("Could not restore: ") + reason});
    EXPECT_TRUE(view->inBin());
    EXPECT_TRUE(shop.app.repo->docInBin(old));
    // The refusal writes nothing: the bill stays in the bin and stock stays at 49.
    EXPECT_EQ(shop.app.repo->item(shop.item)->stock, 49);

    auto* note = view->findChild<QWidget*>(QStringLiteral("doc_restore_refusal"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("doc_bin_banner"))->isAncestorOf(note));
    EXPECT_EQ(note->findChild<QLabel*>(QStringLiteral("refusal_reason"))->text(), reason);
    EXPECT_EQ(note->findChild<QLabel*>(QStringLiteral("refusal_other"))->text(),
              QStringLiteral("Invoice %1 · Bharat Supplies · 10 Mar 2025").arg(number));
    auto* openOther = note->findChild<QPushButton*>(QStringLiteral("refusal_open"));
    EXPECT_EQ(openOther->text(), QStringLiteral("Open Invoice %1").arg(number));
    // Focus stays on Restore, so Enter can try again.
    EXPECT_EQ(QApplication::focusWidget(), view->findChild<QWidget*>(QStringLiteral("doc_restore")));

    // Refused again, it says so again and the page keeps one note.
    press(shop.app, Qt::Key_Return);
    EXPECT_EQ(shop.app.messages.size(), 2);
    // A second refusal gives a second message but does not add a second note.
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("doc_restore_refusal")).size(), 1);

    // The bill in the way is the next Tab stop, and Enter opens it.
    press(shop.app, Qt::Key_Tab);
    // Tab goes from Restore straight to the note's open button.
    ASSERT_EQ(QApplication::focusWidget(), openOther);
    press(shop.app, Qt::Key_Return);
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/") + typedId);
}

// A bill's page drawn in the bin, the bill then restored in another window: Restore says it is already
// back, writes nothing (no second edit line, its stock counted once), and the page shows the live bill.
TEST(DocViewScreen, RestoreOnABillRestoredInAnotherWindowChangesNothing)
{
    DocShop shop;
    const QString sale = shop.save(DocType::sale, 2, 100, shop.customer);
    shop.app.repo->deleteDoc(sale);
    shop.app.open(500, QStringLiteral("/doc/") + sale);
    DocViewScreen* view = shop.view();
    ASSERT_NE(view, nullptr);
    {
        // A second connection to the same database file acts as the other window; restoring
        // through it leaves this page still drawn from the bin.
        std::unique_ptr<Db> otherDb = Db::open(shop.app.db->fileName());
        Repo(*otherDb).restoreFromBin(QStringLiteral("documents"), sale);
    }
    // The audit count is taken after the other restore, so only a write by this page's Restore
    // could raise it.
    const int audit = shop.app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();
    ASSERT_TRUE(view->inBin());
    view->findChild<QPushButton*>(QStringLiteral("doc_restore"))->setFocus();
    press(shop.app, Qt::Key_Return);
    EXPECT_EQ(shop.app.messages,
              QStringList{QStringLiteral("Could not restore: This entry is already back: it was restored after the bin "
                                         "was shown. Nothing was changed.")});
    EXPECT_EQ(shop.app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(), audit);
    // 50 less the sale's 2 gives 48: the units were taken once, by the other restore.
    EXPECT_EQ(shop.app.repo->item(shop.item)->stock, 48);
    // The refusal also reloads the page, which now shows the live bill and no refusal note.
    EXPECT_FALSE(view->inBin());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("doc_restore_refusal")), nullptr);
}

// Restore by Enter brings the bill back and the banner goes: the keyboard goes to the page's first
// action, in view, not to the page itself.
TEST(DocViewScreen, AfterARestoreTheKeyboardIsOnThePagesFirstAction)
{
    // A fresh shop per width, because each pass restores the sale.
    for (const int width : {500, 1200}) {
        SCOPED_TRACE(width);
        DocShop shop;
        const QString sale = shop.save(DocType::sale, 2, 100, shop.customer);
        shop.app.repo->deleteDoc(sale);
        shop.app.open(width, QStringLiteral("/doc/") + sale);
        DocViewScreen* view = shop.view();
        ASSERT_NE(view, nullptr);
        view->findChild<QPushButton*>(QStringLiteral("doc_restore"))->setFocus();
        press(shop.app, Qt::Key_Return);
        ASSERT_FALSE(view->inBin());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus, view->findChild<QWidget*>(QStringLiteral("doc_edit")));
        EXPECT_TRUE(focus->isVisible());
        // The next Tab moves on among the page's controls.
        press(shop.app, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        ASSERT_NE(next, nullptr);
        // Focus must not fall back to the page itself; Tab stays among its children.
        EXPECT_NE(next, view);
        EXPECT_TRUE(view->isAncestorOf(next));
    }
}

TEST(DocViewScreen, PreviewRendersOncePerChangeOfTheDocument)
{
    DocShop shop;
    const QString sale = shop.save(DocType::sale, 1, 100, shop.customer);
    shop.app.open(1200, QStringLiteral("/doc/") + sale);
    DocViewScreen* view = shop.view();
    ASSERT_NE(view, nullptr);
    // Waits up to 20 seconds for at least n finished renders.
    auto waitShown = [&](int n) { return QTest::qWaitFor([&] { return view->previewsShown() >= n; }, 20000); };
    ASSERT_TRUE(waitShown(1));
    // One render started for the first show.
    EXPECT_EQ(view->previewsStarted(), 1);
    EXPECT_FALSE(view->preview()->pages().isEmpty());

    // A write elsewhere re-reads the page but keeps the picture.
    shop.save(DocType::sale, 1, 50, std::nullopt);
    AppFixture::settle();
    EXPECT_EQ(view->previewsStarted(), 1);

    // A payment changes the document (its paid amount): one new render.
    Payment pay{.businessId = shop.biz, .direction = QStringLiteral("in"), .partyId = shop.customer, .amount = 40};
    shop.app.repo->recordPayment(pay, Allocations{{sale, 40}});
    AppFixture::settle();
    // The allocation of 40 changes the sale's paid amount, so the preview is redrawn once.
    EXPECT_EQ(view->previewsStarted(), 2);
    // So does another copy label.
    view->setCopyLabel(QStringLiteral("DUPLICATE FOR TRANSPORTER"));
    // setCopyLabel starts its render at once, with no settle needed.
    EXPECT_EQ(view->previewsStarted(), 3);
    // The render the label overtook is dropped: only the newest reaches the screen.
    ASSERT_TRUE(waitShown(2));
    EXPECT_FALSE(view->preview()->busy());
}

TEST(DocViewScreen, TotalsWithoutGstShowTheRoundOffAndProfitFollowsThePreference)
{
    DocShop shop;
    Business biz = *shop.app.repo->business(shop.biz);
    // With GST turned off, no taxable line is shown and the line detail leaves out tax.
    biz.gstType = QStringLiteral("none");
    shop.app.repo->saveBusiness(biz);
    const QString sale = shop.save(DocType::sale, 1, 100.40, shop.customer);
    // 100.40 rounds to 100, so the round-off is -0.40, shown as a minus sign before the formatted
    // amount.
    ASSERT_DOUBLE_EQ(shop.app.repo->doc(sale)->roundOff, -0.40);
    shop.app.open(500, QStringLiteral("/doc/") + sale);
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_taxable")), nullptr);
    auto* roundOff = shop.app.find<KV>(QStringLiteral("doc_round_off"));
    ASSERT_NE(roundOff, nullptr);
    EXPECT_EQ(roundOff->valueLabel()->text(), QStringLiteral("- ") + calc::inr(0.40));
    EXPECT_FALSE(shop.app.find<QLabel>(QStringLiteral("doc_line_detail"))->text().contains(QStringLiteral("GST")));
    // No due date: no due line; unpaid: the balance is open and amber.
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_due")), nullptr);
    EXPECT_EQ(shop.app.find<QLabel>(QStringLiteral("doc_balance_word"))->text(), QStringLiteral("Balance due"));

    ASSERT_NE(shop.app.find<QWidget>(QStringLiteral("doc_profit_card")), nullptr);
    // Hiding profit through the preferences removes the card on the next settle, without reopening
    // the page.
    shop.app.state->prefs().update(shop.app.state->prefs().value().copyWith({.hideProfit = true}));
    AppFixture::settle();
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_profit_card")), nullptr);
}

TEST(DocViewScreen, WhatsAppFindsThePartyPhoneAndSaysWhenTheLinkFails)
{
    DocShop shop;
    // The fake URL opener records each URL and returns answer, so the test can make opening fail.
    auto& urls = static_cast<platform::fakes::FakeUrlOpener&>(*shop.app.services.urls);
    // The bill carries no phone: the party's stored one is used.
    Doc sale = shop.app.repo->newDoc(shop.biz, DocType::sale);
    sale.partyId = shop.customer;
    sale.partyName = QStringLiteral("Asha Stores");
    sale.lines = {DocLine{.itemId = shop.item, .name = QStringLiteral("Rice"), .qty = 1, .rate = 100}};
    const QString saleId = shop.app.repo->saveDoc(sale);
    shop.app.open(900, QStringLiteral("/doc/") + saleId);
    shop.view()->action(QStringLiteral("whatsapp"));
    ASSERT_EQ(urls.opened.size(), 1);
    // The party's stored number, with the country code in front, becomes the link's recipient.
    EXPECT_TRUE(urls.opened.back().toString().startsWith(QStringLiteral("https://wa.me/919812345678?text=")));

    // A supplier without a phone: a link without a number; a link that does not open says so.
    const QString bill = shop.save(DocType::purchase, 1, 80, shop.supplier);
    shop.app.open(900, QStringLiteral("/doc/") + bill);
    urls.answer = false;
    shop.view()->action(QStringLiteral("whatsapp"));
    ASSERT_EQ(urls.opened.size(), 2);
    // With no number the link names no recipient.
    EXPECT_TRUE(urls.opened.back().toString().startsWith(QStringLiteral("https://wa.me/?text=")));
    // The failure shows in a toast found by object name in the window.
    auto* toast = shop.app.window->findChild<QWidget*>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("toast_text"))->text(), QStringLiteral("Could not open WhatsApp"));
}

// --- the lists ---------------------------------------------------------------------------------

QString tileText(AppFixture& app, int tile, const char* part)
{
    AppFixture::settle(); // the tiles follow the rows
    // Tiles are numbered from 1 in their object names.
    auto* box = app.find<QWidget>(QStringLiteral("doc_list_tile_%1").arg(tile));
    return box->findChild<QLabel*>(QString::fromLatin1(part))->text();
}

TEST(DocListScreen, NetSalesSubtractCreditNotesAndFiltersFollowTheGroup)
{
    DocShop shop;
    // Sale 1000, credit note 200, quotation 999: all three are listed, but the quotation stays out
    // of the sales totals.
    shop.save(DocType::sale, 10, 100, shop.customer);
    shop.save(DocType::saleReturn, 2, 100, shop.customer);
    shop.save(DocType::quotation, 1, 999, shop.customer);
    shop.app.open(1200, QStringLiteral("/sales"));
    DocListScreen* list = shop.list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(tileText(shop.app, 1, "tile_label"), QStringLiteral("Net sales"));
    // 1000 less the 200 credit note gives 800.
    EXPECT_EQ(tileText(shop.app, 1, "tile_amount"), calc::inr(800));
    EXPECT_EQ(tileText(shop.app, 3, "tile_amount"), calc::inr(800)); // less what the credit note owes back

    // A ledger status goes when a group without a ledger is chosen; "cancelled" stays everywhere.
    list->setStatus(QStringLiteral("paid"));
    // paid is a ledger status, so choosing quotations clears it.
    list->setGroup(QStringLiteral("quotations"));
    EXPECT_EQ(list->status(), std::nullopt);
    AppFixture::settle();
    // Quotations have no second tile to show.
    EXPECT_FALSE(shop.app.find<QWidget>(QStringLiteral("doc_list_tile_2"))->isVisible());
    list->setStatus(QStringLiteral("cancelled"));
    list->setGroup(QStringLiteral("invoices"));
    EXPECT_EQ(list->status(), QStringLiteral("cancelled"));
    // Nothing is cancelled, so the list is empty, the count reads 0 and export is disabled.
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(tileText(shop.app, 1, "tile_label"), QStringLiteral("Total \u00b7 0"));
    EXPECT_EQ(shop.app.find<QLabel>(QStringLiteral("empty_title"))->text(), QStringLiteral("No matching documents"));
    EXPECT_FALSE(shop.app.find<QToolButton>(QStringLiteral("doc_list_export"))->isEnabled());

    // Returns: a count and refunds.
    list->setStatus(std::nullopt);
    list->setGroup(QStringLiteral("returns"));
    EXPECT_EQ(tileText(shop.app, 1, "tile_label"), QStringLiteral("Total \u00b7 1"));
    // The one return, 2 at 100, gives 200.
    EXPECT_EQ(tileText(shop.app, 1, "tile_amount"), calc::inr(200));
    EXPECT_EQ(tileText(shop.app, 2, "tile_label"), QStringLiteral("Refunded"));
    EXPECT_EQ(tileText(shop.app, 3, "tile_label"), QStringLiteral("To pay"));
}

// What the sales list has to collect is what the customers owe: a credit note not yet refunded is netted
// as the party balance nets it, and its own page says it is money to pay back.
TEST(DocListScreen, ToCollectAgreesWithThePartyBalances)
{
    DocShop shop;
    const QString other = shop.app.repo->saveParty(Party{.businessId = shop.biz, .name = QStringLiteral("Zeta Mart")});
    // The customer's 1000 with 400 paid leaves 600; the other party owes 300.
    const QString sale = shop.save(DocType::sale, 10, 100, shop.customer, {PaySplit{.mode = QStringLiteral("cash"), .amount = 400}});
    shop.save(DocType::sale, 3, 100, other);
    Doc credit = shop.app.repo->deriveDoc(sale, QStringLiteral("return"));
    credit.lines.first().qty = 1;
    // A one-unit credit note of 100, not yet refunded, lowers the customer's balance to 500.
    const QString creditId = shop.app.repo->saveDoc(credit);
    const double owed = shop.app.repo->party(shop.customer)->balance + shop.app.repo->party(other)->balance;
    ASSERT_DOUBLE_EQ(owed, 600 - 100 + 300);

    shop.app.open(1200, QStringLiteral("/sales"));
    ASSERT_NE(shop.list(), nullptr);
    const QList<docs::SumTile> tiles = shop.list()->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[2].label, QStringLiteral("To collect"));
    // The third tile must equal the summed party balances, 800, rather than the 900 the two sales
    // leave unpaid.
    EXPECT_DOUBLE_EQ(tiles[2].amount, owed);

    shop.app.open(900, QStringLiteral("/doc/") + creditId);
    EXPECT_EQ(shop.app.find<QLabel>(QStringLiteral("doc_balance_word"))->text(), QStringLiteral("To refund"));
    EXPECT_EQ(shop.app.find<StatusChip>(QStringLiteral("doc_status"))->text(), QStringLiteral("To refund"));
}

TEST(DocListScreen, ReadsThePageItShowsAndTheNextWhenScrolledToTheEnd)
{
    DocShop shop;
    // Rows are written straight to the database across 28 days, enough for at least two pages.
    for (int i = 0; i < 120; ++i)
        fixtures::insertDoc(*shop.app.db, shop.biz,
                            {.date = QStringLiteral("2026-04-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                             .number = QStringLiteral("INV-%1").arg(i), .total = 100});
    shop.app.open(900, QStringLiteral("/sales"));
    DocListScreen* list = shop.list();
    const int page = docs::DocListModel::pageSize;
    EXPECT_EQ(list->model()->rowCount(), page);
    // The list is as tall as its rows: the view itself never pulls the rest.
    EXPECT_FALSE(list->model()->canFetchMore({}));
    AppFixture::settle();
    EXPECT_EQ(list->model()->rowCount(), page);
    QScrollBar* bar = list->findChild<QScrollArea*>()->verticalScrollBar();
    // Scrolling to the bottom asks for the next page.
    bar->setValue(bar->maximum());
    AppFixture::settle();
    EXPECT_EQ(list->model()->rowCount(), 2 * page);
    // A change elsewhere re-reads as many rows as are shown.
    fixtures::insertDoc(*shop.app.db, shop.biz, {.date = QStringLiteral("2026-05-01"), .number = QStringLiteral("INV-X"), .total = 5});
    shop.app.repo->recomputePaid(shop.app.repo->docs(shop.biz).first().id); // a notified write
    AppFixture::settle();
    // At least the two shown pages are re-read, and the new latest-dated row comes first.
    EXPECT_GE(list->model()->rowCount(), 2 * page);
    EXPECT_EQ(list->model()->at(0).number, QStringLiteral("INV-X"));
}

TEST(DocListScreen, SearchWaitsForAPauseAndSpacesMatchEverything)
{
    DocShop shop;
    shop.save(DocType::sale, 1, 100, shop.customer);
    shop.save(DocType::sale, 1, 100, std::nullopt);
    shop.app.open(900, QStringLiteral("/sales"));
    DocListScreen* list = shop.list();
    auto* search = shop.app.find<QWidget>(QStringLiteral("doc_list_search"));
    QTest::keyClicks(search->findChild<QLineEdit*>(), QStringLiteral("asha"));
    EXPECT_EQ(list->model()->rowCount(), 2); // not yet: the search waits for a pause
    list->applySearchNow();
    // Applied now, only the sale whose party matches remains.
    EXPECT_EQ(list->model()->rowCount(), 1);
    // Ctrl+F anywhere on the screen goes to the search field.
    shop.app.find<QWidget>(QStringLiteral("doc_list"))->setFocus();
    QTest::keyClick(shop.app.find<QWidget>(QStringLiteral("doc_list")), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->findChild<QLineEdit*>()->hasFocus());
    // Only spaces counts as no search, so both rows come back.
    search->findChild<QLineEdit*>()->setText(QStringLiteral("   "));
    list->applySearchNow();
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST(DocListScreen, WhileTypingGoesOnTheRowsFollowAndTheTilesWaitForAPause)
{
    DocShop shop;
    shop.save(DocType::sale, 1, 100, shop.customer);
    shop.save(DocType::sale, 3, 100, std::nullopt);
    shop.app.open(900, QStringLiteral("/sales"));
    DocListScreen* list = shop.list();
    AppFixture::settle();
    ASSERT_FALSE(list->tiles().isEmpty());
    // 100 + 300 = 400 for both sales.
    const double everything = list->tiles().front().amount;
    auto* field = shop.app.find<QWidget>(QStringLiteral("doc_list_search"))->findChild<QLineEdit*>();

    QTest::keyClicks(field, QStringLiteral("asha"));
    // Rows follow the typing without applySearchNow; QTRY_COMPARE waits for them.
    QTRY_COMPARE(list->model()->rowCount(), 1);
    // The first page is out; the tiles of a search still being typed are not added up yet.
    EXPECT_EQ(list->tiles().front().amount, everything);
    QTest::keyClicks(field, QStringLiteral(" "));
    QTest::keyClick(field, Qt::Key_Backspace);
    // The space is typed and erased, leaving the text with zz appended, which matches nothing; the
    // rows empty first and the tiles reach 0 later.
    QTest::keyClicks(field, QStringLiteral("zz"));
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QTRY_COMPARE(list->tiles().front().amount, 0.0);

    // A pause ends with both; choosing a filter shows its tiles with its rows.
    field->setText(QString());
    list->applySearchNow();
    AppFixture::settle();
    // Clearing the field and applying at once brings back the full figure.
    EXPECT_EQ(list->tiles().front().amount, everything);
}

// The tiles are added up beside the window after the rows are out; a keystroke that comes before that
// count has answered drops it, so the figure of a text already replaced never shows, not even briefly.
TEST(DocListScreen, ACountSupersededByANewerKeystrokeNeverShowsItsFigure)
{
    DocShop shop;
    const QString ravi = shop.app.repo->saveParty(Party{.businessId = shop.biz, .name = QStringLiteral("Ravi Mart")});
    shop.save(DocType::sale, 1, 100, shop.customer); // "Asha Stores"
    shop.save(DocType::sale, 3, 100, ravi);
    shop.save(DocType::sale, 5, 100, std::nullopt);
    shop.app.open(900, QStringLiteral("/sales"));
    DocListScreen* list = shop.list();
    // 100 + 300 + 500 = 900.
    ASSERT_EQ(list->tiles().front().amount, 900.0);
    auto* field = shop.app.find<QWidget>(QStringLiteral("doc_list_search"))->findChild<QLineEdit*>();

    QTest::keyClicks(field, QStringLiteral("a"));
    list->applySearchNow(); // the rows of "a" at once; its count (400) starts beside the window
    // a matches both named parties but not the walk-in sale, so 2 rows and a count of 100 + 300.
    EXPECT_EQ(list->model()->rowCount(), 2);
    QTest::keyClicks(field, QStringLiteral("s")); // before that count has answered

    QList<double> shown;
    QElapsedTimer clock;
    clock.start();
    // Until the figure of "as" arrives (after the pause in typing and one more).
    while (clock.elapsed() < 5000 && list->tiles().front().amount != 100.0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        shown.append(list->tiles().front().amount);
    }
    EXPECT_FALSE(shown.contains(400.0)) << "the count of the replaced text reached the tiles";
    // The second letter leaves only the first party's sale: one row of 100.
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->tiles().front().amount, 100.0);
}

TEST(DocListScreen, SideSwitchKeepsSearchAndPeriodButNotGroupOrStatus)
{
    DocShop shop;
    shop.app.open(500, QStringLiteral("/sales"));
    DocListScreen* list = shop.list();
    list->setGroup(QStringLiteral("invoices"));
    list->setStatus(QStringLiteral("unpaid"));
    list->setRange(DateRange::presets(QStringLiteral("month")));
    shop.app.find<QWidget>(QStringLiteral("doc_list_search"))->findChild<QLineEdit*>()->setText(QStringLiteral("INV"));
    // Switching side builds a new list screen for purchases.
    shop.app.find<QPushButton>(QStringLiteral("segment_purchases"))->click();
    AppFixture::settle();
    DocListScreen* purchases = shop.list();
    ASSERT_NE(purchases, nullptr);
    EXPECT_FALSE(purchases->sales());
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/purchases"));
    // Group falls back to all and status to none, while search text and period carry over.
    EXPECT_EQ(purchases->group().key, QStringLiteral("all"));
    EXPECT_EQ(purchases->status(), std::nullopt);
    EXPECT_EQ(purchases->searchText(), QStringLiteral("INV"));
    EXPECT_EQ(purchases->range(), DateRange::presets(QStringLiteral("month")));
}

// What /usr/bin/python3 reads from the file: the rows of the CSV, or of the workbook's first sheet.
QJsonArray readBack(const QString& path, bool excel)
{
    const QString script = excel ? QStringLiteral("import json, sys, openpyxl\n"
                                                  "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                  "print(json.dumps([[c for c in r] for r in ws.iter_rows(values_only=True)]))\n")
                                 : QStringLiteral("import csv, json, sys\n"
                                                  "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                  "    print(json.dumps(list(csv.reader(f))))\n");
    QProcess p;
    // The script runs through -c and receives the file path as its first argument.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Waits up to 30 seconds for the reader to finish.
    p.waitForFinished(30000);
    // A failed run gives empty output, which parses to an empty array.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

bool pythonHas(const QString& module)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + module});
    // True only when the import ran and exited normally with code 0.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(DocListScreen, PurchasesExportReadsBackInCsvAndExcel)
{
    if (!pythonHas(QStringLiteral("openpyxl")))
        GTEST_SKIP() << "no openpyxl for /usr/bin/python3";
    DocShop shop;
    // 5 at 80 = 400 with 100 paid: balance 300, status partial.
    const QString bill = shop.save(DocType::purchase, 5, 80, shop.supplier, {PaySplit{.mode = QStringLiteral("cash"), .amount = 100}});
    const QString cancelled = shop.save(DocType::purchase, 1, 80, shop.supplier);
    // The cancelled bill and the purchase order both export with a zero balance.
    shop.app.repo->cancelDoc(cancelled);
    shop.save(DocType::purchaseOrder, 2, 80, shop.supplier);
    shop.app.open(1200, QStringLiteral("/purchases"));
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*shop.app.services.files);
    for (const bool excel : {false, true}) {
        SCOPED_TRACE(excel);
        const QString path = QDir(shop.app.dir.path()).filePath(excel ? QStringLiteral("p.xlsx") : QStringLiteral("p.csv"));
        // The fake file panel returns this path for the next save dialog.
        panels.nextSavePath = path;
        shop.list()->exportList();
        const QList<ui::Overlay*> open = ui::openOverlays(shop.app.window.get());
        ASSERT_FALSE(open.isEmpty());
        // The open overlay is the format choice; finishing it with the format value starts the
        // export.
        open.back()->finish(int(excel ? files::TableFormat::excel : files::TableFormat::csv));
        // The file may appear after a delay, so the test polls for up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
        EXPECT_TRUE(panels.lastSuggestedName.startsWith(QStringLiteral("Purchases"))) << panels.lastSuggestedName.toStdString();
        QJsonArray rows = readBack(path, excel);
        if (excel) {
            // The workbook carries the title in A1 and an empty row before the headers.
            ASSERT_GE(rows.size(), 2);
            EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Purchases"));
            rows.removeFirst();
            rows.removeFirst();
        }
        // One header and three rows: the order, the cancelled bill and the bill.
        ASSERT_EQ(rows.size(), 4);
        QStringList header;
        for (const QJsonValue& v : rows[0].toArray())
            header << v.toString();
        EXPECT_EQ(header, (QStringList{"Date", "Type", "Number", "Party", "Phone", "GSTIN", "Taxable", "Tax", "Total",
                                       "Paid", "Balance", "Status"}));
        // CSV cells come back as strings, the workbook's as numbers.
        auto number = [&](const QJsonValue& v) { return excel ? v.toDouble() : v.toString().toDouble(); };
        // Newest first by number: the order, the cancelled bill, then the bill.
        for (int r = 1; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            ASSERT_EQ(row.size(), 12);
            const QString type = row[1].toString();
            const QString status = row[11].toString();
            if (type == u"Purchase Order")
                EXPECT_EQ(number(row[10]), 0);
            else if (status == u"cancelled")
                EXPECT_EQ(number(row[10]), 0);
            else {
                EXPECT_EQ(row[3].toString(), QStringLiteral("Bharat Supplies"));
                EXPECT_EQ(number(row[8]), 400);
                EXPECT_EQ(number(row[9]), 100);
                EXPECT_EQ(number(row[10]), 300);
                EXPECT_EQ(status, QStringLiteral("partial"));
            }
        }
        (void)bill;
    }
}

// Pictures of the page (a sale with a payment and a due date, a cancelled sale, a quotation) and of
// the sales list at three widths, light and dark, English and Hindi; written only with
// KESTRUNE_SCREENSHOTS set.
TEST(DocScreenshots, ViewAndListAtThreeWidthsInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            // Mode 1 is drawn light and 2 dark, as the tag records.
            DocShop shop({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            Business biz = *shop.app.repo->business(shop.biz);
            biz.name = QStringLiteral("Sharma General Store");
            biz.gstin = QStringLiteral("27AAPFU0939F1ZV");
            biz.stateCode = QStringLiteral("27");
            shop.app.repo->saveBusiness(biz);
            const QString sugar = shop.app.repo->saveItem(Item{.businessId = shop.biz, .name = QStringLiteral("Sugar 1kg"),
                                                               .hsn = QStringLiteral("1701"), .unit = QStringLiteral("PCS"),
                                                               .salePrice = 48, .purchasePrice = 40, .taxRate = 5},
                                                          OpeningStock{.openingStock = 100});
            Doc sale = shop.app.repo->newDoc(shop.biz, DocType::sale, QDate::currentDate().addDays(-20).startOfDay());
            sale.partyId = shop.customer;
            sale.partyName = QStringLiteral("Asha Stores");
            sale.partyPhone = QStringLiteral("9812345678");
            sale.partyGstin = QStringLiteral("27AAACA1234B1Z5");
            sale.dueDate = QDate::currentDate().addDays(-5).startOfDay();
            sale.notes = QStringLiteral("Deliver to the back gate after 5 pm.");
            sale.billingAddress = QStringLiteral("12 MG Road, Pune");
            sale.extra.insert(QStringLiteral("vehicle_no"), QStringLiteral("MH12 AB 1234"));
            sale.lines = {DocLine{.itemId = shop.item, .name = QStringLiteral("Rice Basmati Premium 5kg"), .hsn = QStringLiteral("1006"),
                                  .qty = 4, .unit = QStringLiteral("BAG"), .rate = 450, .taxRate = 5},
                          DocLine{.itemId = sugar, .name = QStringLiteral("Sugar 1kg"), .hsn = QStringLiteral("1701"), .qty = 10,
                                  .unit = QStringLiteral("PCS"), .rate = 48, .taxRate = 5}};
            const QString saleId = shop.app.repo->saveDoc(sale, {PaySplit{.mode = QStringLiteral("upi"), .amount = 1000,
                                                                          .reference = QStringLiteral("UPI-4411")}});
            // Other documents filled in for the list pictures: a cancelled sale, a quotation, a
            // credit note, a walk-in sale and one sent to the bin.
            const QString cancelled = shop.save(DocType::sale, 2, 450, shop.customer);
            shop.app.repo->cancelDoc(cancelled);
            const QString quote = shop.save(DocType::quotation, 3, 450, shop.customer);
            const QString credit = shop.save(DocType::saleReturn, 1, 450, shop.customer);
            shop.save(DocType::sale, 1, 450, std::nullopt);
            const QString binned = shop.save(DocType::sale, 1, 450, shop.customer);
            shop.app.repo->deleteDoc(binned);
            // The five document pages pictured at each width.
            const std::pair<QString, QString> pages[] = {
                {QStringLiteral("sale"), saleId}, {QStringLiteral("cancelled"), cancelled}, {QStringLiteral("quotation"), quote},
                {QStringLiteral("credit"), credit}, {QStringLiteral("in-bin"), binned}};
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                for (const auto& [name, id] : pages) {
                    shop.app.open(width, QStringLiteral("/doc/") + id, 860);
                    // Wide windows wait for the preview render so it appears in the picture.
                    if (width >= 900) {
                        EXPECT_TRUE(QTest::qWaitFor([&] { return shop.view()->previewsShown() >= 1; }, 20000));
                    }
                    AppFixture::settle();
                    EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("doc-view-%1-%2-%3").arg(name).arg(width).arg(tag)));
                }
                if (width == 500) {
                    // The menu of the sale (the last page shown is the quotation: open the sale again).
                    shop.app.open(width, QStringLiteral("/doc/") + saleId, 860);
                    QMenu* menu = shop.app.find<QToolButton>(QStringLiteral("doc_more"))->menu();
                    // The menu is popped up at the corner so it is drawn before its picture is
                    // taken.
                    menu->popup(QPoint(0, 0));
                    AppFixture::settle();
                    EXPECT_TRUE(testenv::screenshot(menu, QStringLiteral("doc-view-menu-%1").arg(tag)));
                    menu->close();
                }
                shop.app.open(width, QStringLiteral("/sales"), 860);
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("doc-list-%1-%2").arg(width).arg(tag)));
            }
            // No purchases were saved, so this pictures the list's empty state.
            shop.app.open(500, QStringLiteral("/purchases"), 860);
            EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("doc-list-empty-500-%1").arg(tag)));
        }
    }
}

} // namespace
