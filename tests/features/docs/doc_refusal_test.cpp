// A delete or cancel that the books refuse, on the document's page and by the keyboard: it is said as a
// refusal in the language on screen, its reason stays on the page, and the document in the way is a
// Tab away; the page's linked documents and payments open by Tab and Enter too.
#include "features/appfixture.h"

#include "features/docs/doc_view.h"
#include "support/testenv.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using docs::DocViewScreen;

// A shop with a customer, a supplier, rice in stock and one phone bought under its serial number.
struct Shop {
    AppFixture app;
    QString biz;
    QString customer;
    QString rice;
    QString phone;

    explicit Shop(const AppFixture::Options& options = {}) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                             .type = QStringLiteral("customer")});
        const QString supplier = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Bharat Supplies"),
                                                           .type = QStringLiteral("supplier")});
        rice = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Rice"), .salePrice = 100, .purchasePrice = 80},
                                  OpeningStock{.openingStock = 50});
        phone = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Phone X1"), .salePrice = 15000,
                                        .purchasePrice = 12000, .trackSerial = true});
        save(DocType::purchase, supplier, {phoneLine()});
    }

    [[nodiscard]] DocLine riceLine(double qty) const
    {
        return DocLine{.itemId = rice, .name = QStringLiteral("Rice"), .qty = qty, .rate = 100};
    }
    [[nodiscard]] DocLine phoneLine() const
    {
        return DocLine{.itemId = phone, .name = QStringLiteral("Phone X1"), .qty = 1, .rate = 15000,
                       .serials = QStringLiteral("IMEI-1")};
    }

    QString save(DocType type, const std::optional<QString>& party, const QList<DocLine>& lines,
                 const QList<PaySplit>& pay = {})
    {
        Doc doc = app.repo->newDoc(biz, type);
        doc.partyId = party;
        if (party)
            doc.partyName = app.repo->party(*party)->name;
        doc.lines = lines;
        return app.repo->saveDoc(doc, pay);
    }
    // The credit note of the whole sale.
    QString creditNote(const QString& sale)
    {
        Doc credit = app.repo->deriveDoc(sale, QStringLiteral("return"));
        return app.repo->saveDoc(credit);
    }

    DocViewScreen* view() const { return dynamic_cast<DocViewScreen*>(app.page()); }
};

// Every row of every table, sorted: what a refusal must leave as it was.
QStringList everyRow(Db& db)
{
    QStringList out;
    for (const Row& table : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                    "AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.value(u"name").toString();
        for (const Row& row : db.query(QStringLiteral("SELECT * FROM ") + name)) {
            QStringList cells{name};
            for (const auto& [column, value] : row.columns())
                cells << column + u'=' + value.toString();
            out << cells.join(u'|');
        }
    }
    out.sort();
    return out;
}

// The rows of one list missing from the other, marked "-" (gone) and "+" (new).
QStringList changed(const QStringList& before, const QStringList& after)
{
    QStringList out;
    for (const QString& row : before)
        if (!after.contains(row))
            out << u'-' + row;
    for (const QString& row : after)
        if (!before.contains(row))
            out << u'+' + row;
    return out;
}

bool hasKeyboard(const QWidget* w)
{
    const QWidget* focus = QApplication::focusWidget();
    return w && focus && (w == focus || w->isAncestorOf(focus));
}

// Presses Tab until the keyboard is on the widget of that name; the number of presses, or -1 when
// `most` presses never got there.
int tabTo(AppFixture& app, const QString& name, int most = 40)
{
    for (int i = 0; i <= most; ++i) {
        if (hasKeyboard(app.find<QWidget>(name)))
            return i;
        press(app, Qt::Key_Tab);
    }
    return -1;
}

// Asks for the flow ("delete" or "cancel") from the "More" button by keys: Enter opens the menu, the
// arrow keys go up from its end ("Delete", then "Cancel document"), Enter chooses; the question opens on
// its safe answer, Tab moves to the confirming one, Enter answers.
void removeByKeys(Shop& shop, const QString& flow)
{
    auto* more = shop.app.find<QToolButton>(QStringLiteral("doc_more"));
    ASSERT_NE(more, nullptr);
    more->setFocus(Qt::OtherFocusReason);
    // The menu runs its own event loop: its keys are pressed from inside it.
    QString chosen;
    QObject::connect(
        more->menu(), &QMenu::aboutToShow, more,
        [more, flow, &chosen] {
            QTimer::singleShot(0, more, [more, flow, &chosen] {
                QMenu* menu = more->menu();
                for (int up = flow == u"delete" ? 1 : 2; up > 0; --up)
                    QTest::keyClick(menu, Qt::Key_Up);
                if (QAction* active = menu->activeAction())
                    chosen = active->objectName();
                QTest::keyClick(menu, Qt::Key_Return);
            });
        },
        Qt::SingleShotConnection);
    press(shop.app, Qt::Key_Return);
    ASSERT_EQ(chosen, QStringLiteral("menu_") + flow);
    // The closed menu leaves the offscreen window inactive, where a desktop hands activation back.
    QApplication::setActiveWindow(shop.app.window.get());
    AppFixture::settle();
    const QList<ui::Overlay*> open = ui::openOverlays(shop.app.window.get());
    ASSERT_FALSE(open.isEmpty());
    ASSERT_EQ(QApplication::focusWidget(), open.back()->findChild<QWidget*>(QStringLiteral("dialog_cancel")));
    press(shop.app, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), open.back()->findChild<QWidget*>(QStringLiteral("dialog_ok")));
    press(shop.app, Qt::Key_Return);
    ASSERT_TRUE(ui::openOverlays(shop.app.window.get()).isEmpty());
}

struct RefusedCase {
    const char* name;
    const char* flow;
    const char* lang;
    const char* message;   // what the short message says
    const char* heading;   // the note's title on the page
    const char* reason;    // the note's reason
    const char* open;      // the note's button
};

// A sale with a live credit note, and a credit note whose phone was sold again, cannot go: each says
// so as a refusal with its reason, writes nothing (not even the sale's schedule stops), keeps the
// reason on the page after the short message has gone, and opens the document in the way by Tab and
// Enter from where the menu left the keyboard.
TEST(DocViewRefusal, ARefusedDeleteOrCancelSaysWhyKeepsItAndOpensTheDocumentInTheWay)
{
    const RefusedCase cases[] = {
        {"sale with a credit note", "delete", "en",
         "Could not delete: Credit Note CN-1 was made against this sale. Cancel or delete it first.", "Could not delete",
         "Credit Note CN-1 was made against this sale. Cancel or delete it first.", "Open Credit Note CN-1"},
        {"sale with a credit note, Hindi", "delete", "hi",
         "हटा नहीं सके: क्रेडिट नोट CN-1 इस बिक्री के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "हटा नहीं सके",
         "क्रेडिट नोट CN-1 इस बिक्री के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।", "क्रेडिट नोट CN-1 खोलें"},
        {"sale with a credit note, cancelled", "cancel", "en",
         "Could not cancel: Credit Note CN-1 was made against this sale. Cancel or delete it first.", "Could not cancel",
         "Credit Note CN-1 was made against this sale. Cancel or delete it first.", "Open Credit Note CN-1"},
        {"credit note whose phone was sold again", "delete", "en",
         "Could not delete: Serial IMEI-1 went out again on Invoice INV-2 after this bill brought it in. Take it off that "
         "bill first.",
         "Could not delete", "Serial IMEI-1 went out again on Invoice INV-2 after this bill brought it in. Take it off that bill first.",
         "Open Invoice INV-2"},
        {"credit note whose phone was sold again, cancelled, Hindi", "cancel", "hi",
         "रद्द नहीं हो सका: सीरियल IMEI-1 इस बिल से स्टॉक में आने के बाद इनवॉइस INV-2 पर दोबारा बाहर गया है। पहले उसे उस बिल से हटाएँ।",
         "रद्द नहीं हो सका",
         "सीरियल IMEI-1 इस बिल से स्टॉक में आने के बाद इनवॉइस INV-2 पर दोबारा बाहर गया है। पहले उसे उस बिल से हटाएँ।",
         "इनवॉइस INV-2 खोलें"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop({.lang = QString::fromLatin1(c.lang)});
        const bool phoneCase = QByteArray(c.name).startsWith("credit note");
        QString page;
        QString inTheWay;
        if (phoneCase) {
            const QString first = shop.save(DocType::sale, shop.customer, {shop.phoneLine()});
            page = shop.creditNote(first);
            inTheWay = shop.save(DocType::sale, shop.customer, {shop.phoneLine()});
        } else {
            page = shop.save(DocType::sale, shop.customer, {shop.riceLine(3)});
            shop.app.repo->setRecurring(shop.biz, page, QStringLiteral("monthly"), QDate::currentDate().addMonths(1),
                                        std::nullopt);
            inTheWay = shop.creditNote(page);
        }
        const QStringList before = everyRow(*shop.app.db);
        shop.app.open(500, QStringLiteral("/doc/") + page);
        ASSERT_NE(shop.view(), nullptr);
        EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_remove_refusal")), nullptr);

        removeByKeys(shop, QString::fromLatin1(c.flow));
        EXPECT_EQ(shop.app.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(changed(before, everyRow(*shop.app.db)), QStringList{});
        EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/") + page);

        auto* note = shop.app.find<QWidget>(QStringLiteral("doc_remove_refusal"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->findChild<QLabel*>(QStringLiteral("editor_card_title"))->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(note->findChild<QLabel*>(QStringLiteral("refusal_reason"))->text(), QString::fromUtf8(c.reason));
        auto* open = note->findChild<QPushButton*>(QStringLiteral("refusal_open"));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), QString::fromUtf8(c.open));

        // The keyboard is back on "More", and the document in the way is the next Tab stop.
        EXPECT_EQ(QApplication::focusWidget(), shop.app.find<QWidget>(QStringLiteral("doc_more")));
        press(shop.app, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), open);
        press(shop.app, Qt::Key_Return);
        EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/") + inTheWay);
    }
}

// A sale with two credit notes (2 and 1 of its 3 bags of rice) cannot go while either stands: the
// message and the kept reason name both, each opens from the card, and once one of them is cancelled
// the card no longer holds (it named that one) and goes; a new try names the one left.
TEST(DocViewRefusal, ASaleWithSeveralCreditNotesNamesEveryOne)
{
    struct Case {
        const char* flow;
        const char* lang;
        const char* message;
        const char* reason;
        const char* openFirst;
        const char* openSecond;
        const char* messageAfter;
    };
    const Case cases[] = {
        {"delete", "en", "Could not delete: Credit notes were made against this sale: CN-1, CN-2. Cancel or delete them first.",
         "Credit notes were made against this sale: CN-1, CN-2. Cancel or delete them first.", "Open Credit Note CN-1",
         "Open Credit Note CN-2", "Could not delete: Credit Note CN-1 was made against this sale. Cancel or delete it first."},
        {"cancel", "hi",
         "रद्द नहीं हो सका: इस बिक्री के विरुद्ध क्रेडिट नोट बने हैं: CN-1, CN-2। पहले उन्हें रद्द करें या हटाएँ।",
         "इस बिक्री के विरुद्ध क्रेडिट नोट बने हैं: CN-1, CN-2। पहले उन्हें रद्द करें या हटाएँ।", "क्रेडिट नोट CN-1 खोलें",
         "क्रेडिट नोट CN-2 खोलें", "रद्द नहीं हो सका: क्रेडिट नोट CN-1 इस बिक्री के विरुद्ध बना है। पहले उसे रद्द करें या हटाएँ।"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flow) + " " + c.lang);
        Shop shop({.lang = QString::fromLatin1(c.lang)});
        const QString sale = shop.save(DocType::sale, shop.customer, {shop.riceLine(3)});
        QStringList notes;
        for (const double qty : {2.0, 1.0}) {
            Doc credit = shop.app.repo->deriveDoc(sale, QStringLiteral("return"));
            credit.lines[0].qty = qty;
            notes << shop.app.repo->saveDoc(credit);
        }
        const QStringList before = everyRow(*shop.app.db);
        shop.app.open(500, QStringLiteral("/doc/") + sale);
        removeByKeys(shop, QString::fromLatin1(c.flow));
        EXPECT_EQ(shop.app.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(changed(before, everyRow(*shop.app.db)), QStringList{});
        const auto kept = [&] { return shop.app.find<QWidget>(QStringLiteral("doc_remove_refusal")); };
        ASSERT_NE(kept(), nullptr);
        EXPECT_EQ(kept()->findChild<QLabel*>(QStringLiteral("refusal_reason"))->text(), QString::fromUtf8(c.reason));
        const QList<QPushButton*> opens = kept()->findChildren<QPushButton*>(QStringLiteral("refusal_open"));
        ASSERT_EQ(opens.size(), 2);
        EXPECT_EQ(opens[0]->text(), QString::fromUtf8(c.openFirst));
        EXPECT_EQ(opens[1]->text(), QString::fromUtf8(c.openSecond));
        // Both a Tab away from "More", in order; Enter on the second opens CN-2.
        press(shop.app, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), opens[0]);
        press(shop.app, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), opens[1]);
        press(shop.app, Qt::Key_Return);
        EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/") + notes[1]);
        ASSERT_TRUE(shop.app.router->pop());
        AppFixture::settle();
        ASSERT_NE(kept(), nullptr);

        // CN-2 cancelled in another window: the reason named it, so it goes.
        shop.app.repo->cancelDoc(notes[1]);
        AppFixture::settle();
        EXPECT_EQ(kept(), nullptr);
        shop.app.messages.clear();
        removeByKeys(shop, QString::fromLatin1(c.flow));
        EXPECT_EQ(shop.app.messages, QStringList{QString::fromUtf8(c.messageAfter)});
    }
}

// The short message goes after a few seconds; the reason stays, through a write elsewhere that redraws
// the page, until the document in the way is dealt with. Then a new try deletes the sale.
TEST(DocViewRefusal, TheReasonOutlivesTheMessageUntilTheOwnerActs)
{
    Shop shop;
    const QString sale = shop.save(DocType::sale, shop.customer, {shop.riceLine(3)});
    const QString credit = shop.creditNote(sale);
    shop.app.open(900, QStringLiteral("/doc/") + sale);
    // Messages as the owner sees them: a toast in the window.
    const ui::MessageSink collect = ui::setMessageSink({});
    removeByKeys(shop, QStringLiteral("delete"));
    auto* toast = shop.app.find<QWidget>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("toast_text"))->text(),
              QStringLiteral("Could not delete: Credit Note CN-1 was made against this sale. Cancel or delete it first."));
    QTest::qWait(4300);
    AppFixture::settle();
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("toast")), nullptr);
    ui::setMessageSink(collect);
    auto kept = [&] { return shop.app.find<QWidget>(QStringLiteral("doc_remove_refusal")); };
    ASSERT_NE(kept(), nullptr);
    EXPECT_TRUE(kept()->isVisible());

    // Another window records a payment on the sale: the page redraws and keeps the reason.
    Payment payment{.businessId = shop.biz, .direction = QStringLiteral("in"), .partyId = shop.customer, .amount = 50};
    shop.app.repo->recordPayment(payment, Allocations{{sale, 50}});
    AppFixture::settle();
    ASSERT_NE(kept(), nullptr);
    EXPECT_TRUE(kept()->isVisible());

    // The credit note cancelled, the reason no longer holds: it goes, and the sale can be deleted.
    shop.app.repo->cancelDoc(credit);
    AppFixture::settle();
    EXPECT_EQ(kept(), nullptr);
    shop.app.messages.clear();
    removeByKeys(shop, QStringLiteral("delete"));
    EXPECT_TRUE(shop.app.messages.isEmpty()) << shop.app.messages.join(u'\n').toStdString();
    EXPECT_TRUE(shop.app.repo->docInBin(sale));
}

// The credit note's "Original bill" row and the sale's "Return" row, a payment row and the party block
// take a Tab stop, show it, and open what they name by Enter or Space.
TEST(DocViewRefusal, LinkedDocumentsAndPaymentsOpenByTabAndEnter)
{
    Shop shop;
    const QString sale = shop.save(DocType::sale, shop.customer, {shop.riceLine(3)},
                                   {PaySplit{.mode = QStringLiteral("cash"), .amount = 100}});
    const QString credit = shop.creditNote(sale);
    const QList<Payment> payments = shop.app.repo->payments(shop.biz, PaymentQuery{.docId = sale});
    ASSERT_EQ(payments.size(), 1);
    struct Hop {
        const char* from;   // the page's document
        const char* row;    // the row's object name
        Qt::Key key;
        QString to;         // where the row leads
    };
    const Hop hops[] = {
        {"sale", "doc_link", Qt::Key_Return, QStringLiteral("/doc/") + credit},
        {"credit", "doc_link", Qt::Key_Enter, QStringLiteral("/doc/") + sale},
        {"sale", "doc_payment", Qt::Key_Return, QStringLiteral("/money/payment/") + payments.first().id},
        {"sale", "doc_payment", Qt::Key_Space, QStringLiteral("/money/payment/") + payments.first().id},
        {"credit", "doc_party", Qt::Key_Return, QStringLiteral("/parties/") + shop.customer},
    };
    for (const int width : {500, 1200}) {
        for (const Hop& hop : hops) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3 at %4").arg(QString::fromLatin1(hop.from), QString::fromLatin1(hop.row))
                             .arg(int(hop.key)).arg(width).toStdString());
            shop.app.open(width, QStringLiteral("/doc/") + (QByteArray(hop.from) == "sale" ? sale : credit));
            ASSERT_NE(shop.view(), nullptr);
            auto* row = shop.app.find<QWidget>(QString::fromLatin1(hop.row));
            ASSERT_NE(row, nullptr);
            const QImage plain = row->grab().toImage();
            EXPECT_GE(tabTo(shop.app, QString::fromLatin1(hop.row)), 1);
            ASSERT_EQ(QApplication::focusWidget(), row);
            // The row with the keyboard looks it.
            EXPECT_NE(row->grab().toImage(), plain);
            press(shop.app, hop.key);
            EXPECT_EQ(shop.app.router->location(), hop.to);
        }
    }
    // A walk-in's block opens nothing and takes no Tab stop.
    const QString cash = shop.save(DocType::sale, std::nullopt, {shop.riceLine(1)});
    shop.app.open(500, QStringLiteral("/doc/") + cash);
    EXPECT_EQ(shop.app.find<QWidget>(QStringLiteral("doc_party"))->focusPolicy(), Qt::NoFocus);
}

// A write elsewhere draws the page anew: the keyboard stays on the row it was on, and Enter still opens it.
TEST(DocViewRefusal, ARedrawKeepsTheKeyboardOnTheSameRow)
{
    Shop shop;
    const QString sale = shop.save(DocType::sale, shop.customer, {shop.riceLine(3)});
    const QString credit = shop.creditNote(sale);
    shop.app.open(500, QStringLiteral("/doc/") + sale);
    ASSERT_GE(tabTo(shop.app, QStringLiteral("doc_link")), 1);
    QWidget* before = QApplication::focusWidget();
    Payment payment{.businessId = shop.biz, .direction = QStringLiteral("in"), .partyId = shop.customer, .amount = 50};
    shop.app.repo->recordPayment(payment, Allocations{{sale, 50}});
    AppFixture::settle();
    ASSERT_NE(shop.app.find<QWidget>(QStringLiteral("doc_payment")), nullptr);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->objectName(), QStringLiteral("doc_link"));
    press(shop.app, Qt::Key_Return);
    EXPECT_EQ(shop.app.router->location(), QStringLiteral("/doc/") + credit);
}

// Pictures of a refused delete (the short message and the kept reason) at three widths, light and
// dark, English and Hindi; written only with KESTRUNE_SCREENSHOTS set.
TEST(DocRefusalScreenshots, ARefusedDeleteAtThreeWidths)
{
    for (const char* lang : {"en", "hi"}) {
        for (const int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            Shop shop({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString sale = shop.save(DocType::sale, shop.customer, {shop.riceLine(3)},
                                           {PaySplit{.mode = QStringLiteral("upi"), .amount = 100}});
            shop.creditNote(sale);
            const ui::MessageSink collect = ui::setMessageSink({});
            // The menu with "Delete" reached by the arrow keys.
            shop.app.open(500, QStringLiteral("/doc/") + sale, 860);
            QMenu* menu = shop.app.find<QToolButton>(QStringLiteral("doc_more"))->menu();
            menu->popup(QPoint(0, 0));
            AppFixture::settle();
            QTest::keyClick(menu, Qt::Key_Up);
            AppFixture::settle();
            EXPECT_TRUE(testenv::screenshot(menu, QStringLiteral("doc-menu-delete-by-keys-%1").arg(tag)));
            menu->close();
            for (const int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                shop.app.open(width, QStringLiteral("/doc/") + sale, 860);
                removeByKeys(shop, QStringLiteral("delete"));
                if (width >= 900) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return shop.view()->previewsShown() >= 1; }, 20000));
                }
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("doc-refused-delete-%1-%2").arg(width).arg(tag)));
                // The keyboard on the document in the way.
                press(shop.app, Qt::Key_Tab);
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(),
                                                QStringLiteral("doc-refused-delete-open-%1-%2").arg(width).arg(tag)));
                // And on a linked document's row.
                tabTo(shop.app, QStringLiteral("doc_link"));
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("doc-link-focus-%1-%2").arg(width).arg(tag)));
                // And on the party block.
                tabTo(shop.app, QStringLiteral("doc_party"));
                EXPECT_TRUE(testenv::screenshot(shop.app.window.get(), QStringLiteral("doc-party-focus-%1-%2").arg(width).arg(tag)));
            }
            ui::setMessageSink(collect);
        }
    }
}

} // namespace


