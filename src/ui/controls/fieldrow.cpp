/*
 * Lines up form fields in a box layout whose direction follows the window width through
 * WindowWidthWatch: left to right at tablet width, top to bottom below it. Each field's
 * "field_label" child is filtered, so that a restyle, show or hide of a label, or the row's own
 * show, re-runs lineUpLabels. Side by side, that gives each visible label the tallest one's
 * height; stacked, it drops them back to 0.
 */
#include "ui/controls/fieldrow.h"

#include "ui/controls/helpers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace {

// The label an application field shows above its box.
QLabel* labelOf(QWidget* field)
{
    // findChild searches all descendants and returns the first label of that name, or null.
    return field->findChild<QLabel*>(QStringLiteral("field_label"));
}

} // namespace

FieldRow::FieldRow(const QList<QWidget*>& fields, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("field_row"));
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    for (QWidget* field : fields) {
        layout_->addWidget(field, 1, Qt::AlignTop);
        // A label restyled (the text size, the theme), shown or hidden measures again.
        if (QLabel* label = labelOf(field))
            label->installEventFilter(this);
    }
    auto* watch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    // Called once here, since the watch reports only later changes to the width.
    arrange(watch->width());
}

bool FieldRow::isStacked() const { return layout_->direction() == QBoxLayout::TopToBottom; }

void FieldRow::arrange(int windowWidth)
{
    layout_->setDirection(ui::isTabletWidth(windowWidth) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    lineUpLabels();
}

void FieldRow::lineUpLabels()
{
    QList<QLabel*> labels;
    int tallest = 0;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* field = layout_->itemAt(i)->widget())
            if (QLabel* label = labelOf(field); label && !label->isHidden()) {
                labels << label;
                tallest = std::max(tallest, label->sizeHint().height());
            }
    // For example, labels 20 and 26 high side by side both get 26; stacked, or with fewer than two
    // visible labels, 0 lets each keep its own height.
    const int height = isStacked() || labels.size() < 2 ? 0 : tallest;
    for (QLabel* label : labels)
        if (label->minimumHeight() != height)
            label->setMinimumHeight(height);
}

bool FieldRow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PolishRequest:
    case QEvent::Show:
    case QEvent::Hide:
        lineUpLabels();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FieldRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    lineUpLabels();
}
