// A button disabled while its work runs does not hand the keyboard to its neighbour: keys pressed
// meanwhile reach nothing, and the keyboard is back on the button when the work ends. A switch with the
// keyboard shows it.
#include "ui/controls/buttons.h"
#include "ui/controls/settingswitch.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/freshness.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A section as the backup one: a button that starts work, the daily switch after it, one more button.
struct Section {
    QWidget window;
    QWidget* page = new QWidget;
    QPointer<QPushButton> work;
    SettingSwitch* daily = nullptr;
    QPushButton* other = ui::outlinedButton(QStringLiteral("Export"));
    bool dailyOn = true;
    int works = 0;
    int others = 0;
    // What a press of the work button does, besides counting: by default it starts the work.
    std::function<void()> onWork = [this] { ui::setBusy(work, true); };

    Section()
    {
        ui::enterPressesButtons();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        auto* column = new QVBoxLayout(page);
        column->addWidget(makeWork());
        daily = new SettingSwitch(QStringLiteral("Daily backup"), {}, dailyOn, [this](bool on) { dailyOn = on; });
        column->addWidget(daily);
        column->addWidget(other);
        QObject::connect(other, &QPushButton::clicked, [this] { ++others; });
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    QPushButton* makeWork()
    {
        work = ui::filledButton(QStringLiteral("Back up now"));
        work->setObjectName(QStringLiteral("work"));
        QObject::connect(work, &QPushButton::clicked, [this] {
            ++works;
            onWork();
        });
        return work;
    }

    // The work button drawn anew in its place, as a list redrawn while the work runs.
    void redrawWork()
    {
        auto* column = static_cast<QVBoxLayout*>(page->layout());
        delete work.data();
        column->insertWidget(0, makeWork());
        QApplication::processEvents();
    }
};

// A key pressed where the keyboard is, as the owner would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key, modifiers);
    QApplication::processEvents();
}

TEST(BusyKeyboard, TheKeyboardWaitsForTheButtonWhoseWorkRuns)
{
    struct Case {
        std::string name;
        // Between Enter on the work button and the end of the work.
        std::function<void(Section&)> meanwhile;
        // Where the keyboard is once the work has ended.
        std::function<QWidget*(Section&)> after;
    };
    const auto onWork = [](Section& s) -> QWidget* { return s.work; };
    const std::vector<Case> cases{
        {"Enter and Space pressed meanwhile reach nothing",
         [](Section& s) {
             for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter, Qt::Key_Return})
                 press(key);
             EXPECT_NE(QApplication::focusWidget(), s.daily);
         },
         onWork},
        {"the button drawn anew meanwhile takes it",
         [](Section& s) {
             s.redrawWork();
             ui::setBusy(s.work, true);
             press(Qt::Key_Return);
         },
         onWork},
        {"an overlay opened meanwhile gives it back after the end",
         [](Section& s) {
             auto* o = new ui::Overlay(s.page, new QPushButton(QStringLiteral("OK")));
             o->open();
             QApplication::processEvents();
             ui::setBusy(s.work, false);
             EXPECT_TRUE(o->isAncestorOf(QApplication::focusWidget()));
             o->finish({});
             QApplication::processEvents();
         },
         onWork},
        {"Tab goes on from the button's place and the keyboard stays where the owner took it",
         [](Section& s) {
             press(Qt::Key_Tab);
             EXPECT_EQ(QApplication::focusWidget(), s.daily);
         },
         [](Section& s) -> QWidget* { return s.daily; }},
        {"Backtab from the button's place goes back before it",
         [](Section& s) {
             press(Qt::Key_Tab, Qt::ShiftModifier);
             EXPECT_NE(QApplication::focusWidget(), s.daily);
             EXPECT_NE(QApplication::focusWidget(), s.work);
         },
         [](Section&) -> QWidget* { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section s;
        s.work->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        ASSERT_EQ(s.works, 1);
        ASSERT_FALSE(s.work->isEnabled());
        c.meanwhile(s);
        ui::setBusy(s.work, false);
        QApplication::processEvents();
        EXPECT_TRUE(s.work->isEnabled());
        EXPECT_EQ(s.works, 1);
        EXPECT_EQ(s.others, 0);
        EXPECT_TRUE(s.dailyOn);
        if (QWidget* expected = c.after(s))
            EXPECT_EQ(QApplication::focusWidget(), expected);
        else
            EXPECT_NE(QApplication::focusWidget(), s.work);
    }
}

// A file action made busy by its own file (a report's PDF) or by figures read again keeps the
// keyboard the same way.
TEST(BusyKeyboard, AFileActionUpdatingOrWorkingKeepsTheKeyboard)
{
    for (bool updating : {false, true}) {
        SCOPED_TRACE(updating ? "updating" : "working");
        Section s;
        s.onWork = [&s, updating] { ui::showUpdating(s.work, updating, true, !updating); };
        s.work->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        ASSERT_FALSE(s.work->isEnabled());
        press(Qt::Key_Return);
        press(Qt::Key_Space);
        ui::showUpdating(s.work, false, true, false);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), s.work);
        EXPECT_EQ(s.works, 1);
        EXPECT_TRUE(s.dailyOn);
    }
}

// The switch with the keyboard, which Enter and Space turn over, shows it as buttons do.
TEST(BusyKeyboard, ASwitchWithTheKeyboardShowsIt)
{
    for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
        SCOPED_TRACE(mode == theme::Mode::dark ? "dark" : "light");
        theme::applyMode(mode);
        for (bool on : {false, true}) {
            Section s;
            s.daily->setValue(on);
            s.other->setFocus();
            QApplication::processEvents();
            const QImage plain = s.daily->grab().toImage();
            s.daily->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(s.daily->hasFocus());
            EXPECT_NE(s.daily->grab().toImage(), plain) << (on ? "on" : "off");
        }
    }
    theme::applyMode(theme::Mode::light);
}

} // namespace
