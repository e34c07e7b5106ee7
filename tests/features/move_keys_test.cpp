// Keys that move about a page change no value: on every form of a sample shop, with the keyboard on a
// choice, a slider, a stepper or a date, Page Down, Page Up, Home and End leave what it shows, and Ctrl+S
// then stores what was there before. When the page moves the control out of view, the keyboard follows
// into view, and a key typed next changes nothing the owner cannot see.
#include "features/appfixture.h"

#include "data/demo.h"
#include "features/settings/settingscatalog.h"
#include "state/appprefs.h"
#include "ui/controls/datefield.h"
#include "ui/dialogs.h"
#include "ui/focus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <utility>

namespace {

// Whether a key could change what `w` holds: a drop-down list, a slider, a stepper or a date.
bool holdsValue(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const DateField*>(w);
}

QString valueOf(const QWidget* w)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return QString::number(combo->currentIndex()) + u' ' + combo->currentText();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(w))
        return QString::number(slider->value());
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->text();
    if (const auto* date = qobject_cast<const DateField*>(w))
        return date->shownText();
    return {};
}

// The control's name on its form: a field's own input goes by the field's name.
QString nameOf(const QWidget* w)
{
    QString name = w->objectName();
    if ((name.isEmpty() || name == u"field_input") && w->parentWidget())
        name = w->parentWidget()->objectName();
    return name;
}

// The shown controls of the page the keyboard can reach whose value a key could change.
QList<QWidget*> valueControls(QWidget* page)
{
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (holdsValue(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            out << w;
    return out;
}

QStringList namesOf(const QList<QWidget*>& controls)
{
    QStringList names;
    for (const QWidget* w : controls)
        names << nameOf(w);
    names.sort();
    return names;
}

QHash<QScrollBar*, int> barsOf(QWidget* page)
{
    QHash<QScrollBar*, int> out;
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && !qobject_cast<QAbstractItemView*>(area))
            out.insert(area->verticalScrollBar(), area->verticalScrollBar()->value());
    return out;
}

struct Form {
    const char* name;
    QString location;
    // Every control of the form whose value a key could change, by name.
    QStringList controls;
    // What the form stores, read after a save, every column but those named.
    QStringList stored;
    QVariantList args;
    QStringList skipped;
    // Types what the form needs to be saved (a new record's name); `pass` tells the two saves apart.
    std::function<void(QWidget* page, int pass)> fill = {};
    // Ctrl+S leaves the form (a section of settings saves every choice the moment it is made).
    bool leaves = true;
    // A control that opens a panel of more such controls on Enter (a bill's line; names of the control
    // at each width, by a space), and those controls.
    QString panel = {};
    QStringList panelControls = {};
};

// Whether the whole of each label that names `w` shows.
bool labelInView(const QWidget* w)
{
    for (const QLabel* label : w->window()->findChildren<QLabel*>())
        if (label->buddy() == w && label->isVisible() && !wholeInView(label))
            return false;
    return true;
}

// With the keyboard on each control of `surface` whose value a key could change, End, Home, Page Down,
// Page Up and Page Down again change no value it shows, leave the keyboard on a control in view (where
// it was, unless the page moved that or its label out of view), and Page Down moves the page where it can move. End
// and Home come first, while the keyboard is surely on the control.
void pressMoveKeysOnEach(AppFixture& app, QWidget* surface, const QStringList& expected)
{
    const QList<QWidget*> found = valueControls(surface);
    EXPECT_EQ(namesOf(found), expected);
    // A value that changes may draw part of the form again: what is gone shows as gone.
    const QList<QPointer<QWidget>> controls(found.begin(), found.end());
    const auto valuesNow = [&] {
        QStringList out;
        for (const QPointer<QWidget>& w : controls)
            out << (w ? valueOf(w) : QStringLiteral("(gone)"));
        return out;
    };
    for (const QPointer<QWidget>& control : controls) {
        if (!control)
            continue;
        SCOPED_TRACE(nameOf(control).toStdString());
        control->setFocus(Qt::TabFocusReason);
        AppFixture::settle();
        ASSERT_EQ(QApplication::focusWidget(), control) << focusPath();
        const QStringList values = valuesNow();
        // Page Down moves the innermost area around the control that scrolls, as from any control there;
        // with none, one of the page's.
        QPointer<QScrollBar> around;
        for (QWidget* p = control->parentWidget(); p && !around; p = p == surface ? nullptr : p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && ui::scrollsVertically(area))
                around = area->verticalScrollBar();
        const QHash<QScrollBar*, int> bars = barsOf(surface);
        const bool canMove = around ? around->value() < around->maximum()
                                    : std::any_of(bars.keyBegin(), bars.keyEnd(), [](const QScrollBar* b) { return b->value() < b->maximum(); });
        const bool hadArea = !around.isNull();
        bool down = true;
        for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageDown}) {
            const QPointer<QWidget> had = QApplication::focusWidget();
            press(app, key);
            EXPECT_EQ(valuesNow(), values) << "after " << QTest::toString(key);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(surface->isAncestorOf(now)) << focusPath();
            EXPECT_TRUE(wholeInView(now)) << "after " << QTest::toString(key) << ": " << focusPath();
            // A scroll area holds the keyboard only while no control is in view, and hands it on.
            const bool areaHeld = qobject_cast<QScrollArea*>(had.data()) && !(had->focusPolicy() & Qt::TabFocus);
            if (had && now != had && !areaHeld) {
                EXPECT_FALSE(wholeInView(had) && labelInView(had)) << "the keyboard left " << nameOf(had).toStdString() << " in view";
            }
            if (!control || (hadArea && !around))
                break;
            if (key == Qt::Key_PageDown && std::exchange(down, false) && canMove) {
                const QHash<QScrollBar*, int> after = barsOf(surface);
                EXPECT_TRUE(around ? around->value() > bars.value(around)
                                   : std::any_of(bars.keyBegin(), bars.keyEnd(), [&](QScrollBar* b) { return after.value(b) > bars.value(b); }))
                    << "Page Down moved nothing";
            }
        }
    }
}

QString storedBy(Db& db, const Form& form)
{
    QStringList out;
    for (const QString& sql : form.stored)
        for (const Row& row : db.query(sql, form.args)) {
            QStringList cols;
            for (const QString& key : row.keys())
                if (!form.skipped.contains(key) && key != u"updated_at")
                    cols << key + u'=' + row.value(key).toString();
            out << cols.join(u'|');
        }
    return out.join(u'\n');
}

void typeInto(QWidget* page, const QString& field, const QString& text)
{
    auto* edit = page->findChild<QWidget*>(field)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->setText(text);
}

// The sample shop, with two godowns (the item's opening stock and a bill's lines name theirs), and its
// forms: every one whose value controls a key could change.
QList<Form> sampleForms(AppFixture& app)
{
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    Db& db = *app.db;
    const QString biz = app.state->bizId();
    JsonMap godowns;
    godowns.insert(QStringLiteral("enable_godowns"), true);
    app.repo->updateSettings(biz, godowns);
    app.repo->saveGodown(Godown{.businessId = biz, .name = QStringLiteral("Back store")});
    AppFixture::settle();
    const auto first = [&](const char* sql) { return db.scalar(QString::fromLatin1(sql), {biz}).toString(); };
    const QString item = first("SELECT id FROM items WHERE business_id = ? AND deleted_at IS NULL LIMIT 1");
    const QString party = first("SELECT id FROM parties WHERE business_id = ? AND deleted_at IS NULL LIMIT 1");
    const QString doc = first("SELECT id FROM documents WHERE business_id = ? AND type = 'sale' AND deleted_at IS NULL LIMIT 1");
    const QString payment = first("SELECT id FROM payments WHERE business_id = ? AND deleted_at IS NULL LIMIT 1");
    const QString expense = first("SELECT id FROM expenses WHERE business_id = ? AND deleted_at IS NULL LIMIT 1");
    const QStringList business{QStringLiteral("SELECT * FROM businesses WHERE id = ?")};
    const QString newest = QStringLiteral(" WHERE business_id = ? ORDER BY rowid DESC LIMIT 1");
    const QStringList fresh{QStringLiteral("id"), QStringLiteral("created_at"), QStringLiteral("name"), QStringLiteral("code")};
    const auto named = [](const char* field) {
        return [field = QString::fromLatin1(field)](QWidget* page, int pass) {
            typeInto(page, field, QStringLiteral("Page key ") + QString::number(pass));
        };
    };

    const QString newItem = QStringLiteral("(SELECT id FROM items WHERE business_id = ?1 ORDER BY rowid DESC LIMIT 1)");
    const QStringList none{};
    return {
        {"new item", QStringLiteral("/items/new"),
         {"item_form_godown", "item_form_opening_date", "item_form_purchase_incl", "item_form_rate", "item_form_sale_incl",
          "item_form_unit"},
         {"SELECT * FROM items" + newest, "SELECT godown_id, qty, date FROM stock_moves WHERE item_id = " + newItem},
         {biz}, fresh,
         [](QWidget* page, int pass) {
             typeInto(page, QStringLiteral("item_form_name"), QStringLiteral("Page key ") + QString::number(pass));
             typeInto(page, QStringLiteral("item_form_opening"), QStringLiteral("5"));
         }},
        {"item", "/items/" + item + "/edit", {"item_form_purchase_incl", "item_form_rate", "item_form_sale_incl", "item_form_unit"},
         {QStringLiteral("SELECT * FROM items WHERE id = ?")}, {item}, none},
        {"new party", QStringLiteral("/parties/new"), {"party_form_opening_date", "party_form_state", "party_form_tier"},
         {"SELECT * FROM parties" + newest}, {biz}, fresh, named("party_form_name")},
        {"party", "/parties/" + party + "/edit", {"party_form_opening_date", "party_form_state", "party_form_tier"},
         {QStringLiteral("SELECT * FROM parties WHERE id = ?")}, {party}, none},
        {"payment", "/money/payment/" + payment + "/edit", {"pay_account", "pay_date"},
         {QStringLiteral("SELECT * FROM payments WHERE id = ?")}, {payment}, none},
        {"expense", "/money/expense/" + expense,
         {"expense_form_account", "expense_form_category", "expense_form_date", "expense_form_rate"},
         {QStringLiteral("SELECT * FROM expenses WHERE id = ?")}, {expense}, none},
        {"bill", "/doc/" + doc + "/edit",
         {"header_date", "header_due", "header_godown", "party_pos", "pay_mode", "recurring_repeat"},
         {QStringLiteral("SELECT * FROM documents WHERE id = ?"),
          QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? ORDER BY sort")},
         {doc}, {QStringLiteral("id"), QStringLiteral("created_at")}, {}, true,
         QStringLiteral("line_item_cell phone_line_card"), {"le_godown", "le_gst", "le_unit"}},
        {"appearance", QStringLiteral("/settings/appearance"), {"appearance_text_size"}, business, {biz}, none, {}, false},
        {"business", QStringLiteral("/settings/business"), {"profile_category", "profile_state"}, business, {biz}, none, {},
         false},
    };
}

// The form opened over another page at `width`, in a window 500 high, as the owner opens it, so that
// saving goes back to that page.
QWidget* openForm(AppFixture& app, const Form& form, int width)
{
    app.open(width, QStringLiteral("/"), 500);
    app.router->push(form.location);
    AppFixture::settle();
    QApplication::setActiveWindow(app.window.get());
    return app.page();
}

// The panel of more controls the form opens from the keyboard (a bill's line) from the first of the
// `openers` (names by a space) it has; null when none opens.
ui::Overlay* openPanel(AppFixture& app, QWidget* page, const QString& openers)
{
    QWidget* opener = nullptr;
    for (const QString& name : openers.split(u' '))
        opener = opener ? opener : page->findChild<QWidget*>(name);
    if (!opener)
        return nullptr;
    opener->setFocus(Qt::TabFocusReason);
    press(app, Qt::Key_Return);
    return topOverlay(app);
}

// Enter on the panel's main button (Done) closes it.
void closeWithItsMainButton(AppFixture& app, ui::Overlay* panel)
{
    QAbstractButton* done = panel->mainButton();
    ASSERT_NE(done, nullptr);
    done->setFocus(Qt::TabFocusReason);
    press(app, Qt::Key_Return);
    ASSERT_EQ(topOverlay(app), nullptr);
}

// Ctrl+S on the page, from where the keyboard is when that is on the page, else its first control.
void saveWithCtrlS(AppFixture& app, QWidget* page)
{
    if (!QApplication::focusWidget() || !page->isAncestorOf(QApplication::focusWidget()))
        ui::focusFirstField(page);
    press(app, Qt::Key_S, Qt::ControlModifier);
}

// On every form of the sample shop (and the panel of a bill's line), in a window 500 high at a desktop's
// and at a phone's width, each saved twice: once as it opens, once after End, Home, Page Down, Page Up
// and Page Down again with the keyboard on each of its choices, sliders, steppers and dates in turn. The
// keys change no value the form shows, Page Down moves the page where it can move, and Ctrl+S stores the
// same either way; a new item at "GST %" 18 is stored at 18.
TEST(MoveKeys, NoKeyThatMovesAboutAPageChangesAValue)
{
    AppFixture app;
    const QList<Form> forms = sampleForms(app);
    Db& db = *app.db;
    for (int width : {1200, 500}) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::to_string(width) + " " + form.name);
            const AppPrefs prefs = app.state->prefs().value();
            QString saved[2];
            for (int pass : {0, 1}) {
                QWidget* page = openForm(app, form, width);
                ASSERT_NE(page, nullptr);
                if (form.fill)
                    form.fill(page, pass);
                if (pass == 1) {
                    pressMoveKeysOnEach(app, page, form.controls);
                    if (!form.panel.isEmpty()) {
                        ui::Overlay* panel = openPanel(app, page, form.panel);
                        ASSERT_NE(panel, nullptr);
                        pressMoveKeysOnEach(app, panel, form.panelControls);
                        closeWithItsMainButton(app, panel);
                    }
                }
                saveWithCtrlS(app, page);
                if (form.leaves) {
                    EXPECT_NE(app.router->location(), form.location) << "not saved: " << app.messages.join(u' ').toStdString();
                }
                saved[pass] = storedBy(db, form);
            }
            EXPECT_EQ(saved[1], saved[0]);
            EXPECT_EQ(app.state->prefs().value().textScale, prefs.textScale);
            EXPECT_EQ(app.state->prefs().value().lang, prefs.lang);
            EXPECT_EQ(app.state->prefs().value().themeMode, prefs.themeMode);
        }
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT tax_rate FROM items WHERE name = 'Page key 1'")).toDouble(), 18);
}

// What a control holds that a typed key could change: a value, a text, a switch's state.
QString heldBy(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return text->toPlainText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isCheckable() ? QString::number(button->isChecked()) : QString();
    return valueOf(w);
}

// With the keyboard on the control named `name` of `surface`, `key` (Page Down or Page Up) leaves the
// keyboard on a control of `surface` whole in view, and a digit typed then changes no control that was
// out of view.
void typeAfterMoveKey(AppFixture& app, QWidget* surface, const QString& name, Qt::Key key)
{
    const QList<QWidget*> controls = valueControls(surface);
    const auto it = std::find_if(controls.begin(), controls.end(), [&](const QWidget* w) { return nameOf(w) == name; });
    ASSERT_NE(it, controls.end()) << "no " << name.toStdString();
    (*it)->setFocus(Qt::TabFocusReason);
    AppFixture::settle();
    ASSERT_EQ(QApplication::focusWidget(), *it) << focusPath();
    press(app, key);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(surface->isAncestorOf(now)) << focusPath();
    EXPECT_TRUE(wholeInView(now)) << focusPath();
    QList<std::pair<QPointer<QWidget>, QString>> away;
    for (QWidget* w : surface->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !wholeInView(w))
            away.emplace_back(w, heldBy(w));
    press(app, Qt::Key_5);
    for (const auto& [w, held] : away)
        if (w) {
            EXPECT_EQ(heldBy(w), held) << nameOf(w).toStdString() << ", out of view, took the digit";
        }
}

// On every form of the sample shop and the panel of a bill's line, in a window 500 high at a desktop's
// and at a phone's width: from each choice, slider, stepper and date, after Page Down and after Page Up
// the keyboard is on a control whole in view (it follows the page when the page moves its control away),
// and a digit typed then changes no control out of view. Each case starts on a freshly opened form.
TEST(MoveKeys, AfterPageDownOrUpTheKeyboardIsInViewAndADigitChangesNothingOutOfIt)
{
    AppFixture app;
    const QList<Form> forms = sampleForms(app);
    for (int width : {1200, 500}) {
        for (const Form& form : forms) {
            for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
                for (const QString& name : form.controls) {
                    SCOPED_TRACE(std::to_string(width) + " " + form.name + " " + QTest::toString(key) + " " + name.toStdString());
                    QWidget* page = openForm(app, form, width);
                    ASSERT_NE(page, nullptr);
                    typeAfterMoveKey(app, page, name, key);
                }
                for (const QString& name : form.panelControls) {
                    SCOPED_TRACE(std::to_string(width) + " " + form.name + " panel " + QTest::toString(key) + " " + name.toStdString());
                    QWidget* page = openForm(app, form, width);
                    ASSERT_NE(page, nullptr);
                    ui::Overlay* panel = openPanel(app, page, form.panel);
                    ASSERT_NE(panel, nullptr);
                    typeAfterMoveKey(app, panel, name, key);
                }
            }
        }
    }
}

// A new item: the name typed, Tab on to "GST %" (18 %), Page Down to see the rest of the form. The page
// moves "GST %" out of view and the keyboard follows into view; the 5 typed next lands there, never on
// "GST %", and Ctrl+S stores the item at 18 %.
TEST(MoveKeys, ANewItemKeepsItsGstRateWhenADigitFollowsPageDown)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    for (int width : {1200, 500}) {
        SCOPED_TRACE(width);
        const QString name = QStringLiteral("Rate kept ") + QString::number(width);
        app.open(width, QStringLiteral("/"), 500);
        app.router->push(QStringLiteral("/items/new"));
        AppFixture::settle();
        QWidget* page = app.page();
        ASSERT_NE(page, nullptr);
        auto* nameInput = page->findChild<QWidget*>(QStringLiteral("item_form_name"))->findChild<QLineEdit*>();
        ASSERT_NE(nameInput, nullptr);
        nameInput->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(nameInput, name);
        auto* rate = page->findChild<QWidget*>(QStringLiteral("item_form_rate"));
        ASSERT_NE(rate, nullptr);
        for (int i = 0; i < 20 && QApplication::focusWidget() && nameOf(QApplication::focusWidget()) != u"item_form_rate"; ++i)
            press(app, Qt::Key_Tab);
        QWidget* gst = QApplication::focusWidget();
        ASSERT_NE(gst, nullptr);
        ASSERT_EQ(nameOf(gst), QStringLiteral("item_form_rate")) << focusPath();
        const QString eighteen = valueOf(gst);
        ASSERT_TRUE(eighteen.contains(u"18")) << eighteen.toStdString();
        press(app, Qt::Key_PageDown);
        EXPECT_FALSE(wholeInView(gst)) << "Page Down left GST % in view";
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, gst);
        EXPECT_TRUE(wholeInView(now)) << focusPath();
        EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("item_form_page_down_%1").arg(width)));
        press(app, Qt::Key_5);
        EXPECT_EQ(valueOf(gst), eighteen);
        press(app, Qt::Key_S, Qt::ControlModifier);
        EXPECT_NE(app.router->location(), QStringLiteral("/items/new")) << "not saved: " << app.messages.join(u' ').toStdString();
        EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT tax_rate FROM items WHERE name = ?"), {name}).toDouble(), 18);
    }
}

// A change of text size, theme or language made from the keyboard in Settings → Appearance, beside the
// settings list of a wide window and on the section's own page of a narrow one: every page is built
// again (text size, language) or drawn anew (theme), and the keyboard stays on the control it was on (or
// the one built in its place), whole in view, so the next arrow key steps the slider again.
TEST(MoveKeys, TheKeyboardStaysWhereItWasThroughAChangeOfTextSizeThemeOrLanguage)
{
    struct Case {
        const char* name;
        QString control;
        Qt::Key key;
        std::function<bool(const AppPrefs&)> changed;
    };
    const Case cases[] = {
        {"text size", QStringLiteral("appearance_text_size"), Qt::Key_Right,
         [](const AppPrefs& p) { return qFuzzyCompare(p.textScale, 1.05); }},
        {"theme", QStringLiteral("segment_2"), Qt::Key_Space,
         [](const AppPrefs& p) { return p.themeMode == ThemeMode::dark; }},
        {"language", QStringLiteral("segment_hi"), Qt::Key_Space, [](const AppPrefs& p) { return p.lang == u"hi"; }},
    };
    for (int width : {1200, 500}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(width) + " " + c.name);
            AppFixture app;
            app.state->businessId().select(demo::createDemoBusiness(*app.repo));
            AppFixture::settle();
            if (width > 900) {
                app.open(width, QStringLiteral("/settings?s=appearance"), 600);
            } else {
                app.open(width, QStringLiteral("/settings"), 600);
                app.router->push(QStringLiteral("/settings/appearance"));
                AppFixture::settle();
            }
            QApplication::setActiveWindow(app.window.get());
            auto* control = app.page()->findChild<QWidget*>(c.control);
            ASSERT_NE(control, nullptr);
            control->setFocus(Qt::TabFocusReason);
            AppFixture::settle();
            ASSERT_EQ(QApplication::focusWidget(), control) << focusPath();
            press(app, c.key);
            EXPECT_TRUE(c.changed(app.state->prefs().value()));
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->objectName(), c.control) << focusPath();
            EXPECT_TRUE(app.page()->isAncestorOf(now)) << focusPath();
            EXPECT_TRUE(now->isVisible());
            EXPECT_TRUE(wholeInView(now)) << focusPath();
            EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("keyboard_kept_%1_%2")
                                                                  .arg(width)
                                                                  .arg(QString::fromLatin1(c.name).replace(u' ', u'_'))));
            if (c.key == Qt::Key_Right) {
                press(app, Qt::Key_Right);
                EXPECT_DOUBLE_EQ(app.state->prefs().value().textScale, 1.1);
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName(), c.control) << focusPath();
            }
        }
    }
}

// A surface the keyboard pages through, with what it needs to be saved and what the save must keep.
struct PagedForm {
    const char* name;
    QString location;
    int height = 500;
    // Types what the form needs to be saved; `tag` tells the runs apart.
    std::function<void(QWidget* page, const QString& tag)> fill = {};
    // A control that opens a panel on Enter, where the keys are pressed instead (a bill's line; names
    // of the control at each width, by a space).
    QString panel = {};
    // What the save keeps, read before and after (Ctrl+S); empty for a form not saved here.
    std::function<QString(AppFixture& app, const QString& tag)> kept = {};
};

// Where the keyboard lands after `key` on `surface`: a control of `surface` whole inside the window with
// its label, where a digit typed picks nothing (a text field or box, a button or a switch; never a
// choice, a slider, a stepper or a date on these forms), a text field or box with its cursor at the end
// of its text and nothing selected. A 7 typed then goes on the end of that text and changes no other
// control; it is taken back with Backspace.
void landsWhereADigitPicksNothing(AppFixture& app, QWidget* surface, Qt::Key key)
{
    press(app, key);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    ASSERT_TRUE(surface->isAncestorOf(now)) << focusPath();
    EXPECT_TRUE(wholeInView(now)) << focusPath();
    EXPECT_TRUE(labelInView(now)) << "the label of " << focusPath() << " is out of view";
    EXPECT_FALSE(holdsValue(now)) << focusPath() << " picks a value from a digit";
    auto* line = qobject_cast<QLineEdit*>(now);
    auto* box = qobject_cast<QPlainTextEdit*>(now);
    if (line) {
        EXPECT_FALSE(line->hasSelectedText()) << focusPath() << ": " << line->selectedText().toStdString();
        EXPECT_EQ(line->cursorPosition(), line->text().size()) << focusPath();
    }
    if (box) {
        EXPECT_FALSE(box->textCursor().hasSelection()) << focusPath();
        EXPECT_TRUE(box->textCursor().atEnd()) << focusPath();
    }
    QList<std::pair<QPointer<QWidget>, QString>> others;
    for (QWidget* w : surface->findChildren<QWidget*>())
        if (w != now && (w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            others.emplace_back(w, heldBy(w));
    const QString held = heldBy(now);
    press(app, Qt::Key_7);
    ASSERT_EQ(QApplication::focusWidget(), now) << focusPath();
    for (const auto& [w, was] : others)
        if (w) {
            EXPECT_EQ(heldBy(w), was) << nameOf(w).toStdString() << " took the digit typed on " << focusPath();
        }
    if ((line || box) && heldBy(now) != held) {
        EXPECT_EQ(heldBy(now), held + u'7');
        press(app, Qt::Key_Backspace);
        EXPECT_EQ(heldBy(now), held);
    } else {
        EXPECT_EQ(heldBy(now), held) << focusPath();
    }
}

// The forms of the sample shop and their sections of settings.
QList<PagedForm> pagedForms(AppFixture& app)
{
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    Db& db = *app.db;
    const QString biz = app.state->bizId();
    const QString doc = db.scalar(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND type = 'sale' AND deleted_at IS NULL LIMIT 1"),
                                  {biz})
                            .toString();
    const auto named = [](const char* field) {
        return [field = QString::fromLatin1(field)](QWidget* page, const QString& tag) { typeInto(page, field, tag); };
    };
    const auto itemRate = [](AppFixture& a, const QString& tag) {
        return a.db->scalar(QStringLiteral("SELECT tax_rate FROM items WHERE name = ?"), {tag}).toString();
    };
    const auto billFigures = [doc](AppFixture& a, const QString&) {
        return a.db->scalar(QStringLiteral("SELECT group_concat(qty || ' x ' || rate, ', ') || ' = ' || d.total FROM document_lines l "
                                           "JOIN documents d ON d.id = l.document_id WHERE d.id = ?"),
                            {doc})
            .toString();
    };
    QList<PagedForm> forms{
        {"new item", QStringLiteral("/items/new"), 500, named("item_form_name"), {}, itemRate},
        {"new item, a taller window", QStringLiteral("/items/new"), 900, named("item_form_name"), {}, itemRate},
        {"new party", QStringLiteral("/parties/new"), 500, named("party_form_name")},
        {"payment", QStringLiteral("/money/payment/new?dir=in")},
        {"expense", QStringLiteral("/money/expense/new")},
        {"bill", "/doc/" + doc + "/edit", 500, {}, {}, billFigures},
        {"bill line", "/doc/" + doc + "/edit", 500, {}, QStringLiteral("line_item_cell phone_line_card"), billFigures},
    };
    for (const settings::SettingsSection& section : settings::settingsSections())
        forms.append({"settings", "/settings/" + section.key});
    return forms;
}

// On the item, party, payment and expense forms, a bill and the panel of its line, and every section of
// settings, at a desktop's and at a phone's width in a window 500 high (and the item 900 high too):
// from the first text field, after each Page Down and Page Up the keyboard is on a control in view with
// its label, where a typed digit picks nothing, and Ctrl+S then stores what was there before: the new
// item at 18 %, the bill's lines and total as they were.
TEST(MoveKeys, AfterAPageKeyTheKeyboardLandsWhereADigitPicksNothing)
{
    AppFixture app;
    const QList<PagedForm> forms = pagedForms(app);
    for (int width : {1200, 500}) {
        for (const PagedForm& form : forms) {
            const QString tag = QStringLiteral("Paged %1 %2").arg(width).arg(form.height);
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(form.height) + " " + form.name + " "
                         + form.location.toStdString());
            app.open(width, QStringLiteral("/"), form.height);
            app.router->push(form.location);
            AppFixture::settle();
            QApplication::setActiveWindow(app.window.get());
            QWidget* page = app.page();
            ASSERT_NE(page, nullptr);
            const QString before = form.kept ? form.kept(app, tag) : QString();
            if (form.fill)
                form.fill(page, tag);
            QWidget* surface = page;
            if (!form.panel.isEmpty()) {
                surface = openPanel(app, page, form.panel);
                ASSERT_NE(surface, nullptr);
            }
            // The owner's place: the first text field, the cursor at the end of what it holds; on a page
            // without one, its first control where a digit picks nothing.
            if (!ui::focusFirstTextField(surface)) {
                QList<QWidget*> stops;
                ui::tabStops(surface, stops);
                const auto plain = std::find_if(stops.begin(), stops.end(), [](const QWidget* w) {
                    return w->isVisible() && w->isEnabled() && !w->focusProxy() && !holdsValue(w);
                });
                ASSERT_NE(plain, stops.end()) << "no control";
                (*plain)->setFocus(Qt::TabFocusReason);
            }
            AppFixture::settle();
            if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                line->end(false);
            int pressed = 0;
            for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
                SCOPED_TRACE(QTest::toString(key));
                landsWhereADigitPicksNothing(app, surface, key);
                if (pressed++ < 5) {
                    const QString picture = QStringLiteral("page_landing_%1_%2_%3_%4")
                                                .arg(width)
                                                .arg(QString::fromLatin1(form.name), form.location.section(u'/', -1), QString::number(pressed))
                                                .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), picture));
                }
            }
            if (!form.kept)
                continue;
            if (surface != page)
                closeWithItsMainButton(app, static_cast<ui::Overlay*>(surface));
            saveWithCtrlS(app, page);
            EXPECT_NE(app.router->location(), form.location) << "not saved: " << app.messages.join(u' ').toStdString();
            if (before.isEmpty()) {
                EXPECT_EQ(form.kept(app, tag), QStringLiteral("18"));
            } else {
                EXPECT_EQ(form.kept(app, tag), before);
            }
        }
    }
}

} // namespace
