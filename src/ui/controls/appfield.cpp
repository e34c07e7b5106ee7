/*
 * Builds a labelled input: a label, then a row with either a one-line QLineEdit or, when lines is
 * above one, a QPlainTextEdit, plus an optional trailing widget, then a hidden error label. Only
 * one of line_ and multi_ is created, and input(), text() and setText() dispatch on whichever is
 * non-null. The field filters its own input's events to turn left-button releases into onTap, to
 * place the prefix on resize and to refit the multi-line height when style or font changes.
 * validate() runs the optional validator, shows its message and flags the input invalid. Once an
 * error is showing, every edit re-validates so the message clears as soon as the text is
 * acceptable.
 */
#include "ui/controls/appfield.h"

#include "ui/controls/helpers.h"

#include "ui/controls/buttons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

AppField::AppField(const QString& label, const Options& options, QWidget* parent)
    : QWidget(parent), options_(options)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label_ = ui::label(label, "fieldLabel");
    label_->setObjectName(QStringLiteral("field_label"));
    column->addWidget(label_);
    // An empty label is hidden, but it still exists as the buddy and for labelText.
    label_->setVisible(!label.isEmpty());

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (options.lines > 1) {
        multi_ = new QPlainTextEdit(options.text);
        multi_->setPlaceholderText(options.hint);
        // Tab moves focus instead of inserting a tab character.
        multi_->setTabChangesFocus(true);
        // fitLines runs again from the event filter when the input is polished or its font
        // changes, because the style sheet can replace this height.
        fitLines();
        multi_->setReadOnly(options.readOnly);
        label_->setBuddy(multi_);
        connect(multi_, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT changed(multi_->toPlainText()); });
        row->addWidget(multi_, 1);
    } else {
        line_ = new QLineEdit(options.text);
        line_->setPlaceholderText(options.hint);
        line_->setReadOnly(options.readOnly);
        line_->setClearButtonEnabled(false);
        if (options.number || options.integer) {
            // The pattern restricts characters, not format: "1.2.-3" passes the number pattern, so
            // range and format checks belong in the validator option.
            const QString pattern = options.number ? QStringLiteral("[0-9.\\-]*") : QStringLiteral("[0-9]*");
            line_->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), line_));
            line_->setInputMethodHints(options.number && !options.integer
                                           ? Qt::ImhFormattedNumbersOnly | Qt::ImhNoAutoUppercase
                                           : Qt::ImhDigitsOnly | Qt::ImhNoAutoUppercase);
            // Selecting everything on focus lets typing replace the old number.
            ui::selectAllOnFocus(line_);
        } else if (options.capitals == Capitals::characters) {
            line_->setInputMethodHints(Qt::ImhUppercaseOnly);
        } else if (options.capitals == Capitals::none) {
            line_->setInputMethodHints(Qt::ImhNoAutoUppercase);
        }
        if (!options.prefix.isEmpty()) {
            // The prefix is a child of the line edit, drawn over its left side, and mouse events
            // pass through it to the edit.
            prefix_ = new QLabel(options.prefix, line_);
            prefix_->setObjectName(QStringLiteral("field_prefix"));
            prefix_->setProperty("kind", QStringLiteral("muted"));
            prefix_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        label_->setBuddy(line_);
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& t) {
            // The field re-validates only while an error is showing, so no message appears while a
            // first value is still being typed.
            if (!error_->isHidden())
                validate();
            Q_EMIT changed(t);
        });
        // The first lambda reports whether anything is connected to submitted; the second emits it
        // with the current text.
        ui::submitOnEnter(
            line_, this, [this] { return isSignalConnected(QMetaMethod::fromSignal(&AppField::submitted)); },
            [this] { Q_EMIT submitted(line_->text()); });
        row->addWidget(line_, 1);
    }
    input()->setObjectName(QStringLiteral("field_input"));
    input()->setEnabled(options.enabled);
    // The field watches its own input; see eventFilter.
    input()->installEventFilter(this);
    if (options.onTap)
        input()->setCursor(Qt::PointingHandCursor);
    if (options.trailing)
        row->addWidget(options.trailing, 0, Qt::AlignVCenter);
    column->addLayout(row);

    error_ = ui::label(QString(), "error");
    error_->setObjectName(QStringLiteral("field_error"));
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);
    // Focusing the field passes focus to its input.
    setFocusProxy(input());
}

QWidget* AppField::input() const
{
    // The constructor always creates exactly one of the two, so this never returns null.
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multi_);
}

QString AppField::text() const { return line_ ? line_->text() : multi_->toPlainText(); }

void AppField::setText(const QString& text)
{
    if (line_)
        line_->setText(text);
    else
        multi_->setPlainText(text);
}

QString AppField::labelText() const { return label_->text(); }

// A hidden error counts as none even if old text remains in the label.
QString AppField::error() const { return error_->isHidden() ? QString() : error_->text(); }

bool AppField::validate()
{
    const QString message = options_.validator ? options_.validator(text()) : QString();
    error_->setText(message);
    error_->setVisible(!message.isEmpty());
    ui::setFlag(input(), "invalid", !message.isEmpty());
    return message.isEmpty();
}

void AppField::placePrefix()
{
    if (!prefix_ || !line_)
        return;
    prefix_->adjustSize();
    const int inset = 14;
    // The prefix sits 14 px in and is centred vertically. The left text margin is the prefix
    // width, so typed text starts after it.
    prefix_->move(inset, (line_->height() - prefix_->height()) / 2);
    line_->setTextMargins(prefix_->width(), 0, 0, 0);
}

void AppField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The prefix is placed on every show as well as on each resize of the input.
    placePrefix();
    if (options_.autofocus && !focusedOnce_) {
        focusedOnce_ = true;
        // Focus is deferred to the next event-loop turn, after the widget is shown. The input is
        // the timer's context, so the call is dropped if the input is destroyed first.
        // focusedOnce_ limits this to the first show.
        QTimer::singleShot(0, input(), [w = input()] { w->setFocus(Qt::OtherFocusReason); });
    }
}

bool AppField::eventFilter(QObject* watched, QEvent* event)
{
    // The release, not the press, triggers onTap. Returning true keeps the input from handling
    // that release itself. Other buttons fall through.
    if (watched == input() && event->type() == QEvent::MouseButtonRelease && options_.onTap && input()->isEnabled()) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            options_.onTap();
            return true;
        }
    }
    if (watched == input() && event->type() == QEvent::Resize)
        placePrefix();
    // The style sheet's minimum height for inputs replaces the field's own when it is applied.
    if (watched == multi_ && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
                              event->type() == QEvent::FontChange))
        fitLines();
    return QWidget::eventFilter(watched, event);
}

// A multi-line field shows its lines whole: the line height of its font times the lines, with the inset
// of 14 above and below.
void AppField::fitLines()
{
    // With a line spacing of 20 px and 3 lines, the height is 20 × 3 + 2 × 14 = 88 px.
    if (multi_)
        multi_->setFixedHeight(multi_->fontMetrics().lineSpacing() * options_.lines + 2 * 14);
}
