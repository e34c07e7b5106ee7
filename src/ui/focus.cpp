#include "ui/focus.h"

#include <QApplication>
#include <QHash>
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

FocusKeeper::FocusKeeper(QWidget* page, std::function<QList<QWidget*>()> stops, StandIn standIn)
    : page_(page), stops_(std::move(stops)), standIn_(std::move(standIn))
{
    QWidget* focus = QApplication::focusWidget();
    if (!page || !focus || !page->isAncestorOf(focus))
        return;
    const QList<QWidget*> all = stops_();
    at_ = all.indexOf(focus);
    if (at_ < 0)
        return;
    for (QWidget* w : all)
        before_ << w;
    keys_ = keysOf(all);
}

FocusKeeper::~FocusKeeper()
{
    if (!page_ || at_ < 0)
        return;
    QWidget* now = QApplication::focusWidget();
    if (now && now != page_ && !page_->isAncestorOf(now))
        return;
    const QList<QWidget*> after = stops_();
    const QStringList afterKeys = keysOf(after);
    // A control made by the redraw is shown on the next turn of the event loop; only one hidden on
    // purpose, or inside a part hidden on purpose, is out of reach.
    const auto shownOrDue = [&](QWidget* w) {
        for (QWidget* p = w; p && p != page_; p = p->parentWidget())
            if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide))
                return false;
        return true;
    };
    const auto usable = [&](QWidget* w) { return w && after.contains(w) && w->isEnabled() && shownOrDue(w); };
    // The control itself when it is still there, else the one made in its place.
    const auto still = [&](qsizetype i) -> QWidget* {
        if (QWidget* w = before_[i]; usable(w))
            return w;
        if (QWidget* gone = before_[i]; gone && standIn_) {
            if (QWidget* w = standIn_(gone); usable(w))
                return w;
        }
        const qsizetype j = afterKeys.indexOf(keys_[i]);
        return j >= 0 && usable(after[j]) ? after[j] : nullptr;
    };
    QWidget* target = still(at_);
    for (qsizetype d = 1; !target && (at_ - d >= 0 || at_ + d < keys_.size()); ++d) {
        if (at_ + d < keys_.size())
            target = still(at_ + d);
        if (!target && at_ - d >= 0)
            target = still(at_ - d);
    }
    if (!target || target == now)
        return;
    // Shown now rather than on the next turn, so that the focus lands at once and no key goes astray.
    QList<QWidget*> due;
    for (QWidget* p = target; p && p != page_; p = p->parentWidget())
        if (p->isHidden())
            due.prepend(p);
    for (QWidget* p : due)
        p->show();
    target->setFocus(Qt::OtherFocusReason);
}

QStringList FocusKeeper::keysOf(const QList<QWidget*>& stops) const
{
    QStringList keys;
    QHash<QString, int> seen;
    for (QWidget* w : stops) {
        QStringList names{QString::fromLatin1(w->metaObject()->className())};
        // A part moved to another scrolling column when the page changes its layout is the same part.
        for (QWidget* p = w; p && p != page_; p = p->parentWidget())
            if (!p->objectName().isEmpty() && (p == w || !qobject_cast<QScrollArea*>(p)))
                names << p->objectName();
        const QString path = names.join(QLatin1Char('/'));
        keys << path + QLatin1Char('#') + QString::number(seen[path]++);
    }
    return keys;
}

} // namespace ui
