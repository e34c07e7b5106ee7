// A list or table among a page's fields is one stop of the keyboard: Tab and Shift+Tab leave it for the
// next or previous control, the arrows move inside it, and a cell being edited keeps what was typed when
// Tab leaves it.
#include "ui/tablekeys.h"

#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Edits in a line that takes whole numbers from 10 to 99, as the payment form's amount cell takes amounts.
class NumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("cell_editor"));
        edit->setValidator(new QIntValidator(10, 99, edit));
        return edit;
    }
};

struct ViewKind {
    const char* name;
    std::function<QAbstractItemView*()> make;
};

// A field, the view over three rows of two cells, and a button, in a shown and active window.
struct Form {
    explicit Form(const ViewKind& kind, bool numbers = false)
    {
        auto* layout = new QVBoxLayout(&window);
        before->setObjectName(QStringLiteral("before"));
        after->setObjectName(QStringLiteral("after"));
        view = kind.make();
        view->setObjectName(QStringLiteral("view"));
        if (!qobject_cast<QTableWidget*>(view)) {
            model = new QStandardItemModel(3, 2, view);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 2; ++c)
                    model->setItem(r, c, new QStandardItem(QString::number(10 * (r + 1) + c)));
            view->setModel(model);
        }
        if (numbers)
            view->setItemDelegate(new NumberDelegate(view));
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
        ui::tabLeavesTable(view);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
        QTest::keyClick(focus, key, modifiers);
        QApplication::processEvents();
    }
    void type(const QString& text)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
        QTest::keyClicks(focus, text);
    }
    [[nodiscard]] bool inView() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == view || view->isAncestorOf(focus));
    }
    [[nodiscard]] QLineEdit* editor() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && view->viewport()->isAncestorOf(focus) ? qobject_cast<QLineEdit*>(focus) : nullptr;
    }
    // Puts the keyboard on the view at the given cell, as after arrow keys.
    void enter(int row, int column = 0)
    {
        view->setFocus(Qt::TabFocusReason);
        view->setCurrentIndex(view->model()->index(row, column));
        QApplication::processEvents();
    }
    [[nodiscard]] QString cell(int row, int column) const
    {
        return view->model()->index(row, column).data().toString();
    }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    QPushButton* after = new QPushButton(QStringLiteral("Save"));
    QAbstractItemView* view = nullptr;
    QStandardItemModel* model = nullptr;
};

const ViewKind kinds[] = {
    {"table", [] { return new QTableView; }},
    {"table widget",
     [] {
         auto* table = new QTableWidget(3, 2);
         for (int r = 0; r < 3; ++r)
             for (int c = 0; c < 2; ++c)
                 table->setItem(r, c, new QTableWidgetItem(QString::number(10 * (r + 1) + c)));
         return table;
     }},
    {"tree", [] { return new QTreeView; }},
    {"list", [] { return new QListView; }},
};

TEST(TabLeavesTable, TabAndShiftTabLeaveTheViewAndTheArrowsMoveInsideIt)
{
    for (const ViewKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Form f(kind);
        f.enter(0);
        f.press(Qt::Key_Down);
        EXPECT_EQ(f.view->currentIndex().row(), 1);
        EXPECT_EQ(QApplication::focusWidget(), f.view);
        f.press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.after);
        // Back in, it is where the arrows left it; Shift+Tab goes to the field before.
        f.press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), f.view);
        EXPECT_EQ(f.view->currentIndex().row(), 1);
        f.press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), f.before);
        f.press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.view);
    }
}

// Tab or Shift+Tab in a cell's editor keeps what was typed and goes on with the page; Enter keeps it and
// stays in the table, Escape drops it.
TEST(TabLeavesTable, ACellEditorCommitsOnTabAndTheKeyboardLeavesTheTable)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* focus; // the object name of the control that has the keyboard afterwards
        const char* cell;  // the cell's text afterwards
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "after", "42"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "before", "42"},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "view", "42"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "view", "20"},
    };
    for (const ViewKind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.name);
            Form f(kind);
            f.enter(1);
            f.press(Qt::Key_F2);
            ASSERT_NE(f.editor(), nullptr) << "F2 opened no editor";
            f.editor()->selectAll();
            f.type(QStringLiteral("42"));
            f.press(c.key, c.modifiers);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
            EXPECT_EQ(f.cell(1, 0), QString::fromLatin1(c.cell));
            EXPECT_EQ(f.cell(2, 0), QStringLiteral("30")) << "no other cell was edited";
            EXPECT_EQ(f.view->currentIndex().row(), 1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(f.view->viewport()->findChild<QLineEdit*>(), nullptr) << "the editor is still open";
        }
    }
}

// Text the cell's editor cannot take yet keeps the keyboard in it, as Enter does; once it can, Tab goes on.
TEST(TabLeavesTable, AnEditorWhoseTextIsNotYetAcceptableKeepsTheKeyboard)
{
    Form f(kinds[0], true);
    f.enter(0, 1);
    f.press(Qt::Key_F2);
    ASSERT_NE(f.editor(), nullptr);
    f.editor()->selectAll();
    f.type(QStringLiteral("5"));
    f.press(Qt::Key_Tab);
    ASSERT_NE(f.editor(), nullptr) << "Tab left a half-typed number";
    EXPECT_EQ(f.cell(0, 1), QStringLiteral("11"));
    f.type(QStringLiteral("7"));
    f.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.after);
    EXPECT_EQ(f.cell(0, 1), QStringLiteral("57"));
}

// Called again on the same view, nothing more happens: one Tab still leaves once.
TEST(TabLeavesTable, ASecondCallChangesNothing)
{
    Form f(kinds[0]);
    ui::tabLeavesTable(f.view);
    EXPECT_EQ(f.view->findChildren<QObject*>(QStringLiteral("tab_leaves_table"), Qt::FindDirectChildrenOnly).size(), 1);
    f.enter(0);
    f.press(Qt::Key_F2);
    ASSERT_NE(f.editor(), nullptr);
    f.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.after);
}

} // namespace
