/*
 * Drives the expense form screen through the router and its widgets, found by object name, then
 * checks the stored result in the database. The stored result includes the expense row and its
 * number, account_txns entries, audit_log lines, category rows and GST fields. The helpers type
 * into fields, click buttons, pick combo values, confirm the newest dialog and read the toast.
 * Most of them settle the fixture afterwards, so navigation, toasts and dialogs are in place
 * before the next check. Each test opens a page first and only then looks for widgets, since the
 * form's widgets exist only once its route is shown.
 */
#include "features/appfixture.h"

#include "core/calc.h"
#include "features/money/expense_form_screen.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/kv.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using money::ExpenseFormScreen;

// A shop in state 27 (registered for GST unless told otherwise), made current.
QString addShop(AppFixture& app, const QString& gstType = QStringLiteral("regular"))
{
    // The default gstType "regular" gives the form its GST card, and the tests pass "none" for a
    // shop outside GST. Selecting the business makes it current for every screen opened
    // afterwards.
    const QString id = app.repo->createBusiness(Business{.name = QStringLiteral("Shop"), .gstType = gstType,
                                                         .stateCode = QStringLiteral("27")});
    app.state->businessId().select(id);
    AppFixture::settle();
    return id;
}

// An ASSERT inside a void helper ends only the helper, so the calling test continues after
// reporting a missing field. Here only events are processed, not a full settle.
void type(AppFixture& app, const QString& field, const QString& text)
{
    auto* f = app.find<AppField>(field);
    ASSERT_NE(f, nullptr) << field.toStdString();
    f->setText(text);
    QCoreApplication::processEvents();
}

void click(AppFixture& app, const QString& name)
{
    // Settling after the click lets whatever the button starts happen before the caller checks it,
    // such as saving, showing a toast, navigating or opening a dialog.
    auto* b = app.find<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
    AppFixture::settle();
}

void choose(AppFixture& app, const QString& field, const QString& value)
{
    auto* f = app.find<ChoiceField>(field);
    ASSERT_NE(f, nullptr) << field.toStdString();
    // findData returns -1 when no item carries the value, and the ASSERT stops the helper there.
    // QComboBox::setCurrentIndex does not emit activated, so the signal is emitted by hand. The
    // form then reacts as it would to a user's pick.
    const int at = f->combo()->findData(value);
    ASSERT_GE(at, 0) << value.toStdString();
    f->combo()->setCurrentIndex(at);
    Q_EMIT f->combo()->activated(at);
    AppFixture::settle();
}

// Answers the newest dialog with its confirming button.
void answerOk(AppFixture& app)
{
    // Overlays are listed in opening order, so back() is the dialog opened last.
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    ASSERT_FALSE(open.isEmpty());
    open.back()->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"))->click();
    AppFixture::settle();
}

QString toast(AppFixture& app)
{
    // The result is empty when no toast label exists.
    auto* label = app.window->findChild<QLabel*>(QStringLiteral("toast_text"));
    return label ? label->text() : QString();
}

// Meant for COUNT queries; the single scalar result is read as a 64-bit integer.
qint64 count(AppFixture& app, const QString& sql, const QVariantList& args = {})
{
    return app.db->scalar(sql, args).toLongLong();
}

TEST(ExpenseFormScreen, CashExpenseKeepsOneAccountEntryThroughEditsAndLeavesWithItsDeletion)
{
    AppFixture app;
    const QString biz = addShop(app);
    // Opening /money first gives the router a page to go back to. After the save, the location
    // returns there.
    app.open(900, QStringLiteral("/money"));
    app.router->push(QStringLiteral("/money/expense/new"));
    AppFixture::settle();
    ASSERT_NE(dynamic_cast<ExpenseFormScreen*>(app.page()), nullptr);
    choose(app, QStringLiteral("expense_form_category"), QStringLiteral("Rent"));
    type(app, QStringLiteral("expense_form_amount"), QStringLiteral("500"));
    // The save button shows the typed amount formatted by calc::inr.
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("expense_form_save"))->text(),
              QStringLiteral("Save  ·  ") + calc::inr(500));
    click(app, QStringLiteral("expense_form_save"));
    EXPECT_EQ(toast(app), QStringLiteral("Expense saved"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/money"));

    const auto row = app.db->one(QStringLiteral("SELECT id, number, mode FROM expenses WHERE business_id = ?"), {biz});
    ASSERT_TRUE(row);
    const QString id = row->value(u"id").toString();
    EXPECT_TRUE(row->value(u"number").toString().startsWith(QStringLiteral("EXP-")));
    // A cash expense of 500 must leave exactly one account entry against its id. The entry is
    // -500, of kind 'expense', with the category as its note.
    const QString txns = QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ? AND amount = -500 "
                                        "AND kind = 'expense' AND note = 'Rent'");
    EXPECT_EQ(count(app, txns, {id}), 1);

    // Edited: still exactly one entry, and the title names the number.
    app.router->push(QStringLiteral("/money/expense/") + id);
    AppFixture::settle();
    type(app, QStringLiteral("expense_form_note"), QStringLiteral("December"));
    click(app, QStringLiteral("expense_form_save"));
    EXPECT_EQ(toast(app), QStringLiteral("Saved"));
    // The count is taken against ref_id alone, so any extra entry of another kind or amount would
    // also fail this check.
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {id}), 1);
    EXPECT_EQ(count(app, txns, {id}), 1);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT note FROM expenses WHERE id = ?"), {id}).toString(),
              QStringLiteral("December"));

    // Deleted after the question: no entry, one audit line, and the record is gone from the form too.
    app.router->push(QStringLiteral("/money/expense/") + id);
    AppFixture::settle();
    click(app, QStringLiteral("expense_form_delete"));
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    ASSERT_FALSE(open.isEmpty());
    // The delete question names the record as "category · formatted amount".
    EXPECT_EQ(open.back()->findChild<QLabel*>(QStringLiteral("dialog_message"))->text(),
              QStringLiteral("Rent · ") + calc::inr(500));
    answerOk(app);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {id}), 0);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity_id = ? AND action = 'delete'"), {id}), 1);
    // Reopening the deleted id shows the not-found widget instead of a form with a save button.
    app.router->push(QStringLiteral("/money/expense/") + id);
    AppFixture::settle();
    EXPECT_NE(app.find<QWidget>(QStringLiteral("expense_form_not_found")), nullptr);
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("expense_form_save")), nullptr);
}

TEST(ExpenseFormScreen, AnUnpaidExpenseStaysUnpaidWhenEdited)
{
    AppFixture app;
    const QString biz = addShop(app);
    // An expense in mode "credit" is saved through the repository with no account entry. Editing
    // it in the form must keep that mode and still add no entry.
    Expense unpaid{.businessId = biz, .category = QStringLiteral("Rent"), .amount = 800, .mode = QStringLiteral("credit")};
    const QString id = app.repo->saveExpense(unpaid);
    app.open(900, QStringLiteral("/money"));
    app.router->push(QStringLiteral("/money/expense/") + id);
    AppFixture::settle();
    type(app, QStringLiteral("expense_form_note"), QStringLiteral("due next week"));
    click(app, QStringLiteral("expense_form_save"));
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT mode FROM expenses WHERE id = ?"), {id}).toString(),
              QStringLiteral("credit"));
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {id}), 0);
}

TEST(ExpenseFormScreen, VendorGstinSetsIgstUntilFlippedAndChecksComeInOrder)
{
    AppFixture app;
    const QString biz = addShop(app);
    app.open(900, QStringLiteral("/money/expense/new"));
    // The IGST checkbox exists before any rate is chosen; choosing 18% makes it visible.
    auto* igst = app.find<QCheckBox>(QStringLiteral("expense_form_igst"));
    ASSERT_NE(igst, nullptr);
    choose(app, QStringLiteral("expense_form_rate"), QStringLiteral("18"));
    EXPECT_TRUE(igst->isVisible());
    // The shop's state code is "27". A vendor GSTIN starting with other digits checks IGST, and
    // one starting with "27" clears it. This happens only until the user clicks the box, after
    // which typing no longer changes it.
    type(app, QStringLiteral("expense_form_gstin"), QStringLiteral("29"));
    EXPECT_TRUE(igst->isChecked());
    type(app, QStringLiteral("expense_form_gstin"), QStringLiteral("27"));
    EXPECT_FALSE(igst->isChecked());
    igst->click();
    AppFixture::settle();
    type(app, QStringLiteral("expense_form_gstin"), QStringLiteral("27AAPFU0939F1ZW"));   // wrong check letter
    EXPECT_TRUE(igst->isChecked());

    // 1180 includes 18% GST, so the tax is 1180 × 18 / 118 = 180. All of it shows as IGST, and the
    // CGST line is hidden.
    type(app, QStringLiteral("expense_form_amount"), QStringLiteral("1180"));
    EXPECT_EQ(app.find<KV>(QStringLiteral("expense_form_igst_amount"))->valueLabel()->text(), calc::inr(180));
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("expense_form_cgst"))->isVisible());

    // The checks come in order: category, then amount, then GSTIN. Each failure only shows a toast
    // and stores nothing.
    type(app, QStringLiteral("expense_form_amount"), QString());
    click(app, QStringLiteral("expense_form_save"));
    EXPECT_EQ(toast(app), QStringLiteral("Choose a category"));
    choose(app, QStringLiteral("expense_form_category"), QStringLiteral("Rent"));
    click(app, QStringLiteral("expense_form_save"));
    EXPECT_EQ(toast(app), QStringLiteral("Enter an amount"));
    type(app, QStringLiteral("expense_form_amount"), QStringLiteral("1180"));
    click(app, QStringLiteral("expense_form_save"));
    EXPECT_EQ(toast(app), QStringLiteral("GSTIN looks wrong. Check it or leave it empty."));
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM expenses WHERE business_id = ?"), {biz}), 0);

    // A lower-case GSTIN is accepted and stored in capitals. The IGST choice the user made earlier
    // survives into the saved row.
    type(app, QStringLiteral("expense_form_gstin"), QStringLiteral("27aapfu0939f1zv"));
    click(app, QStringLiteral("expense_form_save"));
    const auto row = app.db->one(QStringLiteral("SELECT tax_rate, tax_amount, gstin, is_igst FROM expenses WHERE business_id = ?"), {biz});
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->value(u"tax_amount").toDouble(), 180);
    EXPECT_EQ(row->value(u"gstin").toString(), QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(row->value(u"is_igst").toInt(), 1);   // the user's own choice holds
}

TEST(ExpenseFormScreen, IncomeAndBusinessesOutsideGstShowNoGstCard)
{
    AppFixture app;
    addShop(app);
    // The income=1 query opens the form in income mode. That mode has no GST card and a plain
    // amount label.
    app.open(900, QStringLiteral("/money/expense/new?income=1"));
    auto* form = dynamic_cast<ExpenseFormScreen*>(app.page());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->form().income);
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("expense_form_gst"))->isVisible());
    EXPECT_EQ(app.find<AppField>(QStringLiteral("expense_form_amount"))->labelText(), QStringLiteral("Amount"));

    // Switching to an expense brings the card back.
    auto* kind = app.find<QWidget>(QStringLiteral("expense_form_kind"));
    ASSERT_NE(kind, nullptr);
    // The kind widget's "chosen" member is invoked by name through the meta-object system, so the
    // switch to an expense is made without clicking.
    QMetaObject::invokeMethod(kind, "chosen", Q_ARG(QString, QStringLiteral("expense")));
    AppFixture::settle();
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("expense_form_gst"))->isVisible());
    EXPECT_EQ(app.find<AppField>(QStringLiteral("expense_form_amount"))->labelText(), QStringLiteral("Amount (incl. GST)"));

    // A separate fixture shop with gstType "none" gets no GST card even for an expense.
    AppFixture plain;
    addShop(plain, QStringLiteral("none"));
    plain.open(500, QStringLiteral("/money/expense/new"));
    EXPECT_FALSE(plain.find<QWidget>(QStringLiteral("expense_form_gst"))->isVisible());
}

// The second addShop makes another business current. The first shop's record, opened by its id, is
// then treated as not found.
TEST(ExpenseFormScreen, AnotherBusinesssRecordIsNotFound)
{
    AppFixture app;
    const QString first = addShop(app);
    Expense theirs{.businessId = first, .category = QStringLiteral("Rent"), .amount = 100};
    const QString id = app.repo->saveExpense(theirs);
    addShop(app);
    app.open(900, QStringLiteral("/money/expense/") + id);
    EXPECT_NE(app.find<QWidget>(QStringLiteral("expense_form_not_found")), nullptr);
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("expense_form_save")), nullptr);
}

TEST(ExpenseFormScreen, CopyToNextMonthAddsANumberedCopyAtTheMonthsEnd)
{
    AppFixture app;
    const QString biz = addShop(app);
    // The source is dated 31 January. Its copy for the next month lands on 28 February 2025, the
    // last day of that month.
    Expense rent{.businessId = biz, .date = QDate(2025, 1, 31).startOfDay(), .category = QStringLiteral("Rent"),
                 .amount = 10000};
    const QString id = app.repo->saveExpense(rent);
    app.open(900, QStringLiteral("/money/expense/") + id);
    // The copy takes the form's unsaved amount of 12000 and the next number, EXP-2. The stored
    // source keeps 10000.
    type(app, QStringLiteral("expense_form_amount"), QStringLiteral("12000"));
    click(app, QStringLiteral("expense_form_copy"));
    answerOk(app);
    EXPECT_EQ(toast(app), QStringLiteral("Copied to ") + calc::dateStr(QDate(2025, 2, 28)));
    const auto copy = app.db->one(QStringLiteral("SELECT date, number, amount FROM expenses WHERE id <> ?"), {id});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->value(u"date").toString().left(10), QStringLiteral("2025-02-28"));
    EXPECT_EQ(copy->value(u"number").toString(), QStringLiteral("EXP-2"));
    EXPECT_DOUBLE_EQ(copy->value(u"amount").toDouble(), 12000);
    // The stored record is left as it was, and the form stays open on it.
    EXPECT_DOUBLE_EQ(app.db->scalar(QStringLiteral("SELECT amount FROM expenses WHERE id = ?"), {id}).toDouble(), 10000);
    EXPECT_NE(dynamic_cast<ExpenseFormScreen*>(app.page()), nullptr);
}

TEST(ExpenseFormScreen, ANewCategoryMatchingOneInAnotherCaseAddsNoRow)
{
    AppFixture app;
    const QString biz = addShop(app);
    app.open(500, QStringLiteral("/money/expense/new"));
    // The count before adding covers whatever categories the new business already has.
    const qint64 before = count(app, QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE business_id = ?"), {biz});
    // An ASSERT inside the lambda ends only the lambda, not the test.
    const auto add = [&](const QString& name) {
        click(app, QStringLiteral("expense_form_add_category"));
        auto* field = ui::openOverlays(app.window.get()).back()->findChild<AppField*>(QStringLiteral("prompt_field"));
        ASSERT_NE(field, nullptr);
        field->setText(name);
        answerOk(app);
    };
    // "rent" matches an existing category apart from case, so no row is added. It is still shown
    // and selected in the combo as typed, as its last item.
    add(QStringLiteral("rent"));
    auto* combo = app.find<ChoiceField>(QStringLiteral("expense_form_category"))->combo();
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE business_id = ?"), {biz}), before);
    EXPECT_EQ(combo->currentText(), QStringLiteral("rent"));
    EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("rent"));
    // The surrounding spaces are trimmed. Afterwards exactly one row is named 'Petrol', and it
    // becomes the current choice.
    add(QStringLiteral(" Petrol "));
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE business_id = ? AND name = 'Petrol'"), {biz}), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Petrol"));
}

TEST(ExpenseFormScreen, SavingARecordDeletedMeanwhileWritesNothingAndSaysWhy)
{
    AppFixture app;
    const QString biz = addShop(app);
    Expense rent{.businessId = biz, .category = QStringLiteral("Rent"), .amount = 700};
    const QString id = app.repo->saveExpense(rent);
    app.open(900, QStringLiteral("/money"));
    app.router->push(QStringLiteral("/money/expense/") + id);
    AppFixture::settle();
    // The record is deleted behind the open form. The save then reports through app.messages,
    // leaves the amount at 700, writes no account entry and keeps the form open.
    app.repo->deleteExpense(id);
    AppFixture::settle();
    type(app, QStringLiteral("expense_form_amount"), QStringLiteral("900"));
    click(app, QStringLiteral("expense_form_save"));
    ASSERT_FALSE(app.messages.isEmpty());
    EXPECT_EQ(app.messages.back(), QStringLiteral("Could not save: Expense not found"));
    EXPECT_DOUBLE_EQ(app.db->scalar(QStringLiteral("SELECT amount FROM expenses WHERE id = ?"), {id}).toDouble(), 700);
    EXPECT_EQ(count(app, QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {id}), 0);
    EXPECT_NE(dynamic_cast<ExpenseFormScreen*>(app.page()), nullptr);   // the form stays open
}

} // namespace
