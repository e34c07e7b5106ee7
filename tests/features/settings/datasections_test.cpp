// The backup, recycle bin, audit log, shortcuts and about sections, driven through their widgets.
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "bin_rows.h"
#include "features/appfixture.h"
#include "features/workwatch.h"
#include "features/settings/backupsection.h"
#include "features/settings/miscsections.h"
#include "services/backup.h"
#include "state/backgroundreader.h"
#include "state/pin.h"
#include "ui/controls/appfield.h"
#include "ui/controls/settingswitch.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Charger 3 × ₹500 at 18 % billed to (or by) Asha Stores, one given back, the return put in the bin,
// then the bill's rate lowered to ₹450: the bill, the binned return and what it gave back when saved.
struct BinnedReturn {
    Doc bill;
    Doc back;
    double givenBack = 0;
};
BinnedReturn billChangedUnderItsBinnedReturn(Repo& repo, const QString& bizId, DocType side)
{
    Doc bill(bizId, side);
    bill.partyName = QStringLiteral("Asha Stores");
    bill.date = QDate(2025, 3, 10).startOfDay();
    bill.lines = {DocLine{.name = QStringLiteral("Charger"), .qty = 3, .rate = 500, .taxRate = 18}};
    repo.saveDoc(bill);
    Doc back = repo.deriveDoc(bill.id, QStringLiteral("return"));
    back.lines[0].qty = 1;
    repo.saveDoc(back);
    const double givenBack = repo.doc(back.id)->total;
    repo.deleteDoc(back.id);
    Doc lowered = *repo.doc(bill.id);
    lowered.lines[0].rate = 450;
    repo.saveDoc(lowered);
    return {bill, back, givenBack};
}

class DataSectionsTest : public ::testing::Test {
protected:
    void SetUp() override { bizId = app.addBusiness(QStringLiteral("Lotus Traders")); }

    void open(const QString& key, int width = 1000)
    {
        app.open(width, QStringLiteral("/settings/") + key, 900);
        AppFixture::settle();
    }
    void setOwnerPin(const QString& pin)
    {
        app.state->prefs().update(app.state->prefs().value().copyWith({.ownerPin = providers::hashPin(pin)}));
    }
    void click(const QString& name)
    {
        auto* b = app.find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
        AppFixture::settle();
    }
    ui::Overlay* top() const
    {
        const auto open = ui::openOverlays(app.window.get());
        return open.isEmpty() ? nullptr : open.last();
    }
    // Answers the dialog on top: the confirming button, or "Cancel".
    void answer(bool yes)
    {
        ui::Overlay* o = top();
        ASSERT_NE(o, nullptr);
        auto* b = o->findChild<QAbstractButton*>(yes ? QStringLiteral("dialog_ok") : QStringLiteral("dialog_cancel"));
        ASSERT_NE(b, nullptr);
        b->click();
        AppFixture::settle();
    }
    void typePin(const QString& pin)
    {
        ui::Overlay* o = top();
        ASSERT_NE(o, nullptr);
        auto* field = o->findChild<QLineEdit*>(QStringLiteral("pin_field"));
        ASSERT_NE(field, nullptr) << "no PIN prompt";
        field->setText(pin);
        answer(true);
    }
    QString toast() const
    {
        auto* label = app.window->findChild<QLabel*>(QStringLiteral("toast_text"));
        return label ? label->text() : QString();
    }
    int deletedRows()
    {
        return app.db->scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL) + "
                                             "(SELECT COUNT(*) FROM items WHERE deleted_at IS NOT NULL)"))
            .toInt();
    }

    AppFixture app;
    QString bizId;
};

TEST_F(DataSectionsTest, EmptyBinShowsOnlyTheHelpAndTheEmptyState)
{
    open(QStringLiteral("bin"));
    EXPECT_NE(app.find(QStringLiteral("bin_empty_state")), nullptr);
    EXPECT_EQ(app.find(QStringLiteral("bin_empty_button")), nullptr);
}

TEST_F(DataSectionsTest, RemovingBinEntriesForGoodAsksForTheOwnerPin)
{
    const QString other = app.repo->createBusiness(Business{.name = QStringLiteral("Other shop")});
    app.repo->deleteParty(app.repo->saveParty(Party{.businessId = other, .name = QStringLiteral("Theirs")}));
    app.repo->deleteParty(app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Ours")}));
    app.repo->deleteItem(app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Old item")}));
    setOwnerPin(QStringLiteral("4321"));
    open(QStringLiteral("bin"));
    ASSERT_NE(app.find(QStringLiteral("bin_row_1")), nullptr);
    EXPECT_EQ(deletedRows(), 3);

    struct Step {
        const char* name;
        const char* button;
        std::optional<QString> pin; // none: the confirmation is cancelled
        int deletedAfter;
    };
    const Step steps[] = {
        {"delete forever, cancelled", "bin_delete_0", std::nullopt, 3},
        {"delete forever, wrong PIN", "bin_delete_0", QStringLiteral("1111"), 3},
        {"empty bin, wrong PIN", "bin_empty_button", QStringLiteral("0000"), 3},
        {"delete forever, right PIN", "bin_delete_0", QStringLiteral("4321"), 2},
        {"empty bin, right PIN", "bin_empty_button", QStringLiteral("4321"), 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        click(QString::fromLatin1(s.button));
        if (!s.pin) {
            answer(false);
        } else {
            answer(true);
            typePin(*s.pin);
            if (*s.pin != u"4321") {
                EXPECT_EQ(toast(), QStringLiteral("Wrong PIN"));
            }
        }
        EXPECT_EQ(top(), nullptr);
        EXPECT_EQ(deletedRows(), s.deletedAfter);
    }
    // The other business's deleted party is still there.
    EXPECT_EQ(app.repo->recycleBin(other).size(), 1);
    EXPECT_NE(app.find(QStringLiteral("bin_empty_state")), nullptr);
}

TEST_F(DataSectionsTest, WithoutAnOwnerPinTheConfirmationAloneEmptiesTheBin)
{
    app.repo->deleteItem(app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Old item")}));
    open(QStringLiteral("bin"));
    click(QStringLiteral("bin_empty_button"));
    answer(true);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(deletedRows(), 0);
    EXPECT_EQ(toast(), QStringLiteral("Recycle bin emptied"));
}

TEST_F(DataSectionsTest, RestoringFromTheBinPutsTheEntryBack)
{
    const QString item = app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Old item")});
    app.repo->deleteItem(item);
    open(QStringLiteral("bin"));
    click(QStringLiteral("bin_restore_0"));
    EXPECT_EQ(toast(), QStringLiteral("Old item restored"));
    EXPECT_EQ(app.repo->items(bizId).size(), 1);
    EXPECT_NE(app.find(QStringLiteral("bin_empty_state")), nullptr);
}

// A bill whose number was given to a new bill while it sat in the bin stays there: the refusal names
// the other bill and says what to do, in the language shown.
TEST_F(DataSectionsTest, ABillWhoseNumberWasTakenSaysWhyItCannotBeRestored)
{
    Doc old(bizId, DocType::sale);
    old.lines = {DocLine{.name = QStringLiteral("Rice"), .qty = 1, .rate = 300}};
    app.repo->saveDoc(old);
    app.repo->deleteDoc(old.id);
    Doc typed(bizId, DocType::sale);
    typed.number = old.number;
    typed.lines = old.lines;
    app.repo->saveDoc(typed);
    open(QStringLiteral("bin"));
    for (const auto& [language, message] :
         {std::pair{"en", "Could not restore: Invoice %1 already uses this number. Renumber it, then restore this one."},
          std::pair{"hi", "रीस्टोर नहीं हुआ: इनवॉइस %1 में यह नंबर पहले से है। पहले उसका नंबर बदलें, फिर इसे रीस्टोर करें।"}}) {
        SCOPED_TRACE(language);
        i18n::setCurrentLang(QString::fromLatin1(language));
        click(QStringLiteral("bin_restore_0"));
        EXPECT_EQ(toast(), QString::fromUtf8(message).arg(old.number));
        EXPECT_TRUE(app.repo->docInBin(old.id));
        EXPECT_NE(app.find(QStringLiteral("bin_restore_0")), nullptr);
    }
    i18n::setCurrentLang(QStringLiteral("en"));
}

// Once an entry leaves the bin by the keyboard (deleted for good, or restored), the keyboard is on the
// entry that took its place, on its "Delete forever", which asks first; with nothing left, on the empty
// list. One more Enter changes nothing.
TEST_F(DataSectionsTest, AfterAnEntryLeavesTheKeyboardIsOnTheOneInItsPlaceAndEnterChangesNothing)
{
    struct Case {
        const char* name;
        int entries;
        const char* control; // pressed on entry `at`
        int at;
        int focusAt; // the entry whose "Delete forever" has the keyboard after; -1: the empty list
    };
    const Case cases[] = {
        {"delete forever, a middle entry", 3, "delete", 1, 1},
        {"delete forever, the last entry", 3, "delete", 2, 1},
        {"delete forever, the only entry", 1, "delete", 0, -1},
        {"restore, the first entry", 3, "restore", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.db->exec(QStringLiteral("DELETE FROM items"));
        QStringList ids; // newest deletion first, as the bin lists them
        for (int i = 0; i < c.entries; ++i) {
            const QString id = app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Item %1").arg(i)});
            app.repo->deleteItem(id);
            app.db->exec(QStringLiteral("UPDATE items SET deleted_at = ? WHERE id = ?"),
                         {QStringLiteral("2025-03-%1T10:00:00.000").arg(20 - i), id});
            ids << id;
        }
        open(QStringLiteral("bin"), 500);
        auto* pressed = app.find(QStringLiteral("bin_%1_%2").arg(QString::fromLatin1(c.control)).arg(c.at));
        ASSERT_NE(pressed, nullptr);
        pressed->setFocus();
        press(app, Qt::Key_Return);
        if (QLatin1StringView(c.control) == u"delete") {
            ASSERT_NE(top(), nullptr);
            top()->findChild<QWidget*>(QStringLiteral("dialog_ok"))->setFocus();
            press(app, Qt::Key_Return);
        }
        ASSERT_EQ(top(), nullptr);
        ASSERT_EQ(deletedRows(), c.entries - 1);
        ids.removeAt(c.at);

        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (c.focusAt < 0) {
            EXPECT_EQ(focus, app.find(QStringLiteral("bin_empty_state")));
        } else {
            EXPECT_EQ(focus->objectName(), QStringLiteral("bin_delete_%1").arg(c.focusAt));
            EXPECT_EQ(focus->property("binEntry").toString(), ids[c.focusAt]);
        }
        EXPECT_TRUE(focus->isVisible());

        // One more Enter: at most a question, which opens on its safe answer; a second Enter takes that.
        press(app, Qt::Key_Return);
        if (top())
            press(app, Qt::Key_Return);
        EXPECT_EQ(top(), nullptr);
        EXPECT_EQ(deletedRows(), c.entries - 1);
        EXPECT_EQ(app.repo->items(bizId).size(), QLatin1StringView(c.control) == u"restore" ? 1 : 0);
    }
}

// A bill whose number a new bill took says so before Restore is pressed, names that bill beyond the
// number they share (its party and date) and offers to open it, in the language shown. Pressed anyway,
// Restore is refused with the short message, and the reason stays on the row after the message is gone.
TEST_F(DataSectionsTest, ABillInTheWayIsNamedBeforeRestoreAndStaysNamedAfterARefusal)
{
    const TakenNumber bills = binnedBillWhoseNumberWasTaken(*app.repo, bizId);
    struct Language {
        const char* code;
        const char* reason;
        const char* other;
        const char* open;
    };
    const Language languages[] = {
        {"en", "Invoice INV-22 already uses this number. Renumber it, then restore this one.",
         "Invoice INV-22 · Ramesh Kirana · 10 Mar 2025", "Open Invoice INV-22"},
        {"hi", "इनवॉइस INV-22 में यह नंबर पहले से है। पहले उसका नंबर बदलें, फिर इसे रीस्टोर करें।",
         "इनवॉइस INV-22 · Ramesh Kirana · 10 Mar 2025", "इनवॉइस INV-22 खोलें"},
    };
    const auto shows = [&](const Language& l) {
        auto* reason = app.find<QLabel>(QStringLiteral("bin_blocked_0"));
        auto* other = app.find<QLabel>(QStringLiteral("bin_other_0"));
        auto* openButton = app.find<QAbstractButton>(QStringLiteral("bin_open_0"));
        ASSERT_NE(reason, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(openButton, nullptr);
        EXPECT_EQ(reason->text(), QString::fromUtf8(l.reason));
        EXPECT_EQ(other->text(), QString::fromUtf8(l.other));
        EXPECT_EQ(openButton->text(), QString::fromUtf8(l.open));
        EXPECT_TRUE(reason->isVisible() && other->isVisible() && openButton->isVisible());
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.code);
        i18n::setCurrentLang(QString::fromLatin1(l.code));
        open(QStringLiteral("bin"), 500);
        shows(l);
        auto* restore = app.find<QAbstractButton>(QStringLiteral("bin_restore_0"));
        ASSERT_NE(restore, nullptr);
        ASSERT_TRUE(restore->isEnabled());
        restore->setFocus();
        press(app, Qt::Key_Return);
        EXPECT_EQ(toast(), i18n::tr(QStringLiteral("Could not restore")) + QStringLiteral(": ") + QString::fromUtf8(l.reason));
        EXPECT_TRUE(app.repo->docInBin(bills.binned));
        shows(l);
        EXPECT_EQ(QApplication::focusWidget(), app.find(QStringLiteral("bin_restore_0")));
    }
    // The message goes after 4 seconds; the reason and the bill in the way stay.
    QTest::qWait(6000);
    AppFixture::settle();
    EXPECT_EQ(toast(), QString());
    shows(languages[1]);
    i18n::setCurrentLang(QStringLiteral("en"));

    // The bill in the way is a Tab stop that Enter opens.
    press(app, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), app.find(QStringLiteral("bin_open_0")));
    press(app, Qt::Key_Return);
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + bills.taker);
}

// A return put in the bin whose bill was then charged at another rate (3 chargers × ₹500 at 18 %, one
// given back, the bill lowered to ₹450) says before Restore is pressed that the bill changed under it,
// names the bill and offers to open it, in the language shown. Pressed anyway, Restore is refused with
// the short message, writes nothing, and the reason stays; the bill is a Tab and Enter away. Sales and
// purchases alike.
TEST_F(DataSectionsTest, AReturnWhoseBillChangedInTheBinNamesTheBillAndOpensIt)
{
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const QString label = DocType(side).shortLabel();
        SCOPED_TRACE(label.toStdString());
        app.db->exec(QStringLiteral("DELETE FROM document_lines"));
        app.db->exec(QStringLiteral("DELETE FROM documents"));
        const auto [bill, back, givenBack] = billChangedUnderItsBinnedReturn(*app.repo, bizId, side);
        ASSERT_DOUBLE_EQ(givenBack, 590);

        const QString named = label + u' ' + bill.number;
        const QString english = named + u" now charges Charger at another rate than when this return was put in the bin. "
                                        u"Put it back as it was on that bill, then restore this one.";
        for (const char* language : {"en", "hi"}) {
            SCOPED_TRACE(language);
            i18n::setCurrentLang(QString::fromLatin1(language));
            const bool hindi = QLatin1StringView(language) == u"hi";
            const QString reasonShown = i18n::trMessage(english);
            if (hindi) {
                EXPECT_NE(reasonShown, english);
                EXPECT_TRUE(reasonShown.contains(QString::fromUtf8("दर"))) << reasonShown.toStdString();
            }
            const auto shows = [&] {
                auto* reason = app.find<QLabel>(QStringLiteral("bin_blocked_0"));
                auto* other = app.find<QLabel>(QStringLiteral("bin_other_0"));
                auto* openButton = app.find<QAbstractButton>(QStringLiteral("bin_open_0"));
                ASSERT_NE(reason, nullptr);
                ASSERT_NE(other, nullptr);
                ASSERT_NE(openButton, nullptr);
                EXPECT_EQ(reason->text(), reasonShown);
                EXPECT_TRUE(other->text().startsWith(i18n::tr(label) + u' ' + bill.number + u" · Asha Stores"))
                    << other->text().toStdString();
                EXPECT_TRUE(openButton->text().contains(bill.number)) << openButton->text().toStdString();
                EXPECT_TRUE(reason->isVisible() && other->isVisible() && openButton->isVisible());
            };
            open(QStringLiteral("bin"), 500);
            shows();
            auto* restore = app.find<QAbstractButton>(QStringLiteral("bin_restore_0"));
            ASSERT_NE(restore, nullptr);
            ASSERT_TRUE(restore->isEnabled());
            const QString updated =
                app.db->scalar(QStringLiteral("SELECT updated_at FROM documents WHERE id = ?"), {back.id}).toString();
            restore->setFocus();
            press(app, Qt::Key_Return);
            EXPECT_EQ(toast(), i18n::tr(QStringLiteral("Could not restore")) + QStringLiteral(": ") + reasonShown);
            EXPECT_TRUE(app.repo->docInBin(back.id));
            EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT updated_at FROM documents WHERE id = ?"), {back.id}).toString(),
                      updated);
            shows();
            EXPECT_EQ(QApplication::focusWidget(), app.find(QStringLiteral("bin_restore_0")));
        }
        i18n::setCurrentLang(QStringLiteral("en"));

        // The bill is a Tab stop that Enter opens.
        press(app, Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), app.find(QStringLiteral("bin_open_0")));
        press(app, Qt::Key_Return);
        EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + bill.id);
    }
}

// The bin reads in the owner's language: the kind of each record ("Invoice", "Purchase Order", "Cash
// sale", "Item", "Party") in Hindi, the numbers, names and amounts as they are; an item named "Item 14"
// keeps its name.
TEST_F(DataSectionsTest, TheBinNamesEachKindOfRecordInHindi)
{
    Doc sale = app.repo->newDoc(bizId, DocType::sale);
    sale.lines = {DocLine{.name = QStringLiteral("Charger"), .qty = 1, .rate = 500}};
    app.repo->saveDoc(sale);
    app.repo->deleteDoc(sale.id);
    Doc order = app.repo->newDoc(bizId, DocType::purchaseOrder);
    order.partyName = QStringLiteral("Bharat Supplies");
    order.lines = {DocLine{.name = QStringLiteral("Charger"), .qty = 2, .rate = 350}};
    app.repo->saveDoc(order);
    app.repo->deleteDoc(order.id);
    app.repo->deleteItem(app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Item 14")}));
    app.repo->deleteParty(app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Asha Stores"),
                                                    .phone = QStringLiteral("9876543210")}));

    i18n::setCurrentLang(QStringLiteral("hi"));
    open(QStringLiteral("bin"), 500);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        auto* row = app.find<QWidget>(QStringLiteral("bin_row_%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        ASSERT_GE(labels.size(), 2);
        shown << labels[0]->text() + QStringLiteral(" | ") + labels[1]->text();
    }
    i18n::setCurrentLang(QStringLiteral("en"));
    shown.sort();
    EXPECT_EQ(shown.join(u'\n').toStdString(), (QStringList{QStringLiteral("Asha Stores | पार्टी 9876543210"), QStringLiteral("Item 14 | आइटम"),
                                  QString::fromUtf8("इनवॉइस ") + sale.number + QString::fromUtf8(" | नकद बिक्री · ₹500.00"),
                                  QString::fromUtf8("खरीद ऑर्डर ") + order.number + QStringLiteral(" | Bharat Supplies · ₹700.00")})
                                                     .join(u'\n')
                                                     .toStdString());
}

// Pictures of the bin's card of a credit note whose bill changed, after Restore was refused, with the
// refusal's toast: at three widths, light and dark, in Hindi. Drawn only for a person to look at
// (KESTRUNE_SCREENSHOTS set).
TEST(DataSectionsScreenshots, AReturnWhoseBillChangedInTheBinInHindi)
{
    if (qEnvironmentVariableIsEmpty("KESTRUNE_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only";
    for (const int mode : {1, 2}) {
        for (const int width : {500, 900, 1200}) {
            SCOPED_TRACE(width);
            AppFixture app(AppFixture::Options{.themeMode = mode, .lang = QStringLiteral("hi")});
            const QString biz = app.addBusiness(QStringLiteral("Lotus Traders"));
            (void)billChangedUnderItsBinnedReturn(*app.repo, biz, DocType::sale);
            const ui::MessageSink collect = ui::setMessageSink({});
            app.open(width, QStringLiteral("/settings/bin"), 900);
            AppFixture::settle();
            auto* restore = app.find<QAbstractButton>(QStringLiteral("bin_restore_0"));
            ASSERT_NE(restore, nullptr);
            restore->setFocus();
            press(app, Qt::Key_Return);
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("bin-bill-changed-%1-%2-hi")
                                                                  .arg(width)
                                                                  .arg(mode == 1 ? "light" : "dark")));
            ui::setMessageSink(collect);
        }
    }
    i18n::setCurrentLang(QStringLiteral("en"));
}

// A long bin draws a page of entries; "Show more" draws the next by the keyboard, which goes to the
// first of them, on its "Delete forever" (it asks first).
TEST_F(DataSectionsTest, ALongBinDrawsAPageAtATimeAndShowMoreGoesOnByKeyboard)
{
    const int entries = int(settings::RecycleBinSection::pageSize) + 5;
    app.db->tx([&] {
        for (int i = 0; i < entries; ++i)
            app.repo->deleteItem(app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Item %1").arg(i)}));
    });
    open(QStringLiteral("bin"), 900);
    const int page = int(settings::RecycleBinSection::pageSize);
    EXPECT_NE(app.find(QStringLiteral("bin_row_%1").arg(page - 1)), nullptr);
    EXPECT_EQ(app.find(QStringLiteral("bin_row_%1").arg(page)), nullptr);
    auto* more = app.find<QAbstractButton>(QStringLiteral("bin_more_button"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("Show more (5)"));
    more->setFocus();
    press(app, Qt::Key_Return);
    EXPECT_NE(app.find(QStringLiteral("bin_row_%1").arg(entries - 1)), nullptr);
    EXPECT_EQ(app.find(QStringLiteral("bin_more_button")), nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("bin_delete_%1").arg(page));
    EXPECT_EQ(deletedRows(), entries);
}

// The bin finds out which bills cannot come back without taking the write lock: while another window
// holds it for a save, the bin opens and redraws with the bill in the way named, and that save never
// waits on the bin (it commits at once, with no wait allowed).
TEST_F(DataSectionsTest, TheBinForeseesARefusalWhileAnotherWindowHoldsTheWriteLock)
{
    const TakenNumber bills = binnedBillWhoseNumberWasTaken(*app.repo, bizId);
    std::unique_ptr<Db> other = Db::open(app.db->fileName());
    other->exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    other->exec(QStringLiteral("UPDATE parties SET name = 'Ramesh Kirana Stores' WHERE business_id = ?"), {bizId});
    const auto named = [&] {
        auto* reason = app.find<QLabel>(QStringLiteral("bin_blocked_0"));
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->text(), QStringLiteral("Invoice INV-22 already uses this number. Renumber it, then restore this one."));
        EXPECT_NE(app.find(QStringLiteral("bin_open_0")), nullptr);
    };
    open(QStringLiteral("bin"), 900);
    named();
    // A redraw (as after a save in another window) tries again on a fresh copy, still without the lock.
    app.state->rev().bump();
    AppFixture::settle();
    named();
    other->exec(QStringLiteral("COMMIT"));
    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    other->exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(app.repo->docInBin(bills.binned));
}

// A bill the bin drew is restored and paid in another window. Restore pressed here says it is already
// back and writes nothing (no edit line on the live bill); "Delete forever" says it was restored and
// leaves it. The bin reads again: the row goes.
TEST_F(DataSectionsTest, AnEntryRestoredInAnotherWindowIsNotRestoredAgainNorDeleted)
{
    struct Case {
        const char* language;
        const char* control;
        const char* message;
    };
    const Case cases[] = {
        {"en", "restore", "Could not restore: This entry is already back: it was restored after the bin was shown. "
                          "Nothing was changed."},
        {"hi", "restore", "रीस्टोर नहीं हुआ: यह एंट्री पहले ही वापस आ चुकी है: बिन दिखने के बाद इसे रीस्टोर किया गया था। "
                          "कुछ नहीं बदला गया।"},
        {"en", "delete", "Could not delete: This entry was restored after the bin was shown, so it was not deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.control);
        i18n::setCurrentLang(QString::fromLatin1(c.language));
        const QString party = app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Asha Stores")});
        Doc bill(bizId, DocType::sale);
        bill.partyId = party;
        bill.partyName = QStringLiteral("Asha Stores");
        bill.lines = {DocLine{.name = QStringLiteral("Rice"), .qty = 1, .rate = 300}};
        app.repo->saveDoc(bill);
        app.repo->deleteDoc(bill.id);
        open(QStringLiteral("bin"), 900);
        ASSERT_NE(app.find(QStringLiteral("bin_row_0")), nullptr);
        {
            std::unique_ptr<Db> otherDb = Db::open(app.db->fileName());
            Repo other(*otherDb);
            other.restoreFromBin(QStringLiteral("documents"), bill.id);
            Payment payment{.businessId = bizId, .direction = QStringLiteral("in"), .partyId = party, .amount = 300};
            other.recordPayment(payment, Allocations{{bill.id, 300.0}});
        }
        const auto audit = [&] { return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(); };
        const int lines = audit();
        const QString updated =
            app.db->scalar(QStringLiteral("SELECT updated_at FROM documents WHERE id = ?"), {bill.id}).toString();
        auto* pressed = app.find(QStringLiteral("bin_%1_0").arg(QString::fromLatin1(c.control)));
        ASSERT_NE(pressed, nullptr);
        pressed->setFocus();
        press(app, Qt::Key_Return);
        if (top()) {
            top()->findChild<QWidget*>(QStringLiteral("dialog_ok"))->setFocus();
            press(app, Qt::Key_Return);
        }
        QStringList shown = app.messages; // the last case's toast may still be fading out beside it
        for (const QLabel* label : app.window->findChildren<QLabel*>(QStringLiteral("toast_text")))
            shown << label->text();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.message))) << shown.join(u'|').toStdString();
        EXPECT_EQ(audit(), lines);
        EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT updated_at FROM documents WHERE id = ?"), {bill.id}).toString(),
                  updated);
        EXPECT_FALSE(app.repo->docInBin(bill.id));
        EXPECT_EQ(app.repo->doc(bill.id)->paid, 300);
        EXPECT_EQ(app.find(QStringLiteral("bin_row_0")), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), app.find(QStringLiteral("bin_empty_state")));
        app.db->exec(QStringLiteral("DELETE FROM payment_allocations"));
        app.db->exec(QStringLiteral("DELETE FROM payments"));
        app.db->exec(QStringLiteral("DELETE FROM documents"));
        app.db->exec(QStringLiteral("DELETE FROM parties"));
    }
    i18n::setCurrentLang(QStringLiteral("en"));
}

// A bill the bin drew is restored in another window. When the bin next works out its reasons (here
// at "Show more") the row says it is back, in the language shown, and offers no restore; it does not
// read as a refused restore.
TEST_F(DataSectionsTest, AnEntryRestoredInAnotherWindowShowsAsBack)
{
    app.db->tx([&] {
        for (int i = 0; i < int(settings::RecycleBinSection::pageSize); ++i)
            app.repo->deleteItem(app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Item %1").arg(i)}));
    });
    Doc bill(bizId, DocType::sale);
    bill.partyName = QStringLiteral("Asha Stores");
    bill.lines = {DocLine{.name = QStringLiteral("Rice"), .qty = 1, .rate = 300}};
    app.repo->saveDoc(bill);
    app.repo->deleteDoc(bill.id);
    for (const char* language : {"en", "hi"}) {
        SCOPED_TRACE(language);
        i18n::setCurrentLang(QString::fromLatin1(language));
        if (!app.repo->docInBin(bill.id))
            app.repo->deleteDoc(bill.id);
        open(QStringLiteral("bin"), 900);
        ASSERT_NE(app.find(QStringLiteral("bin_row_0")), nullptr);
        EXPECT_EQ(app.find(QStringLiteral("bin_left_0")), nullptr);
        ASSERT_TRUE(app.find(QStringLiteral("bin_restore_0"))->isEnabled());
        {
            std::unique_ptr<Db> otherDb = Db::open(app.db->fileName());
            Repo other(*otherDb);
            other.restoreFromBin(QStringLiteral("documents"), bill.id);
        }
        click(QStringLiteral("bin_more_button"));
        auto* left = app.find<QLabel>(QStringLiteral("bin_left_0"));
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->text(), i18n::tr(QStringLiteral("Already back: it was restored in another window.")));
        if (QLatin1StringView(language) == u"hi") {
            EXPECT_NE(left->text().left(7), QStringLiteral("Already"));
        }
        EXPECT_TRUE(left->isVisible());
        EXPECT_FALSE(app.find(QStringLiteral("bin_restore_0"))->isEnabled());
        EXPECT_EQ(app.find(QStringLiteral("bin_blocked_0")), nullptr);
        EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'|').toStdString();
    }
    i18n::setCurrentLang(QStringLiteral("en"));
}

// Leaving the bin while it works out its reasons does not wait for them: the look ahead stops between
// entries and at its next statement. Each of the page's bills sells a phone whose serial numbers fill
// many lines, so that the whole look ahead takes a while; leaving takes a small part of it.
TEST_F(DataSectionsTest, LeavingTheBinWhileItsReasonsAreWorkedOutDoesNotWait)
{
    const QString phone = app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Phone"), .salePrice = 10000,
                                                  .trackSerial = true});
    Doc bought(bizId, DocType::purchase);
    bought.partyName = QStringLiteral("Supplier");
    for (int i = 0; i < int(settings::RecycleBinSection::pageSize); ++i) {
        DocLine l{.itemId = phone, .name = QStringLiteral("Phone"), .qty = 1, .rate = 8000};
        l.serials = QStringLiteral("IMEI%1").arg(i);
        bought.lines.append(l);
    }
    app.repo->saveDoc(bought);
    app.db->tx([&] {
        for (int i = 0; i < int(settings::RecycleBinSection::pageSize); ++i) {
            Doc sale(bizId, DocType::sale);
            sale.partyName = QStringLiteral("Asha Stores");
            DocLine l{.itemId = phone, .name = QStringLiteral("Phone"), .qty = 1, .rate = 10000};
            l.serials = QStringLiteral("IMEI%1").arg(i);
            sale.lines = {l};
            app.repo->saveDoc(sale);
            app.repo->deleteDoc(sale.id);
        }
    });
    // Years of the same model bought and sold: many lines naming other serial numbers.
    app.db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
                                "INSERT INTO document_lines (id, created_at, updated_at, document_id, item_id, name, qty, rate, "
                                "serials, sort) SELECT 'old' || i, '2024-04-01T10:00:00.000', '2024-04-01T10:00:00.000', "
                                "?, ?, 'Phone', 1, 8000, 'OLD' || i, 100 + i FROM n"),
                 {bought.id, phone});
    app.open(900, QStringLiteral("/settings/about"), 900);
    AppFixture::settle();
    const AppContext ctx{*app.state, app.services, *app.files, *app.router};
    const auto pass = [](QWidget*, const QString&, std::function<void(bool)> done) { done(true); };

    // The whole look ahead, to its answer.
    QElapsedTimer clock;
    clock.start();
    auto* whole = new settings::RecycleBinSection(ctx, bizId, pass, app.page());
    whole->show();
    AppFixture::settle();
    const qint64 answered = clock.elapsed();
    delete whole;

    // Left as soon as its look ahead has begun.
    const int started = BackgroundReader::jobsStarted();
    auto* left = new settings::RecycleBinSection(ctx, bizId, pass, app.page());
    left->show();
    QElapsedTimer wait;
    wait.start();
    while (BackgroundReader::jobsStarted() == started && wait.elapsed() < 5000)
        QThread::yieldCurrentThread();
    ASSERT_GT(BackgroundReader::jobsStarted(), started);
    clock.restart();
    delete left;
    const qint64 leaving = clock.elapsed();
    EXPECT_LT(leaving * 4, answered) << "leaving took " << leaving << " ms of the look ahead's " << answered << " ms";
}

// A payment whose cheque bounced stays in the bin: its row says why, in the language shown, and
// offers no restore.
TEST_F(DataSectionsTest, ABouncedChequesPaymentSaysWhyItCannotBeRestored)
{
    for (const char* language : {"en", "hi"}) {
        SCOPED_TRACE(language);
        i18n::setCurrentLang(QString::fromLatin1(language));
        app.db->exec(QStringLiteral("DELETE FROM payments"));
        app.db->exec(QStringLiteral("DELETE FROM cheques"));
        const QString payment = binnedChequePayment(*app.db, bizId, QStringLiteral("bounced"));
        open(QStringLiteral("bin"));
        const QString why = i18n::tr(
            QStringLiteral("This payment's cheque bounced. Record a new payment if it is presented again."));
        auto* label = app.find<QLabel>(QStringLiteral("bin_blocked_0"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), why);
        if (QLatin1StringView(language) == u"hi") {
            EXPECT_NE(why.left(4), QStringLiteral("This"));
        }
        auto* restore = app.find<QAbstractButton>(QStringLiteral("bin_restore_0"));
        ASSERT_NE(restore, nullptr);
        EXPECT_FALSE(restore->isEnabled());
        EXPECT_EQ(restore->toolTip(), why);
        EXPECT_FALSE(app.db->scalar(QStringLiteral("SELECT deleted_at FROM payments WHERE id = ?"), {payment}).isNull());
    }
    i18n::setCurrentLang(QStringLiteral("en"));
}

TEST_F(DataSectionsTest, AuditChipsAndSearch)
{
    app.db->tx([&] {
        for (int i = 0; i < 1100; ++i) // the oldest 100 are beyond what is read
            app.repo->audit(bizId, i < 100 ? QStringLiteral("cheque") : QStringLiteral("item"), QString(),
                            QStringLiteral("create"), QStringLiteral("Item %1 added").arg(i));
    });
    app.repo->audit(bizId, QStringLiteral("document"), QString(), QStringLiteral("cancel"), QStringLiteral("Invoice INV-9 cancelled"));
    open(QStringLiteral("audit"));
    auto* section = app.find<settings::AuditSection>(QStringLiteral("audit_section"));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->shownCount(), 300);
    EXPECT_NE(app.find(QStringLiteral("audit_chip_item")), nullptr);
    EXPECT_NE(app.find(QStringLiteral("audit_chip_document")), nullptr);
    EXPECT_EQ(app.find(QStringLiteral("audit_chip_cheque")), nullptr);

    click(QStringLiteral("audit_chip_document"));
    EXPECT_EQ(section->shownCount(), 1);
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("audit_chip_document"))->property("selected").toBool());
    click(QStringLiteral("audit_chip_all"));
    auto* search = app.find<SearchBox>(QStringLiteral("audit_search"));
    QTest::keyClicks(search->lineEdit(), QStringLiteral(" item 1050 "));
    AppFixture::settle();
    EXPECT_EQ(section->shownCount(), 1);
    search->lineEdit()->setText(QStringLiteral("Item 5 added")); // an older row is never reached
    AppFixture::settle();
    EXPECT_EQ(section->shownCount(), 0);
    EXPECT_NE(app.find(QStringLiteral("audit_empty")), nullptr);
}

TEST_F(DataSectionsTest, AboutOpensItsLinksAndShowsAFailedOne)
{
    open(QStringLiteral("about"));
    EXPECT_TRUE(app.find<QLabel>(QStringLiteral("about_version"))->text().endsWith(QStringLiteral("1.0.0")));
    auto& urls = static_cast<platform::fakes::FakeUrlOpener&>(*app.services.urls);
    click(QStringLiteral("about_email"));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0].toString(QUrl::FullyEncoded), QStringLiteral("mailto:support@ombrevale.example?subject=Kestrune%201.0.0"));
    urls.answer = false;
    click(QStringLiteral("about_website"));
    EXPECT_EQ(toast(), QStringLiteral("https://www.ombrevale.example"));
    click(QStringLiteral("about_licences"));
    ASSERT_NE(top(), nullptr);
    EXPECT_NE(top()->findChild<QLabel*>(QStringLiteral("about_licence_list")), nullptr);
}

TEST_F(DataSectionsTest, ShortcutKeyCapsStayUntranslated)
{
    app.state->prefs().update(app.state->prefs().value().copyWith({.lang = QStringLiteral("hi")}));
    open(QStringLiteral("shortcuts"));
    QStringList texts;
    for (QLabel* l : app.find(QStringLiteral("shortcuts_section"))->findChildren<QLabel*>())
        texts.append(l->text());
    EXPECT_EQ(texts.count(QStringLiteral("⌘")), 3);
    EXPECT_TRUE(texts.contains(QStringLiteral("Esc")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Choose customer"))); // action texts are translated
}

TEST_F(DataSectionsTest, RestoringABackupFallsBackToTheFirstLiveBusiness)
{
    open(QStringLiteral("backup"));
    click(QStringLiteral("backup_now")); // the save dialog is cancelled; the backup stays in the list
    auto* section = app.find<settings::BackupSection>(QStringLiteral("backup_section"));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->listed().size(), 1);
    EXPECT_FALSE(section->busy());

    const QString later = app.addBusiness(QStringLiteral("Later Shop")); // now current, not in the backup
    ASSERT_EQ(app.state->businessId().value(), later);
    open(QStringLiteral("backup"));
    click(QStringLiteral("backup_restore_0"));
    answer(true); // no owner PIN: the confirmation is enough
    EXPECT_EQ(toast(), QStringLiteral("Backup restored. Your data is back."));
    EXPECT_EQ(app.repo->businesses().size(), 1);
    EXPECT_EQ(app.state->businessId().value(), bizId);
}

// A restore runs on a worker under a dialog whose bar moves while the window's event loop turns and
// the section waits, disabled; then every view reads the backup's data.
TEST_F(DataSectionsTest, ARestoreRunsOnAWorkerWhileTheWindowPaints)
{
    // Enough rows that the checks and the copy take a while.
    app.db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                                "INSERT INTO audit_log (id, created_at, updated_at, business_id, entity, summary) "
                                "SELECT 'audit-' || i, '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000', ?, "
                                "'party', 'row ' || i FROM n"),
                 {bizId});
    open(QStringLiteral("backup"));
    click(QStringLiteral("backup_now"));
    app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("After The Backup")});
    const auto revBefore = app.state->rev().value();
    open(QStringLiteral("backup"));
    auto* section = app.find<settings::BackupSection>(QStringLiteral("backup_section"));
    ASSERT_NE(section, nullptr);
    click(QStringLiteral("backup_restore_0"));
    ASSERT_NE(top(), nullptr);
    top()->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"))->click();
    ASSERT_GT(ui::writesRunning(), 0) << "the click returned before the restore ended";
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->objectName(), QStringLiteral("work_dialog"));
    EXPECT_TRUE(section->busy());
    EXPECT_FALSE(app.find<QAbstractButton>(QStringLiteral("backup_choose"))->isEnabled());

    EXPECT_TRUE(keptPainting(watchWork(app.window.get())));
    AppFixture::settle();
    EXPECT_EQ(toast(), QStringLiteral("Backup restored. Your data is back."));
    EXPECT_EQ(app.repo->parties(bizId).size(), 0);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'party' AND summary LIKE 'row %'")).toInt(),
              40000);
    EXPECT_GT(app.state->rev().value(), revBefore);
    EXPECT_FALSE(section->busy());
    EXPECT_EQ(top(), nullptr);
}

// Enter on a button of the backup section disables it while its file is made and saved. The keyboard
// waits for it instead of moving on (to the daily-backup switch, after "Back up now"): a second Enter,
// at once or once the work has ended, never turns daily backups over, and the keyboard is back on the
// button, or on "Back up now" when the one pressed was in the empty list, which the backup replaced.
TEST_F(DataSectionsTest, EnterAgainAfterABackupButtonLeavesTheDailySwitchAlone)
{
    struct Case {
        const char* name;
        bool daily;
        const char* button;
        bool kept;         // a backup is listed before
        const char* after; // the button with the keyboard once the work has ended
    };
    const std::vector<Case> cases{
        {"Back up now & save file, daily on", true, "backup_now", false, "backup_now"},
        {"Back up now & save file, daily off", false, "backup_now", false, "backup_now"},
        {"Back up now in the empty list, daily on", true, "empty_action", false, "backup_now"},
        {"Back up now in the empty list, daily off", false, "empty_action", false, "backup_now"},
        {"Export to Excel, daily on", true, "backup_export", false, "backup_export"},
        {"Save a copy of a kept backup, daily off", false, "backup_save_0", true, "backup_save_0"},
    };
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    const QString folder = backup::backupDir(app.services.folders->appSupport());
    const auto daily = [this] { return app.state->prefs().value().autoBackup; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.kept)
            (void)backup::backupNow(*app.db, folder);
        app.state->prefs().update(app.state->prefs().value().copyWith({.autoBackup = c.daily}));
        open(QStringLiteral("about"));
        open(QStringLiteral("backup"));
        auto* section = app.find<settings::BackupSection>(QStringLiteral("backup_section"));
        ASSERT_NE(section, nullptr);
        ASSERT_EQ(section->listed().size(), c.kept ? 1 : 0);
        auto* toggle = app.find<SettingSwitch>(QStringLiteral("backup_auto"));
        ASSERT_EQ(toggle->value(), c.daily);
        auto* button = section->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        const int saves = panels.saveCalls;

        panels.holdSaves = true;
        press(app, Qt::Key_Return); // the file is made; its save dialog stays open a while
        ASSERT_TRUE(section->busy());
        ASSERT_TRUE(panels.heldSave);
        EXPECT_NE(QApplication::focusWidget(), toggle);
        press(app, Qt::Key_Return); // at once, while it works
        EXPECT_EQ(toggle->value(), c.daily);
        EXPECT_EQ(daily(), c.daily);
        EXPECT_EQ(panels.saveCalls, saves + 1);

        panels.holdSaves = false;
        std::exchange(panels.heldSave, {})(QString()); // cancelled
        AppFixture::settle();
        ASSERT_FALSE(section->busy());
        auto* after = app.find<QAbstractButton>(QString::fromLatin1(c.after));
        EXPECT_EQ(QApplication::focusWidget(), after);
        press(app, Qt::Key_Return); // once it has ended: the button again
        EXPECT_EQ(toggle->value(), c.daily);
        EXPECT_EQ(daily(), c.daily);
        EXPECT_EQ(panels.saveCalls, saves + 2);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
}

// The app's own database is refused by its name alone: reading it would release the locks its
// connections hold on it.
TEST_F(DataSectionsTest, AChosenFileThatIsNotABackupIsRefused)
{
    const QString text = app.dir.file(QStringLiteral("list.ksx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("milk, bread\n");
    f.close();
    struct Case {
        QString path;
        QString refusal;
    };
    const std::vector<Case> cases{
        {text, QStringLiteral("This is not a Kestrune backup file.")},
        {app.db->fileName(), QStringLiteral("This is the database the app is using. Choose a backup file instead.")},
    };
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    open(QStringLiteral("backup"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        panels.nextOpenPath = c.path;
        click(QStringLiteral("backup_choose"));
        EXPECT_EQ(toast(), c.refusal);
        EXPECT_EQ(top(), nullptr);
        EXPECT_EQ(app.repo->businesses().size(), 1);
    }
}

TEST_F(DataSectionsTest, ARestoreAsksForTheOwnerPinAndAWrongOneChangesNothing)
{
    open(QStringLiteral("backup"));
    click(QStringLiteral("backup_now"));
    app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Kept")});
    setOwnerPin(QStringLiteral("2468"));
    open(QStringLiteral("backup"));
    click(QStringLiteral("backup_restore_0"));
    answer(true);
    typePin(QStringLiteral("1357"));
    EXPECT_EQ(toast(), QStringLiteral("Wrong PIN"));
    EXPECT_EQ(app.repo->parties(bizId).size(), 1);
    EXPECT_EQ(app.find<settings::BackupSection>(QStringLiteral("backup_section"))->listed().size(), 1); // no safety copy
}

// A backup file holds the whole database, purchase prices included: with an owner PIN set, neither a
// new backup nor a copy of a kept one is saved elsewhere without it.
TEST_F(DataSectionsTest, SavingABackupFileOrACopyAsksForTheOwnerPin)
{
    open(QStringLiteral("backup"));
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    click(QStringLiteral("backup_now")); // no owner PIN: no question
    EXPECT_EQ(panels.saveCalls, 1);
    setOwnerPin(QStringLiteral("2468"));
    open(QStringLiteral("backup"));
    auto* section = app.find<settings::BackupSection>(QStringLiteral("backup_section"));
    ASSERT_EQ(section->listed().size(), 1);
    const QString out = app.dir.file(QStringLiteral("copy.ksx"));
    panels.nextSavePath = out;
    for (const char* button : {"backup_now", "backup_save_0"}) {
        SCOPED_TRACE(button);
        const int calls = panels.saveCalls;
        const qsizetype kept = section->listed().size();
        click(QString::fromLatin1(button));
        ASSERT_NE(top(), nullptr);
        EXPECT_NE(top()->findChild<QLabel*>(), nullptr);
        typePin(QStringLiteral("1357"));
        EXPECT_EQ(toast(), QStringLiteral("Wrong PIN"));
        EXPECT_EQ(panels.saveCalls, calls);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_EQ(section->listed().size(), kept); // no backup made either
        EXPECT_FALSE(section->busy());

        click(QString::fromLatin1(button));
        typePin(QStringLiteral("2468"));
        EXPECT_EQ(panels.saveCalls, calls + 1);
        EXPECT_TRUE(backup::sqlite3Probe(out));
        QFile::remove(out);
    }
}

} // namespace
