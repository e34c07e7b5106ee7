#pragma once

#include <QDate>
#include <QFrame>

class QLabel;
class QToolButton;

// A field-like box with a label and a date ("dd MMM yyyy", or "—" when none). A tap opens the date
// picker; when clearable and set, a clear button at the end reports no date. Reports each change
// through changed (a null QDate for none); closing the picker reports nothing.
class DateField : public QFrame {
    Q_OBJECT
public:
    DateField(const QString& label, const QDate& date, bool clearable = false, QWidget* parent = nullptr);

    void setDate(const QDate& date);
    [[nodiscard]] QDate date() const { return date_; }
    [[nodiscard]] QString shownText() const;

Q_SIGNALS:
    void changed(const QDate& date);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    void openPicker();
    QDate date_;
    bool clearable_;
    QLabel* value_;
    QToolButton* clear_;
    QWidget* calendarIcon_;
    QFrame* box_;
};
