#include "ui/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// An open overlay owns the keyboard: the page beneath takes no focus, keys or shortcuts.
namespace {

// A window holding a stack of pages; the page has a field, a button and a window-wide shortcut.
struct Window {
    QWidget window;
    QStackedWidget* stack = new QStackedWidget;
    QWidget* page = new QWidget;
    QLineEdit* field = new QLineEdit;
    QPushButton* save = new QPushButton(QStringLiteral("Save"));
    int saves = 0;
    int shortcuts = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(stack);
        auto* column = new QVBoxLayout(page);
        column->addWidget(field);
        column->addWidget(save);
        stack->addWidget(page);
        QObject::connect(save, &QPushButton::clicked, [this] { ++saves; });
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), page);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        window.resize(700, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QApplication::processEvents();
    }

    // A dialog with two fields and a button, opened by the page.
    ui::Overlay* openDialog(const QString& name)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (const char* f : {"first", "second"}) {
            auto* e = new QLineEdit;
            e->setObjectName(name + QLatin1Char('_') + QLatin1String(f));
            column->addWidget(e);
        }
        column->addWidget(new QPushButton(QStringLiteral("OK")));
        auto* o = new ui::Overlay(page, content);
        o->open();
        QApplication::processEvents();
        return o;
    }
};

TEST(OverlayFocus, TabAndShiftTabCycleInsideTheOverlayAndNeverReachThePage)
{
    Window w;
    ui::Overlay* o = w.openDialog(QStringLiteral("d"));
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mods);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            EXPECT_TRUE(o->isAncestorOf(focus) || focus == o) << i;
        }
    // Space and the page's shortcut while the overlay is open reach nothing beneath.
    w.save->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(o->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.saves, 0);
    EXPECT_EQ(w.shortcuts, 0);

    o->dismiss();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.field);
    QTest::keyClick(w.field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.shortcuts, 1);
}

TEST(OverlayFocus, EscapeClosesTheTopOverlayOnly)
{
    Window w;
    ui::Overlay* lower = w.openDialog(QStringLiteral("lower"));
    ui::Overlay* upper = w.openDialog(QStringLiteral("upper"));
    QSignalSpy lowerDone(lower, &ui::Overlay::finished);
    QSignalSpy upperDone(upper, &ui::Overlay::finished);
    // Focus put on the older overlay goes back to the newest.
    lower->findChild<QLineEdit*>(QStringLiteral("lower_first"))->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(upper->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(upperDone.count(), 1);
    EXPECT_EQ(lowerDone.count(), 0);
    EXPECT_TRUE(lower->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(lowerDone.count(), 1);
}

TEST(OverlayFocus, AnOverlayClosesWithoutAnsweringWhenItsPageGoesAway)
{
    Window w;
    ui::Overlay* o = w.openDialog(QStringLiteral("d"));
    QPointer<ui::Overlay> alive(o);
    int answers = 0;
    QObject::connect(o, &ui::Overlay::finished, [&answers] { ++answers; });
    delete w.page;
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(ui::openOverlays(&w.window).isEmpty());
}

TEST(OverlayFocus, KeysPressedWhileTheOverlayItselfHasFocusReachItsContent)
{
    struct Content : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent* e) override
        {
            if (e->key() == Qt::Key_P) {
                ++keys;
                e->accept();
                return;
            }
            QWidget::keyPressEvent(e);
        }
    };
    Window w;
    auto* content = new Content;
    auto* button = new QPushButton(QStringLiteral("Print"), content);
    button->setFocusPolicy(Qt::NoFocus);
    auto* o = new ui::Overlay(w.page, content);
    o->open();
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    o->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q); // left alone by the content: no loop, no crash
    EXPECT_EQ(content->keys, 1);
    o->dismiss();
}

} // namespace

namespace {

// The control that had the keyboard when an overlay opened can be gone when it closes: replaced while
// the overlay was open, or by what its answer changes (a card drawn again around the answer). The
// keyboard then goes to the first control of the nearest part of the page still there, never to nothing.
TEST(OverlayFocus, TheKeyboardGoesToTheNearestControlWhenTheOpenerIsGone)
{
    struct Case {
        const char* name;
        bool goneBeforeTheAnswer;
    };
    for (const Case& c : {Case{"replaced while open", true}, Case{"replaced by the answer", false}}) {
        SCOPED_TRACE(c.name);
        Window w;
        auto* card = new QWidget;
        auto* row = new QVBoxLayout(card);
        auto* opener = new QPushButton(QStringLiteral("Select customer"));
        auto* next = new QPushButton(QStringLiteral("Change"));
        row->addWidget(opener);
        row->addWidget(next);
        static_cast<QVBoxLayout*>(w.page->layout())->insertWidget(0, card);
        QApplication::processEvents();
        opener->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), opener);

        ui::Overlay* o = w.openDialog(QStringLiteral("picker"));
        QObject::connect(o, &ui::Overlay::finished, o, [&, opener] {
            if (!c.goneBeforeTheAnswer)
                delete opener;
        });
        if (c.goneBeforeTheAnswer)
            delete opener;
        o->finish(QStringLiteral("Corner Stores"));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

} // namespace
