/*
 * Wraps a QLineEdit that has a search icon laid over its left side, passing textChanged on as
 * changed and Enter as submitted. The icon is a child of the edit that lets mouse events through;
 * the box filters the edit's resize events to keep the icon centred vertically. Focus given to the
 * box goes to the edit, and with autofocus the first show moves focus there once.
 */
#include "ui/controls/searchbox.h"

#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTimer>

SearchBox::SearchBox(const Options& options, QWidget* parent) : QWidget(parent), autofocus_(options.autofocus)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    edit_ = new QLineEdit;
    edit_->setObjectName(QStringLiteral("search_input"));
    edit_->setProperty("kind", QStringLiteral("search"));
    edit_->setPlaceholderText(options.hint);
    edit_->setInputMethodHints(Qt::ImhNoAutoUppercase);
    edit_->setClearButtonEnabled(true);
    auto* icon = new ui::IconView(Icon::search, 20, theme::Role::muted, edit_);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->move(13, 0);
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    if (options.trailing)
        row->addWidget(options.trailing);
    connect(edit_, &QLineEdit::textChanged, this, &SearchBox::changed);
    // The first callback reports whether any slot is connected to submitted; the second emits it
    // with the edit's current text.
    ui::submitOnEnter(
        edit_, this, [this] { return isSignalConnected(QMetaMethod::fromSignal(&SearchBox::submitted)); },
        [this] { Q_EMIT submitted(edit_->text()); });
    setFocusProxy(edit_);
}

QString SearchBox::text() const { return edit_->text(); }
void SearchBox::setText(const QString& text) { edit_->setText(text); }

void SearchBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (autofocus_) {
        // Cleared first, so showing the box again later does not take the focus back.
        autofocus_ = false;
        // Deferred through the event loop so focus is set after the show completes. The edit is
        // the context object, so the call is dropped if the edit is destroyed first.
        QTimer::singleShot(0, edit_, [e = edit_] { e->setFocus(Qt::OtherFocusReason); });
    }
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::Resize)
        if (auto* icon = edit_->findChild<ui::IconView*>())
            icon->move(13, (edit_->height() - icon->height()) / 2);
    return QWidget::eventFilter(watched, event);
}
