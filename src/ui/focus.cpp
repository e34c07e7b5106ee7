#include "ui/focus.h"

#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace ui {

namespace {

bool focusFirst(QWidget* within, const std::function<bool(QWidget*)>& fits)
{
    if (!within)
        return false;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled() && fits(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

void layoutStops(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            tabStops(w, out);
        else if (QLayout* inner = item->layout())
            layoutStops(inner, out);
    }
}

} // namespace

void tabStops(QWidget* within, QList<QWidget*>& out)
{
    if (auto* scroll = qobject_cast<QScrollArea*>(within)) {
        if (scroll->widget())
            tabStops(scroll->widget(), out);
        return;
    }
    if ((within->focusPolicy() & Qt::TabFocus) && !within->focusProxy())
        out << within;
    if (QLayout* layout = within->layout())
        layoutStops(layout, out);
}

bool focusFirstField(QWidget* within)
{
    return focusFirst(within, [](QWidget*) { return true; });
}

bool focusFirstTextField(QWidget* within)
{
    return focusFirst(within, [](QWidget* w) {
        auto* line = qobject_cast<QLineEdit*>(w);
        return line && !line->isReadOnly();
    });
}

} // namespace ui
