#pragma once

#include <QAbstractButton>

#include <functional>

// A full-width row with a semi-bold title, a grey subtitle under it and a switch at the end. A tap
// anywhere on the row toggles and calls onChange with the new value; without onChange it is disabled.
class SettingSwitch : public QAbstractButton {
    Q_OBJECT
public:
    SettingSwitch(const QString& title, const QString& subtitle, bool value,
                  std::function<void(bool)> onChange = {}, QWidget* parent = nullptr);

    [[nodiscard]] bool value() const { return isChecked(); }
    // Shows a value read again (no callback).
    void setValue(bool value);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(bool)> onChange_;
    QWidget* knob_;
};
