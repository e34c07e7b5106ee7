/*
 * Builds a labelled drop-down whose entries keep their stored value as item data beside the shown
 * text; value and setValue translate between that value and the combo's index through the data.
 * Only a choice made by the user emits chosen, so the constructor's selection and later
 * programmatic ones stay silent.
 */
#include "ui/controls/choicefield.h"

#include "ui/controls/buttons.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

ChoiceField::ChoiceField(const QString& label, QList<Choice> choices, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label_ = ui::label(label, "fieldLabel");
    label_->setObjectName(QStringLiteral("field_label"));
    column->addWidget(label_);
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("field_input"));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(8);
    for (const Choice& c : choices)
        combo_->addItem(c.text, c.value);
    label_->setBuddy(combo_);
    column->addWidget(combo_);
    // Runs after every item is added so findData can find the starting value; an unknown value
    // keeps the first entry, which addItem selected.
    setValue(value);
    setFocusProxy(combo_);
    // activated fires for user choices only, not for setCurrentIndex.
    connect(combo_, &QComboBox::activated, this, [this](int index) { Q_EMIT chosen(combo_->itemData(index).toString()); });
}

QString ChoiceField::value() const { return combo_->currentData().toString(); }

void ChoiceField::setValue(const QString& value)
{
    const int index = combo_->findData(value);
    if (index < 0)
        return;
    // Also keeps currentIndexChanged quiet for anyone connected to combo() directly.
    const QSignalBlocker quiet(combo_);
    combo_->setCurrentIndex(index);
}

QString ChoiceField::labelText() const { return label_->text(); }
