/*
 * Holds the counter's list of keyboard shortcuts, the one-line hint built from it, the dialog that
 * lists it, and PosKeys, which turns key presses into calls on the controller and the screen's
 * hooks. PosKeys::handle deals with function keys, Ctrl/Meta+Enter and Esc first, and only for
 * presses that are not auto-repeats. Other keys reach lineKey only when no other text input has
 * the focus and the search field is empty, so arrows, +, - and Space act on the bill's lines
 * without taking keys from a field.
 */
#include "features/pos/pos_shortcuts.h"

#include "core/i18n.h"
#include "features/pos/pos_cart.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace pos {

const QList<Shortcut>& shortcutTable()
{
    // Built once and shared. Descriptions are kept untranslated and are passed through i18n::tr
    // when the dialog shows them.
    static const QList<Shortcut> table{
        {QStringLiteral("F2"), QStringLiteral("Focus search")},
        {QStringLiteral("Enter"), QStringLiteral("Add exact barcode / code")},
        {QStringLiteral("F3"), QStringLiteral("Pick customer")},
        {QStringLiteral("F4"), QStringLiteral("Bill discount")},
        {QStringLiteral("F6"), QStringLiteral("Hold bill")},
        {QStringLiteral("F8"), QStringLiteral("Cash, fully paid & save")},
        {QStringLiteral("F9 / Ctrl+Enter"), QStringLiteral("Save sale")},
        {QStringLiteral("↑ ↓"), QStringLiteral("Select line")},
        {QStringLiteral("+ / −"), QStringLiteral("Change quantity")},
        {QStringLiteral("Space"), QStringLiteral("Edit line")},
        {QStringLiteral("Delete"), QStringLiteral("Remove line")},
        {QStringLiteral("Esc"), QStringLiteral("Clear search / back")},
    };
    return table;
}

QString shortcutHint()
{
    // The separators sit inside the key strings, so only the words are translated. Keys are read
    // as UTF-8 because of the arrow and minus-sign characters.
    static const std::pair<const char*, const char*> pieces[] = {
        {"F2 ", "Search"}, {" · F3 ", "Customer"}, {" · F4 ", "Discount"}, {" · F6 ", "Hold"},
        {" · F8 ", "Cash & save"}, {" · F9 ", "Save"}, {" · ↑↓ ", "Line"}, {" · +/− ", "Qty"},
        {" · Space ", "Edit"}, {" · Del ", "Remove"}, {" · Esc ", "Clear"},
    };
    QString text;
    for (const auto& [keys, word] : pieces)
        text += QString::fromUtf8(keys) + i18n::tr(QString::fromLatin1(word));
    return text;
}

ui::Overlay* showShortcuts(QWidget* context)
{
    const theme::Theme& t = theme::current();
    ui::DialogParts parts = ui::dialogParts(i18n::tr("Keyboard shortcuts"));
    parts.content->setObjectName(QStringLiteral("shortcuts_dialog"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    int row = 0;
    for (const Shortcut& s : shortcutTable()) {
        auto* key = new QLabel(s.keys);
        key->setFixedWidth(120);
        key->setAlignment(Qt::AlignCenter);
        key->setFont(t.font(12.5, QFont::Bold));
        key->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 3px 6px; }").arg(t.inputBorder.name()));
        auto* what = new QLabel(i18n::tr(s.description));
        what->setWordWrap(true);
        grid->addWidget(key, row, 0);
        grid->addWidget(what, row, 1, Qt::AlignVCenter);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    parts.body->addLayout(grid);
    QPushButton* close = ui::textButton(i18n::tr("Close"));
    close->setObjectName(QStringLiteral("shortcuts_close"));
    parts.buttons->addWidget(close);
    // The dialog is 408 wide at most (360 plus 48). The overlay is returned so callers can find or
    // close it.
    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = 360 + 48});
    overlay->setObjectName(QStringLiteral("shortcuts_overlay"));
    QObject::connect(close, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    overlay->open();
    return overlay;
}

PosKeys::PosKeys(PosController& controller, KeyHooks hooks) : ctl_(controller), hooks_(std::move(hooks)) {}

// Returns false when nothing has the focus, or when the search field or a widget inside it does.
// Otherwise it walks up from the focused widget and returns true at the first text editor, spin
// box or editable combo box. For example, the line edit inside a spin box counts.
bool PosKeys::typingElsewhere() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == hooks_.search)
        return false;
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (w == hooks_.search)
            return false;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable())
            return true;
    }
    return false;
}

bool PosKeys::handle(QKeyEvent* event)
{
    // Auto-repeated presses skip the command keys, so holding F9 or F8 saves only once.
    if (event->type() != QEvent::KeyPress)
        return false;
    const bool repeat = event->isAutoRepeat();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!repeat) {
        switch (event->key()) {
        case Qt::Key_F2:
            hooks_.focusSearch();
            return true;
        case Qt::Key_F3:
            hooks_.pickParty();
            return true;
        case Qt::Key_F4:
            hooks_.discount();
            return true;
        case Qt::Key_F6:
            hooks_.hold();
            return true;
        case Qt::Key_F8:
            hooks_.complete(true);
            return true;
        case Qt::Key_F9:
            hooks_.complete(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A plain Enter breaks out to the line-key check. lineKey does not take Return, so the
            // key stays with the search field to submit a code.
            if (!command)
                break;
            hooks_.complete(false);
            return true;
        // Esc first clears the search text. If there is none and another field has the focus, it
        // moves the focus back to search. Only then does it ask to leave.
        case Qt::Key_Escape:
            if (hooks_.search && !hooks_.search->text().isEmpty())
                hooks_.clearSearch();
            else if (typingElsewhere() && hooks_.search)
                hooks_.search->setFocus(Qt::ShortcutFocusReason);
            else
                hooks_.requestLeave();
            return true;
        default:
            break;
        }
    }
    // While the search field has text, arrows and +/- belong to that field.
    if (typingElsewhere() || (hooks_.search && !hooks_.search->text().isEmpty()))
        return false;
    return lineKey(event);
}

bool PosKeys::lineKey(QKeyEvent* event)
{
    const Cart& cart = ctl_.cart();
    const int count = int(cart.lines.size());
    const int selected = cart.selected >= 0 && cart.selected < count ? cart.selected : -1;
    const int key = event->key();
    const QString text = event->text();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        if (count == 0)
            return false;
        int next = 0;
        if (key == Qt::Key_Down)
            next = selected < 0 ? 0 : std::min(selected + 1, count - 1);
        else
            next = selected < 0 ? count - 1 : std::max(selected - 1, 0);
        ctl_.select(next);
        hooks_.scrollToSelected();
        return true;
    }
    if (selected < 0)
        return false;
    // Both the key code and the typed text are checked, so a + typed with Shift also counts.
    // Auto-repeat is allowed here, so holding + keeps adding to the quantity.
    if (key == Qt::Key_Plus || text == u"+") {
        hooks_.bump(selected, 1);
        return true;
    }
    if (key == Qt::Key_Minus || text == u"-") {
        hooks_.bump(selected, -1);
        return true;
    }
    // Delete and Space act only on a single press, so a held key cannot remove or edit lines one
    // after another.
    if (event->isAutoRepeat())
        return false;
    if (key == Qt::Key_Delete) {
        ctl_.remove(selected);
        return true;
    }
    if (key == Qt::Key_Space) {
        hooks_.edit(selected);
        return true;
    }
    return false;
}

} // namespace pos
