#include "ui/focus.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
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

bool canTakeKeyboard(const QWidget* w)
{
    return w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible();
}

// Holds the keyboard of controls disabled while their work runs; see setBusy.
class KeyboardStandIn : public QWidget {
public:
    explicit KeyboardStandIn(QWidget* host) : QWidget(host)
    {
        setObjectName(QStringLiteral("busy_stand_in"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(0, 0);
        show();
    }

    static KeyboardStandIn* of(QWidget* host, bool make)
    {
        auto* standIn = host->findChild<KeyboardStandIn*>(QStringLiteral("busy_stand_in"), Qt::FindDirectChildrenOnly);
        return standIn || !make ? standIn : new KeyboardStandIn(host);
    }

    void hold(QWidget* control)
    {
        prune();
        if (busy_.isEmpty()) {
            made_.clear();
            had_ = nullptr;
            hadName_.clear();
        }
        if (!busy_.contains(control))
            busy_ << control;
        if (!made_.contains(control))
            made_ << control;
        if (control->window()->focusWidget() == control && control->isEnabled()) {
            had_ = control;
            hadName_ = control->objectName();
            // A stop of its own right after the control, so that Tab and Backtab go on from its place.
            setFocusPolicy(Qt::TabFocus);
            if (parentWidget()->isAncestorOf(control))
                move(control->mapTo(parentWidget(), QPoint(0, 0)));
            setTabOrder(control, this);
            setFocus(Qt::OtherFocusReason);
        }
        control->setEnabled(false);
    }

    void release(QWidget* control, bool enabled)
    {
        busy_.removeAll(control);
        prune();
        control->setEnabled(enabled);
        if (!busy_.isEmpty())
            return;
        setFocusPolicy(Qt::NoFocus);
        if (window()->focusWidget() == this)
            giveBack();
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Enter and Space are the control's, which cannot take them now: no shortcut gets them either.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape)
                break;
            event->accept();
            return true;
        }
        case QEvent::FocusIn: {
            const bool done = QWidget::event(event);
            if (busy_.isEmpty() && window()->focusWidget() == this)
                giveBack();
            return done;
        }
        default:
            break;
        }
        return QWidget::event(event);
    }

private:
    void prune()
    {
        busy_.removeIf([](const QPointer<QWidget>& w) { return !w; });
    }

    void giveBack()
    {
        QWidget* to = canTakeKeyboard(had_) ? had_.data() : nullptr;
        if (!to && !hadName_.isEmpty()) {
            for (QWidget* w : parentWidget()->findChildren<QWidget*>(hadName_))
                if (canTakeKeyboard(w)) {
                    to = w;
                    break;
                }
        }
        for (const QPointer<QWidget>& w : made_)
            if (!to && canTakeKeyboard(w))
                to = w;
        if (to)
            to->setFocus(Qt::OtherFocusReason);
        else
            focusNextChild(); // what Qt does for a control disabled for good
    }

    QList<QPointer<QWidget>> busy_;
    // Every control made busy since the work began, in that order.
    QList<QPointer<QWidget>> made_;
    QPointer<QWidget> had_;
    QString hadName_;
};

} // namespace

void setBusy(QWidget* control, bool busy, bool enabled, QWidget* host)
{
    if (!control)
        return;
    host = host ? host : control->parentWidget();
    KeyboardStandIn* standIn = host ? KeyboardStandIn::of(host, busy) : nullptr;
    if (!standIn)
        control->setEnabled(!busy && enabled);
    else if (busy)
        standIn->hold(control);
    else
        standIn->release(control, enabled);
}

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
