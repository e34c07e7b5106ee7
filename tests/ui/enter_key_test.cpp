// Enter on a focused button presses it, as Space does, and Enter in a field of a small form presses the
// form's main button: once, whatever else listens to that key.
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/settingswitch.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window as the application's: active, with a page to open dialogs on; Enter presses buttons as at
// start-up.
struct Window {
    QWidget window;
    QWidget* page = new QWidget;

    Window()
    {
        ui::enterPressesButtons();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        new QVBoxLayout(page);
        window.resize(700, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    template <class T>
    T* add(T* w)
    {
        page->layout()->addWidget(w);
        w->show();
        return w;
    }
};

void focus(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
}

// A key pressed where the keyboard is, as the user would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key, modifiers);
    QApplication::processEvents();
}

// Enter held down: the first press, then the keyboard's repeats.
void holdEnter(int repeats)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    for (int i = 0; i <= repeats; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), i > 0);
        QApplication::sendEvent(at, &down);
    }
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(at, &up);
    QApplication::processEvents();
}

TEST(EnterOnAFocusedButton, PressesItOnceAsSpaceDoes)
{
    Window w;
    struct Case {
        const char* name;
        std::function<QAbstractButton*()> make;
    };
    const Case cases[] = {
        {"a plain push button", [] { return new QPushButton(QStringLiteral("Save")); }},
        {"a filled button", [] { return ui::filledButton(QStringLiteral("Done")); }},
        {"a text button", [] { return ui::textButton(QStringLiteral("Copy")); }},
        {"an icon button", [] { return ui::iconButton(Icon::calendar, QStringLiteral("Expiry")); }},
        // Buttons that answered Enter before: still pressed once, not twice.
        {"an auto-default button",
         [] {
             auto* b = ui::filledButton(QStringLiteral("OK"));
             b->setAutoDefault(true);
             return b;
         }},
        {"a default button",
         [] {
             auto* b = ui::outlinedButton(QStringLiteral("Cancel"));
             b->setDefault(true);
             return b;
         }},
        {"a switch row", [] { return new SettingSwitch(QStringLiteral("Wholesale price"), QString(), false, [](bool) {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractButton* button = w.add(c.make());
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, button, [&presses] { ++presses; });
        focus(button);
        press(Qt::Key_Return);
        EXPECT_EQ(presses, 1);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses, 2);
        press(Qt::Key_Space);
        EXPECT_EQ(presses, 3);
        // Held down, it presses once, as Space does.
        holdEnter(4);
        EXPECT_EQ(presses, 4);
        delete button;
    }
}

TEST(EnterOnAFocusedButton, ACheckBoxKeepsSpaceForItselfAndIsNotToggledByEnter)
{
    Window w;
    auto* box = w.add(new QCheckBox(QStringLiteral("Update items that already exist")));
    focus(box);
    press(Qt::Key_Return);
    EXPECT_FALSE(box->isChecked());
    press(Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
}

// A question opens on the answer Enter gives: the confirming one, or "Cancel" when the answer would throw
// work away. Enter gives whichever answer the keyboard was moved to, once.
TEST(EnterOnAFocusedButton, AQuestionAnswersWithTheFocusedAnswerAndADangerOneOpensOnCancel)
{
    Window w;
    struct Case {
        const char* name;
        bool danger;
        int tabs;          // Tab presses before Enter
        const char* focus; // the answer that has the keyboard then
        bool answer;
    };
    const Case cases[] = {
        {"a question, as it opens", false, 0, "dialog_ok", true},
        {"a question, Tab to Cancel", false, 1, "dialog_cancel", false},
        {"a danger question, as it opens", true, 0, "dialog_cancel", false},
        {"a danger question, Tab to the danger answer", true, 1, "dialog_ok", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<bool> answers;
        const QPointer<ui::Overlay> question = ui::confirm(w.page, QStringLiteral("Delete this bill?"), QStringLiteral("Delete"),
                                                           [&answers](bool yes) { answers << yes; }, {.danger = c.danger});
        QApplication::processEvents();
        for (int i = 0; i < c.tabs; ++i)
            press(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus));
        press(Qt::Key_Return);
        EXPECT_EQ(answers, QList<bool>{c.answer});
        EXPECT_TRUE(!question || question->isFinished());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A small form in an overlay: fields of every kind, a second button, and the main button that counts.
struct Form {
    explicit Form(QWidget* page)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        name = new AppField(QStringLiteral("Name"));
        qty = new AppField(QStringLiteral("Quantity"), {.number = true});
        raw = new QLineEdit;
        serial = new AppField(QStringLiteral("Type or scan serial and press Enter"));
        QObject::connect(serial, &AppField::submitted, serial, [this](const QString& s) { serials << s; });
        notes = new AppField(QStringLiteral("Notes"), {.lines = 3});
        update = new QCheckBox(QStringLiteral("Update"));
        unit = new QComboBox;
        unit->addItems({QStringLiteral("PCS"), QStringLiteral("KGS")});
        copy = ui::textButton(QStringLiteral("Copy"));
        main = ui::filledButton(QStringLiteral("Done"));
        for (QWidget* f : std::initializer_list<QWidget*>{name, qty, raw, serial, notes, update, unit, copy, main})
            column->addWidget(f);
        QObject::connect(copy, &QPushButton::clicked, copy, [this] { ++copies; });
        QObject::connect(main, &QPushButton::clicked, main, [this] { ++presses; });
        overlay = new ui::Overlay(page, content);
        overlay->setMainButton(main);
        overlay->open();
        QApplication::processEvents();
    }
    ~Form() { delete overlay; }

    ui::Overlay* overlay;
    AppField* name;
    AppField* qty;
    QLineEdit* raw;
    AppField* serial;
    AppField* notes;
    QCheckBox* update;
    QComboBox* unit;
    QPushButton* copy;
    QPushButton* main;
    int presses = 0;
    int copies = 0;
    QStringList serials;
};

TEST(EnterInAnOverlaysForm, PressesItsMainButtonOnceUnlessTheFieldDoesSomethingOfItsOwn)
{
    Window w;
    Form f(w.page);
    struct Case {
        const char* name;
        QWidget* at;
        int presses; // of the main button
    };
    const Case cases[] = {
        {"a field", f.name->input(), 1},
        {"a number field", f.qty->input(), 1},
        {"a plain line edit", f.raw, 1},
        {"a check box", f.update, 1},
        {"a closed drop-down", f.unit, 1},
        {"the main button itself", f.main, 1},
        {"a field whose Enter adds a serial", f.serial->input(), 0},
        {"a field of several lines", f.notes->input(), 0},
        {"another button", f.copy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.presses = 0;
        f.copies = 0;
        f.serials.clear();
        focus(c.at);
        press(Qt::Key_Return);
        EXPECT_EQ(f.presses, c.presses);
        EXPECT_EQ(f.copies, c.at == f.copy ? 1 : 0);
    }
    EXPECT_FALSE(f.update->isChecked());
    EXPECT_EQ(f.notes->text(), QStringLiteral("\n"));

    focus(f.serial->input());
    QTest::keyClicks(f.serial->input(), QStringLiteral("IMEI-1"));
    f.presses = 0;
    press(Qt::Key_Return);
    EXPECT_EQ(f.serials, QStringList{QStringLiteral("IMEI-1")});
    EXPECT_EQ(f.presses, 0);

    // Held down in a field it presses once; a main button that cannot be pressed now is not.
    focus(f.qty->input());
    f.presses = 0;
    holdEnter(3);
    EXPECT_EQ(f.presses, 1);
    f.main->setEnabled(false);
    press(Qt::Key_Return);
    EXPECT_EQ(f.presses, 1);
    EXPECT_FALSE(f.overlay->isFinished());
}

} // namespace
