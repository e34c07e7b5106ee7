#include "ui/focus.h"

#include <QLineEdit>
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

} // namespace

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
