/*
 * Builds a row with the label on the left and a mouse-selectable, right-aligned value, then
 * reapplies theme fonts through refresh() now and on each theme change.
 */
#include "ui/controls/kv.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

KV::KV(const QString& label, const QString& value, const Options& options, QWidget* parent)
    : QWidget(parent), options_(options)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    label_ = new QLabel(label);
    label_->setObjectName(QStringLiteral("kv_label"));
    value_ = new QLabel(value);
    value_->setObjectName(QStringLiteral("kv_value"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label_, 1);
    row->addWidget(value_);
    refresh();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &KV::refresh);
}

void KV::setValue(const QString& value) { value_->setText(value); }

void KV::refresh()
{
    const theme::Theme& t = theme::current();
    label_->setFont(t.font(14, options_.emphasised ? QFont::Bold : QFont::Normal));
    // Only a plain row is tagged with the muted kind; an emphasised label keeps the default
    // styling.
    if (!options_.emphasised)
        label_->setProperty("kind", QStringLiteral("muted"));
    value_->setFont(t.font(options_.emphasised ? 16 : 14, options_.emphasised ? QFont::Bold : QFont::Medium));
    // Applied only when a colour was given; otherwise the value keeps the palette's text colour.
    if (options_.valueColor.isValid())
        value_->setStyleSheet(QStringLiteral("color: %1;").arg(options_.valueColor.name()));
}
