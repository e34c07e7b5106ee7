/*
 * A focusable frame that shows a date in a field-styled box, ending in either a clear button or a
 * calendar icon. A left click released inside it, or Space, Return or Enter, opens the date
 * picker. A picked date, or a press of clear, goes through setDate and then emits changed. setDate
 * alone emits nothing, and refresh keeps the text and the end widget in step with date_.
 */
#include "ui/controls/datefield.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

DateField::DateField(const QString& label, const QDate& date, bool clearable, QWidget* parent)
    : QFrame(parent), date_(date), clearable_(clearable)
{
    setObjectName(QStringLiteral("date_field"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = ui::label(label, "fieldLabel");
    caption->setObjectName(QStringLiteral("field_label"));
    column->addWidget(caption);
    // With an empty label the caption is hidden, so no blank line stands above the box.
    caption->setVisible(!label.isEmpty());

    // The box is styled as an input so that it lines up with the text fields beside it.
    auto* box = box_ = new QFrame;
    box->setObjectName(QStringLiteral("date_box"));
    box->setProperty("kind", QStringLiteral("field"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 0, 6, 0);
    value_ = new QLabel;
    value_->setObjectName(QStringLiteral("date_value"));
    row->addWidget(value_, 1);
    clear_ = ui::iconButton(Icon::close, i18n::tr(QStringLiteral("Clear")), nullptr, theme::Role::muted);
    clear_->setObjectName(QStringLiteral("date_clear"));
    clear_->setFixedSize(34, 34);
    clear_->setIconSize(QSize(18, 18));
    connect(clear_, &QToolButton::clicked, this, [this] {
        // setDate runs before the signal, so a listener reading date() already sees the null date.
        setDate(QDate());
        Q_EMIT changed(QDate());
    });
    row->addWidget(clear_);
    calendarIcon_ = new ui::IconView(Icon::calendar, 20, theme::Role::muted);
    row->addWidget(calendarIcon_);
    row->addSpacing(8);
    box->setFixedHeight(theme::current().fieldHeight());
    column->addWidget(box);
    refresh();
}

QString DateField::shownText() const { return date_.isValid() ? calc::dateStr(date_) : QStringLiteral("\u2014"); }

void DateField::setDate(const QDate& date)
{
    date_ = date;
    refresh();
}

void DateField::refresh()
{
    value_->setText(shownText());
    // Exactly one of the two shows: clear only when the field is clearable and holds a date, the
    // calendar icon otherwise.
    const bool canClear = clearable_ && date_.isValid();
    clear_->setVisible(canClear);
    calendarIcon_->setVisible(!canClear);
}

void DateField::openPicker()
{
    // With no date set the picker opens on today; closing it without a pick (nullopt) changes
    // nothing.
    ui::pickDate(this, date_.isValid() ? date_ : QDate::currentDate(), [this](std::optional<QDate> picked) {
        if (!picked)
            return;
        setDate(*picked);
        Q_EMIT changed(*picked);
    });
}

void DateField::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the frame, after dragging off it, opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPicker();
    QFrame::mouseReleaseEvent(event);
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    // These keys are not passed to the base, so they stay accepted and do not travel on to a
    // parent or default button.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openPicker();
        return;
    }
    QFrame::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent* event)
{
    // The flag goes on the box, the part styled as an input, and setFlag re-applies its style.
    ui::setFlag(box_, "focused", true);
    QFrame::focusInEvent(event);
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    ui::setFlag(box_, "focused", false);
    QFrame::focusOutEvent(event);
}
