#include "ui/controls/apppage.h"

#include "core/i18n.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/focus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

// Escape leaves a page that has a way back, as its back arrow does; when the page holds unsaved work it
// asks first, so that a stray key never throws away a half-filled form. A form says itself whether what
// it would save differs from what it opened with; on other pages, text typed into one of their fields
// counts. Escape reaches the page only when nothing inside took it (an open list, a field's own use, a
// page's own Escape).
class EscapeLeaves : public QObject {
public:
    EscapeLeaves(QWidget* page, std::function<void()> leave) : QObject(page), page_(page), leave_(std::move(leave))
    {
        // On the application: typing happens in the page's fields, and Escape comes to the page itself
        // only after they passed it on.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Text an input method commits (how Hindi is typed) arrives without a key press.
        if (event->type() == QEvent::InputMethod) {
            if (!typed_ && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty() && typesInto(watched))
                typed_ = true;
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == page_ || holdsPage(watched)) {
            if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !page_->isVisible())
                return false;
            leave();
            return true;
        }
        if (!typed_ && !key->text().isEmpty() && key->text().at(0).isPrint() && typesInto(watched))
            typed_ = true;
        return false;
    }

public:
    std::function<bool()> unsaved;

private:
    // Whether leaving now loses work.
    [[nodiscard]] bool holdsWork() const { return unsaved ? unsaved() : typed_; }

private:
    // The screen around the page (up to the navigator holding it): a key that reaches it while the
    // screen itself has the focus is the page's too.
    bool holdsPage(QObject* watched) const
    {
        for (QWidget* p = page_->parentWidget(); p && !p->isWindow() && !qobject_cast<QStackedWidget*>(p); p = p->parentWidget())
            if (p == watched)
                return true;
        return false;
    }

    // A text field of this page that takes the key.
    bool typesInto(QObject* watched) const
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !page_->isAncestorOf(w))
            return false;
        // A search is not a change to keep.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            return !line->isReadOnly() && line->objectName() != u"search_input";
        if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            return !text->isReadOnly();
        if (auto* text = qobject_cast<QTextEdit*>(w))
            return !text->isReadOnly();
        return qobject_cast<QAbstractSpinBox*>(w) != nullptr;
    }

    void leave()
    {
        if (!holdsWork()) {
            leave_();
            return;
        }
        QPointer<EscapeLeaves> self(this);
        ui::confirm(page_, i18n::tr(QStringLiteral("Discard changes?")), i18n::tr(QStringLiteral("Discard")),
                    [self](bool discard) {
                        if (discard && self)
                            self->leave_();
                    },
                    {.danger = true, .message = i18n::tr(QStringLiteral("The changes on this page will be lost."))});
    }

    QWidget* page_;
    std::function<void()> leave_;
    bool typed_ = false;
};

AppPage::AppPage(const QString& title, QWidget* body, const Options& options, QWidget* parent)
    : QWidget(parent), body_(body), fab_(options.fab), bottomBar_(options.bottomBar)
{
    setObjectName(QStringLiteral("app_page"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    bar_ = new QFrame;
    bar_->setObjectName(QStringLiteral("app_bar"));
    bar_->setProperty("kind", QStringLiteral("appbar"));
    bar_->setMinimumHeight(64);
    auto* barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(options.onBack ? 8 : 16, 8, 12, 8);
    barRow->setSpacing(4);
    if (options.onBack) {
        auto* back = ui::iconButton(Icon::back, i18n::tr(QStringLiteral("Back")));
        back->setObjectName(QStringLiteral("app_bar_back"));
        connect(back, &QToolButton::clicked, this, [onBack = options.onBack] { onBack(); });
        barRow->addWidget(back);
        barRow->addSpacing(4);
        escape_ = new EscapeLeaves(this, options.onBack);
    }
    title_ = ui::textLabel(title, theme::Text::titleLarge, QFont::Bold);
    title_->setObjectName(QStringLiteral("app_bar_title"));
    auto spacing = [this] {
        QFont f = title_->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        title_->setFont(f);
    };
    spacing();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, title_, spacing);
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(title_, 1);
    for (QWidget* action : options.actions)
        barRow->addWidget(action);
    column->addWidget(bar_);

    // The body: centred, at most maxWidth wide, padded; the scroll area takes the rest of the height.
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("app_page_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::keepFocusInView(scroll_);
    // The body takes no Tab stop of its own: a page whose body holds nothing the keyboard can reach (a
    // statement) scrolls by Page Up and Page Down from its top bar.
    ui::scrollByPageKeys(this);
    auto* canvas = new QWidget;
    canvas->setProperty("kind", QStringLiteral("transparent"));
    auto* canvasRow = new QHBoxLayout(canvas);
    if (options.padded)
        canvasRow->setContentsMargins(16, 8, 16, 96);
    else
        canvasRow->setContentsMargins(0, 0, 0, 0);
    canvasRow->addStretch(0);
    body->setMaximumWidth(options.maxWidth);
    canvasRow->addWidget(body, 1, Qt::AlignTop);
    canvasRow->addStretch(0);
    column->addWidget(scroll_, 1);
    // The scroll area takes the body when the page is first polished: taking it polishes the whole body
    // under the style sheet, and every move of a polished page into a new parent (the screen, the
    // navigation's stack) would polish all of it again. Until then the body waits as a hidden child.
    canvas_ = canvas;
    canvas->setParent(this);
    canvas->hide();
    scroll_->viewport()->setAutoFillBackground(false);
    // The bar gets its hairline once content scrolls under it.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { ui::setFlag(bar_, "scrolled", value > 0); });

    if (bottomBar_) {
        column->addWidget(bottomBar_);
        ui::markPageActions(bottomBar_);
    }
    if (fab_) {
        ui::markPageActions(fab_);
        fab_->setParent(this);
        fab_->raise();
    }
}

bool AppPage::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && canvas_) {
        QWidget* canvas = std::exchange(canvas_, nullptr);
        scroll_->setWidget(canvas);
        canvas->setAutoFillBackground(false);
    }
    return QWidget::event(event);
}

void AppPage::setTitle(const QString& title) { title_->setText(title); }

void AppPage::setUnsaved(std::function<bool()> unsaved)
{
    if (escape_)
        escape_->unsaved = std::move(unsaved);
}
QString AppPage::title() const { return title_->text(); }

void AppPage::placeFab()
{
    if (!fab_)
        return;
    fab_->adjustSize();
    const int bottom = bottomBar_ ? bottomBar_->y() : height();
    fab_->move(width() - fab_->width() - 16, bottom - fab_->height() - 16);
    fab_->raise();
}

void AppPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}
