#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;

// A labelled drop-down list, lined up with AppField: the label above, the list below. Each entry has a
// stored value and the text shown. Choosing an entry emits chosen(value); setValue selects quietly.
class ChoiceField : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString text;
    };
    ChoiceField(const QString& label, QList<Choice> choices, const QString& value, QWidget* parent = nullptr);

    [[nodiscard]] QString value() const;
    // Selects the entry of value; an unknown value leaves the selection as it is.
    void setValue(const QString& value);
    [[nodiscard]] QComboBox* combo() const { return combo_; }
    [[nodiscard]] QString labelText() const;

Q_SIGNALS:
    void chosen(const QString& value);

private:
    QLabel* label_;
    QComboBox* combo_;
};
