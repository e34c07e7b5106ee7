#include "ui/controls/fieldrow.h"

#include "ui/controls/helpers.h"

#include <QBoxLayout>

FieldRow::FieldRow(const QList<QWidget*>& fields, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("field_row"));
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    for (QWidget* field : fields)
        layout_->addWidget(field, 1, Qt::AlignTop);
    auto* watch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    arrange(watch->width());
}

bool FieldRow::isStacked() const { return layout_->direction() == QBoxLayout::TopToBottom; }

void FieldRow::arrange(int windowWidth)
{
    layout_->setDirection(ui::isTabletWidth(windowWidth) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}
