#include "ui/focus.h"

#include <QWidget>

namespace ui {

bool focusFirstField(QWidget* within)
{
    if (!within)
        return false;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace ui
