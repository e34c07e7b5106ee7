#include "ui/dialogs.h"

#include "core/i18n.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/focus.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <compare>

namespace ui {

// --- Overlay ---------------------------------------------------------------------------------------

namespace {

// Keeps the keyboard inside the newest overlay of a window: focus that lands beneath it is taken back,
// and the shortcuts of widgets beneath it do not fire.
class OverlayKeeper : public QObject {
public:
    static void ensure()
    {
        static OverlayKeeper* keeper = nullptr;
        if (!keeper && qApp) {
            keeper = new OverlayKeeper(qApp);
            qApp->installEventFilter(keeper);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (auto* w = qobject_cast<QWidget*>(watched); w && !w->isWindow()) {
                if (Overlay* top = beneath(w)) {
                    QPointer<Overlay> guard(top);
                    QTimer::singleShot(0, top, [guard] {
                        if (guard && !guard->isFinished() && !guard->isAncestorOf(QApplication::focusWidget()))
                            guard->takeFocus();
                    });
                }
            }
            break;
        case QEvent::Shortcut:
            if (auto* owner = qobject_cast<QWidget*>(watched->parent()); owner && (qobject_cast<QShortcut*>(watched) || qobject_cast<QAction*>(watched)))
                if (beneath(owner))
                    return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;

    // The newest overlay of the widget's window when the widget lies beneath it, else nullptr.
    static Overlay* beneath(QWidget* w)
    {
        Overlay* top = topOverlay(w);
        return top && top != w && !top->isAncestorOf(w) ? top : nullptr;
    }
};

// The controls around the one that had the keyboard when an overlay opened, nearest first, up to (not
// including) the window.
QList<QPointer<QWidget>> surroundings(QWidget* w)
{
    QList<QPointer<QWidget>> around;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        around << p;
    return around;
}

// When nothing in the window has the keyboard, gives it to the first control of the nearest of these
// that is still there and shown. True when it did.
bool focusNearest(const QList<QPointer<QWidget>>& around)
{
    for (const QPointer<QWidget>& p : around)
        if (p && p->isVisible() && focusFirstField(p))
            return true;
    return false;
}

bool focusLost(const QWidget* window)
{
    const QWidget* focus = QApplication::focusWidget();
    return !focus || focus == window || focus->window() != window;
}

// What surrounded the control that had the keyboard when the overlay opened; a child of the overlay.
class OpenerSurroundings : public QObject {
public:
    OpenerSurroundings(QObject* overlay, QList<QPointer<QWidget>> around) : QObject(overlay), around(std::move(around))
    {
        setObjectName(QStringLiteral("opener_surroundings"));
    }
    QList<QPointer<QWidget>> around;
};

QList<QPointer<QWidget>> openerSurroundings(const QObject* overlay)
{
    auto* kept = overlay->findChild<OpenerSurroundings*>(QStringLiteral("opener_surroundings"), Qt::FindDirectChildrenOnly);
    return kept ? kept->around : QList<QPointer<QWidget>>{};
}

// The answer of an overlay often rebuilds the part of the page that opened it (a card redrawn around the
// chosen party), deleting the control the keyboard went back to. Until the keyboard moves on, this
// watches that control; when it goes, the keyboard goes to the nearest control still there, so that
// keys and the page's shortcuts keep working without a click.
class FocusFollower : public QObject {
public:
    static void watch(QWidget* target, QList<QPointer<QWidget>> around)
    {
        new FocusFollower(target, std::move(around));
    }

private:
    FocusFollower(QWidget* target, QList<QPointer<QWidget>> around)
        : QObject(target->window()), window_(target->window()), target_(target), around_(std::move(around))
    {
        connect(target, &QObject::destroyed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (window_ && focusLost(window_))
                    focusNearest(around_);
                deleteLater();
            });
        });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now != target_)
                deleteLater();
        });
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> around_;
};

} // namespace

Overlay::Overlay(QWidget* context, QWidget* content, const Options& options)
    : QWidget(context->window()), options_(options), content_(content)
{
    OverlayKeeper::ensure();
    // An overlay opened on its own (a test, a tool window) presses its buttons on Enter as the app does.
    enterPressesButtons();
    // Closing with the widget that opened it (and so with its page): the overlay's buttons call into it.
    connect(context, &QObject::destroyed, this, [this] {
        if (finished_)
            return;
        finished_ = true;
        hide();
        deleteLater();
    });
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("overlay_frame"));
    const char* kinds[] = {"dialog", "sheet", "page"};
    frame_->setProperty("kind", QString::fromLatin1(kinds[static_cast<int>(options.placement)]));
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (options.placement == Placement::sheet) {
        // The drag handle of a bottom sheet.
        auto* handle = new QFrame;
        handle->setObjectName(QStringLiteral("sheet_handle"));
        handle->setProperty("kind", QStringLiteral("handle"));
        handle->setFixedSize(32, 4);
        column->addSpacing(14);
        column->addWidget(handle, 0, Qt::AlignHCenter);
        column->addSpacing(6);
    } else if (options.placement == Placement::dialog) {
        auto* shadow = new QGraphicsDropShadowEffect(frame_);
        shadow->setBlurRadius(32);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 70));
        frame_->setGraphicsEffect(shadow);
    }
    column->addWidget(content, 1);
    parentWidget()->installEventFilter(this);
    hide();
}

void Overlay::open()
{
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window() && !isAncestorOf(focus)) {
        previousFocus_ = focus;
        delete findChild<OpenerSurroundings*>(QStringLiteral("opener_surroundings"), Qt::FindDirectChildrenOnly);
        new OpenerSurroundings(this, surroundings(focus));
    }
    setGeometry(parentWidget()->rect());
    relayout();
    show();
    raise();
    takeFocus();
}

void Overlay::takeFocus()
{
    // The first input of the content, else the overlay itself so that Escape reaches it.
    QWidget* first = nullptr;
    for (QWidget* w : frame_->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisible()
            && (qobject_cast<QLineEdit*>(w) || w->inherits("QPlainTextEdit"))) {
            first = w;
            break;
        }
    }
    (first ? first : static_cast<QWidget*>(this))->setFocus(Qt::PopupFocusReason);
}

void Overlay::finish(const QVariant& value)
{
    if (finished_)
        return;
    finished_ = true;
    hide();
    // The keyboard goes back to the overlay beneath, or to where it was before this one opened.
    if (Overlay* below = topOverlay(parentWidget())) {
        below->takeFocus();
    } else if (previousFocus_ && previousFocus_->isVisible() && previousFocus_->isEnabled()) {
        previousFocus_->setFocus(Qt::PopupFocusReason);
        FocusFollower::watch(previousFocus_, openerSurroundings(this));
    } else {
        // The opener was replaced while the overlay was open.
        focusNearest(openerSurroundings(this));
    }
    Q_EMIT finished(value);
    deleteLater();
}

bool Overlay::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    for (QWidget* w = frame_->nextInFocusChain(); w && w != frame_; w = w->nextInFocusChain()) {
        if (!frame_->isAncestorOf(w)) {
            if (w == this || w->isWindow())
                break;
            continue;
        }
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy())
            chain << w;
    }
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Overlay::relayout()
{
    const QRect area = rect();
    if (options_.placement == Placement::page) {
        frame_->setGeometry(area);
        return;
    }
    const bool sheet = options_.placement == Placement::sheet;
    const int margin = sheet ? 0 : options_.margin;
    const int width = std::min(options_.maxWidth, area.width() - 2 * margin);
    int natural = frame_->hasHeightForWidth() ? frame_->heightForWidth(width) : frame_->sizeHint().height();
    if (natural <= 0)
        natural = frame_->sizeHint().height();
    int height = 0;
    if (sheet && options_.sheetHeight > 0)
        height = static_cast<int>(area.height() * options_.sheetHeight);
    else
        height = std::min({natural, static_cast<int>(area.height() * (sheet ? 0.9 : options_.maxHeight)), area.height() - 2 * margin});
    const int x = area.x() + (area.width() - width) / 2;
    const int y = sheet ? area.bottom() + 1 - height : area.y() + (area.height() - height) / 2;
    frame_->setGeometry(x, y, width, height);
}

void Overlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 92));
}

void Overlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (options_.tapOutsideCloses && !frame_->geometry().contains(event->position().toPoint()))
        dismiss();
}

void Overlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // Enter that no control kept (a one-line field without an Enter of its own, a list, a closed
    // drop-down) commits the form. Buttons press themselves; multi-line fields take it as text.
    if (mainButton_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat() && mainButton_->isEnabled() && mainButton_->isVisibleTo(this))
            mainButton_->click();
        event->accept();
        return;
    }
    // A key pressed while the focus rests on the overlay itself (after a click on a control that takes
    // no focus, or when the focused control was disabled) is the content's to handle, as if it had the
    // focus. The content's parents lead back here, hence the guard.
    if (!forwarding_ && content_) {
        forwarding_ = true;
        event->ignore();
        QCoreApplication::sendEvent(content_, event);
        forwarding_ = false;
    }
    // Keys the content leaves alone stop here, so that shortcuts of the page beneath stay quiet.
    event->accept();
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

QList<Overlay*> openOverlays(const QWidget* context)
{
    QList<Overlay*> open;
    for (Overlay* o : context->window()->findChildren<Overlay*>(Qt::FindDirectChildrenOnly))
        if (!o->isFinished())
            open << o;
    return open;
}

Overlay* topOverlay(const QWidget* context)
{
    const QList<Overlay*> open = openOverlays(context);
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

// --- Toast -----------------------------------------------------------------------------------------

namespace {

constexpr char pageMark[] = "toast_page";
constexpr char actionsMark[] = "toast_keeps_clear";

// The part of w that shows: its rectangle cut by every widget around it, in window coordinates.
QRect shownRect(const QWidget* w)
{
    const QWidget* window = w->window();
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

QWidget* pageHolding(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (w->property(pageMark).toBool())
            return w;
    return nullptr;
}

// The page the router shows in the window (one at a time), or null.
QWidget* shownPage(const QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property(pageMark).toBool() && w->isVisible())
            return w;
    return nullptr;
}

// How badly a place for the message covers what the owner works with, worst first: the control the
// keyboard is on, the page's action bars and main buttons, then how many other controls it hides.
struct Cover {
    qint64 focus = 0;
    qint64 actions = 0;
    int controls = 0;
    auto operator<=>(const Cover&) const = default;
};

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect both = a & b;
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// A short message floating over the page it was raised on. It stands where it covers neither the
// control the keyboard is on nor the page's action bars, and, of those places, where it hides the fewest
// controls: above the page's foot, else under its top bar, else beside the keyboard's control. It moves
// only when the keyboard comes to lie under it (a Tab, a scroll) or the window changes size. It goes
// after four seconds, or with its page: an action that leaves its page (a save that opens what it
// saved) leaves the message with the page it opened, and once the owner moves on from that page the
// message goes too.
class Toast : public QFrame {
public:
    Toast(QWidget* window, QWidget* context, const QString& message, bool error) : QFrame(window), window_(window)
    {
        setObjectName(QStringLiteral("toast"));
        setProperty("error", error);
        const theme::Theme& t = theme::current();
        const QColor bg = error ? theme::argb(theme::fixed::red) : t.scheme.inverseSurface;
        const QColor fg = error ? QColor(Qt::white) : t.scheme.onInverseSurface;
        setStyleSheet(QStringLiteral("QFrame#toast { background: %1; border-radius: 10px; } QLabel { color: %2; }")
                          .arg(bg.name(), fg.name()));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("toast_text"));
        text->setWordWrap(true);
        layout->addWidget(text);

        page_ = pageHolding(context);
        if (!page_)
            page_ = shownPage(window);
        window->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { placeSoon(true); });
        QTimer::singleShot(0, this, [this] { settle(); });
        QTimer::singleShot(4000, this, [this] { dismiss(); });
        watchFocus();
        place(false);
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == window_)
                placeSoon(false);
            else if (watched == focus_)
                placeSoon(true);
            break;
        case QEvent::Move:
            if (watched == focus_)
                placeSoon(true);
            break;
        case QEvent::Hide:
            // A minimised window hides its page without the owner leaving it.
            if (watched == page_ && settled_ && !event->spontaneous())
                dismiss();
            break;
        default:
            break;
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    // Once the action that raised the message is over: its page is the one on show.
    void settle()
    {
        settled_ = true;
        if (QWidget* shown = shownPage(window_))
            page_ = shown;
        if (page_) {
            page_->installEventFilter(this);
            connect(page_, &QObject::destroyed, this, [this] { dismiss(); });
        }
        watchFocus();
        place(false);
    }

    void dismiss()
    {
        if (closed_)
            return;
        closed_ = true;
        setObjectName(QString());
        hide();
        deleteLater();
    }

    // On the next turn: focus also moves while widgets are being destroyed, when the window's widgets
    // must not be walked.
    void placeSoon(bool keep)
    {
        keepPlace_ = keepPlace_ && keep;
        if (std::exchange(placePending_, true))
            return;
        QTimer::singleShot(0, this, [this] {
            placePending_ = false;
            const bool keep = std::exchange(keepPlace_, true);
            watchFocus();
            place(keep);
        });
    }

    // Follows the control with the keyboard wherever it goes: its own moves, and the scrolling of every
    // area it sits in.
    void watchFocus()
    {
        QWidget* now = window_->focusWidget();
        if (now == focus_)
            return;
        if (focus_)
            focus_->removeEventFilter(this);
        for (const QMetaObject::Connection& c : std::exchange(scrolls_, {}))
            disconnect(c);
        focus_ = now;
        if (!focus_)
            return;
        focus_->installEventFilter(this);
        for (QWidget* p = focus_->parentWidget(); p && p != window_; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                    scrolls_ << connect(bar, &QScrollBar::valueChanged, this, [this] { placeSoon(true); });
            }
        }
    }

    [[nodiscard]] QWidget* scope() const { return page_ && page_->isVisible() ? page_.data() : window_.data(); }

    // The page's action bars and main buttons in view, in window coordinates.
    [[nodiscard]] QList<QRect> actionRects() const
    {
        QList<QRect> out;
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            if (w == this || isAncestorOf(w) || !w->isVisible())
                continue;
            if (w->property(actionsMark).toBool() || w->objectName() == u"app_bar" || w->objectName().endsWith(u"bottom_bar")) {
                const QRect r = shownRect(w);
                if (!r.isEmpty())
                    out << r;
            }
        }
        return out;
    }

    [[nodiscard]] QRect focusRect() const
    {
        if (!focus_ || focus_ == window_ || !focus_->isVisible() || isAncestorOf(focus_))
            return {};
        return shownRect(focus_);
    }

    [[nodiscard]] Cover cover(const QRect& place, const QRect& focus, const QList<QRect>& actions,
                              const QList<QRect>& controls) const
    {
        Cover c;
        c.focus = overlap(place, focus);
        for (const QRect& a : actions)
            c.actions += overlap(place, a);
        for (const QRect& r : controls)
            c.controls += place.intersects(r) ? 1 : 0;
        return c;
    }

    // The Tab stops of the page in view, in window coordinates.
    [[nodiscard]] QList<QRect> controlRects() const
    {
        QList<QRect> out;
        for (QWidget* w : scope()->findChildren<QWidget*>()) {
            if (w == this || isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
                continue;
            const QRect r = shownRect(w);
            if (!r.isEmpty())
                out << r;
        }
        return out;
    }

    // keep: stay where it is while it covers neither the keyboard's control nor an action bar.
    void place(bool keep)
    {
        if (closed_)
            return;
        const QRect focus = focusRect();
        const QList<QRect> actions = actionRects();
        if (keep && window_->rect().contains(geometry()) && cover(geometry(), focus, actions, {}) == Cover{})
            return;

        const QRect area = scope() == window_ ? window_->rect() : shownRect(scope());
        const int width = std::max(std::min(area.width() - 32, 560), std::min(window_->width() - 32, 200));
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        const int x = area.left() + (area.width() - width) / 2;
        const auto across = [&](const QRect& r) { return r.right() >= x && r.left() < x + width; };

        // Above the page's foot and below its head, clear of the action bars there (a bottom bar, a
        // floating button above it, the top bar).
        int bottom = area.bottom() + 1 - 16;
        int top = area.top() + 16;
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect& a : actions) {
                if (!across(a))
                    continue;
                if (a.bottom() >= bottom - 24 && a.top() < bottom && a.top() > area.center().y()) {
                    bottom = a.top() - 12;
                    moved = true;
                }
                if (a.top() <= top + 24 && a.bottom() >= top && a.bottom() < area.center().y()) {
                    top = a.bottom() + 1 + 12;
                    moved = true;
                }
            }
        }
        QList<int> tops{bottom - height, top};
        if (!focus.isEmpty()) {
            tops << focus.bottom() + 1 + 12 << focus.top() - 12 - height;
        }
        const QList<QRect> controls = controlRects();
        QRect best;
        Cover bestCover;
        for (int i = 0; i < tops.size(); ++i) {
            const QRect candidate(x, tops[i], width, height);
            // Beside the keyboard's control only where it lies whole between the page's head and foot.
            if (i >= 2 && (candidate.top() < top || candidate.bottom() + 1 > bottom))
                continue;
            const Cover c = cover(candidate, focus, actions, controls);
            if (best.isNull() || c < bestCover) {
                best = candidate;
                bestCover = c;
            }
        }
        setGeometry(best);
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> page_;
    QPointer<QWidget> focus_;
    QList<QMetaObject::Connection> scrolls_;
    bool settled_ = false;
    bool closed_ = false;
    bool placePending_ = false;
    bool keepPlace_ = true;
};

} // namespace

void markPage(QWidget* page)
{
    page->setProperty(pageMark, true);
}

void markPageActions(QWidget* actions)
{
    actions->setProperty(actionsMark, true);
}

void toast(QWidget* context, const QString& message, bool error)
{
    QWidget* window = context->window();
    for (QFrame* old : window->findChildren<QFrame*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    new Toast(window, context, message, error);
}

// --- Alert-style dialogs ---------------------------------------------------------------------------

DialogParts dialogParts(const QString& title)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 18);
    column->setSpacing(14);
    auto* heading = textLabel(title, theme::Text::headlineSmall, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("dialog_title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* body = new QVBoxLayout;
    body->setSpacing(10);
    column->addLayout(body);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return {content, body, buttons};
}

namespace {

QPushButton* cancelButton(Overlay* overlay, const QString& text, const QVariant& value = {})
{
    auto* cancel = textButton(text);
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay, value] { overlay->finish(value); });
    return cancel;
}

Overlay* openAlert(QWidget* context, const DialogParts& a, const char* name, int maxWidth)
{
    auto* overlay = new Overlay(context, a.content, {.placement = Overlay::Placement::dialog, .maxWidth = maxWidth});
    overlay->setObjectName(QString::fromLatin1(name));
    return overlay;
}

} // namespace

Overlay* confirm(QWidget* context, const QString& title, const QString& confirmLabel,
                 std::function<void(bool)> answer, const ConfirmOptions& options)
{
    DialogParts a = dialogParts(title);
    if (!options.message.isEmpty()) {
        auto* message = label(options.message, "muted");
        message->setObjectName(QStringLiteral("dialog_message"));
        message->setWordWrap(true);
        a.body->addWidget(message);
    }
    Overlay* overlay = openAlert(context, a, "confirm", 440);
    QPushButton* cancel = cancelButton(overlay, i18n::tr(QStringLiteral("Cancel")), false);
    a.buttons->addWidget(cancel);
    auto* ok = options.danger ? dangerButton(confirmLabel) : filledButton(confirmLabel);
    ok->setObjectName(QStringLiteral("dialog_ok"));
    QObject::connect(ok, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    a.buttons->addWidget(ok);
    QObject::connect(overlay, &Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.toBool());
    });
    // A question whose yes throws work away or moves money opens on "Cancel": a key pressed out of habit
    // (Enter, Space) then keeps things as they were. Enter, like Space, presses whichever answer has the
    // keyboard.
    QPushButton* safe = options.danger || options.safeFirst ? cancel : ok;
    cancel->setAutoDefault(true);
    ok->setAutoDefault(true);
    safe->setDefault(true);
    overlay->open();
    safe->setFocus();
    return overlay;
}

Overlay* promptText(QWidget* context, const QString& title, const QString& fieldLabel,
                    std::function<void(std::optional<QString>)> answer, const PromptOptions& options)
{
    DialogParts a = dialogParts(title);
    auto* field = new AppField(fieldLabel, {.text = options.initial, .number = options.number, .autofocus = true});
    field->setObjectName(QStringLiteral("prompt_field"));
    a.body->addWidget(field);
    Overlay* overlay = openAlert(context, a, "prompt", 440);
    a.buttons->addWidget(cancelButton(overlay, i18n::tr(QStringLiteral("Cancel"))));
    auto* ok = filledButton(options.ok.isEmpty() ? i18n::tr(QStringLiteral("Save")) : options.ok);
    ok->setObjectName(QStringLiteral("dialog_ok"));
    // An empty text is still an answer (a QVariant holding a QString); only closing answers nothing.
    auto submit = [overlay, field] { overlay->finish(QVariant::fromValue(field->text())); };
    QObject::connect(ok, &QPushButton::clicked, overlay, submit);
    QObject::connect(field, &AppField::submitted, overlay, submit);
    a.buttons->addWidget(ok);
    QObject::connect(overlay, &Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    overlay->open();
    field->input()->setFocus();
    return overlay;
}

QDate firstPickableDate() { return {2015, 1, 1}; }
QDate lastPickableDate(int daysAhead) { return QDate::currentDate().addDays(daysAhead); }

namespace {

QCalendarWidget* calendar(const QDate& first, const QDate& last)
{
    auto* cal = new QCalendarWidget;
    cal->setObjectName(QStringLiteral("calendar"));
    cal->setGridVisible(false);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    cal->setDateRange(first, last);
    cal->setMinimumSize(300, 280);
    // Our own month arrows in place of the style's.
    const std::pair<const char*, Icon> arrows[] = {{"qt_calendar_prevmonth", Icon::chevronLeft},
                                                   {"qt_calendar_nextmonth", Icon::chevronRight}};
    for (const auto& [name, icon] : arrows) {
        if (auto* button = cal->findChild<QToolButton*>(QString::fromLatin1(name))) {
            setThemedIcon(button, icon, theme::Role::text);
            button->setIconSize(QSize(20, 20));
        }
    }
    QTextCharFormat weekend;
    weekend.setForeground(theme::current().text);
    cal->setWeekdayTextFormat(Qt::Saturday, weekend);
    cal->setWeekdayTextFormat(Qt::Sunday, weekend);
    return cal;
}

// The header of the pickers: a small caption over the chosen value in a large style.
QLabel* pickerHeader(QVBoxLayout* column, const QString& caption)
{
    column->addWidget(label(caption, "muted"));
    auto* value = textLabel(QString(), theme::Text::headlineSmall, QFont::DemiBold);
    value->setObjectName(QStringLiteral("picker_value"));
    column->addWidget(value);
    return value;
}

} // namespace

Overlay* pickDate(QWidget* context, const QDate& initial, std::function<void(std::optional<QDate>)> answer)
{
    // The toolkit's own picker texts stay in English whatever the language.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(8);
    QLabel* value = pickerHeader(column, QStringLiteral("Select date"));
    QCalendarWidget* cal = calendar(firstPickableDate(), lastPickableDate());
    cal->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
    column->addWidget(cal, 1);
    auto showValue = [value, cal] { value->setText(cal->selectedDate().toString(QStringLiteral("ddd, d MMM yyyy"))); };
    showValue();
    QObject::connect(cal, &QCalendarWidget::selectionChanged, value, showValue);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* overlay = new Overlay(context, content, {.maxWidth = 380});
    overlay->setObjectName(QStringLiteral("date_picker"));
    buttons->addWidget(cancelButton(overlay, QStringLiteral("Cancel")));
    auto* ok = textButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("dialog_ok"));
    buttons->addWidget(ok);
    auto pick = [overlay, cal] { overlay->finish(cal->selectedDate()); };
    QObject::connect(ok, &QPushButton::clicked, overlay, pick);
    QObject::connect(cal, &QCalendarWidget::activated, overlay, pick);
    QObject::connect(overlay, &Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.isValid() ? std::optional<QDate>(v.toDate()) : std::nullopt);
    });
    overlay->open();
    cal->setFocus();
    return overlay;
}

Overlay* pickDateRange(QWidget* context, const DateRange& initial, const QDate& first, const QDate& last,
                       std::function<void(std::optional<std::pair<QDate, QDate>>)> answer)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(8);
    QLabel* value = pickerHeader(column, QStringLiteral("Select range"));
    QCalendarWidget* cal = calendar(first, last);
    column->addWidget(cal, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The period being picked: the first tap sets the start, the second the end (swapped when earlier).
    struct Pick {
        QDate start, end;
    };
    auto pick = std::make_shared<Pick>();
    if (initial.from.isValid() && initial.to.isValid()) {
        pick->start = initial.from;
        pick->end = initial.to;
        cal->setSelectedDate(initial.to);
    }
    auto paint = [cal, value, pick] {
        cal->setDateTextFormat(QDate(), QTextCharFormat());
        const theme::Theme& t = theme::current();
        QTextCharFormat inside;
        inside.setBackground(theme::withAlpha(t.scheme.primary, 0.16));
        QTextCharFormat edge;
        edge.setBackground(t.scheme.primary);
        edge.setForeground(t.scheme.onPrimary);
        if (pick->start.isValid() && pick->end.isValid())
            for (QDate d = pick->start; d <= pick->end && d.isValid(); d = d.addDays(1))
                cal->setDateTextFormat(d, inside);
        for (const QDate& d : {pick->start, pick->end})
            if (d.isValid())
                cal->setDateTextFormat(d, edge);
        const QString format = QStringLiteral("d MMM yyyy");
        value->setText((pick->start.isValid() ? pick->start.toString(format) : QStringLiteral("Start date")) + QStringLiteral(" \u2013 ")
                       + (pick->end.isValid() ? pick->end.toString(format) : QStringLiteral("End date")));
    };
    paint();
    QObject::connect(cal, &QCalendarWidget::clicked, cal, [pick, paint](const QDate& day) {
        if (!pick->start.isValid() || pick->end.isValid()) {
            pick->start = day;
            pick->end = QDate();
        } else if (day < pick->start) {
            pick->end = pick->start;
            pick->start = day;
        } else {
            pick->end = day;
        }
        paint();
    });

    auto* overlay = new Overlay(context, content, {.maxWidth = 380});
    overlay->setObjectName(QStringLiteral("date_range_picker"));
    buttons->addWidget(cancelButton(overlay, QStringLiteral("Cancel")));
    auto* ok = textButton(QStringLiteral("Save"));
    ok->setObjectName(QStringLiteral("dialog_ok"));
    buttons->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, overlay, [overlay, pick] {
        if (!pick->start.isValid())
            return;
        overlay->finish(QVariantList{pick->start, pick->end.isValid() ? pick->end : pick->start});
    });
    QObject::connect(overlay, &Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (!answer)
            return;
        if (!v.isValid()) {
            answer(std::nullopt);
            return;
        }
        const QVariantList days = v.toList();
        answer(std::make_pair(days.at(0).toDate(), days.at(1).toDate()));
    });
    overlay->open();
    cal->setFocus();
    return overlay;
}

Overlay* showPanel(QWidget* context, const std::function<QWidget*(Overlay* panel)>& build,
                   std::function<void(const QVariant&)> answer, int width)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    const bool tablet = isTablet(context);
    Overlay::Options options;
    if (tablet) {
        options.maxWidth = width;
        options.maxHeight = 0.85;
    } else {
        options.placement = Overlay::Placement::sheet;
        options.maxWidth = context->window()->width();
        options.sheetHeight = 0.88;
    }
    auto* overlay = new Overlay(context, holder, options);
    overlay->setObjectName(QStringLiteral("panel"));
    column->addWidget(build(overlay));
    QObject::connect(overlay, &Overlay::finished, overlay, [answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v);
    });
    overlay->open();
    return overlay;
}

} // namespace ui
