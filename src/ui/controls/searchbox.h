#pragma once

#include <QWidget>

class QLineEdit;

// A one-line search field with a search icon in front, the hint, and an optional trailing button.
// Reports every change and the submission (Enter).
class SearchBox : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint{};
        bool autofocus = false;
        QWidget* trailing = nullptr;
    };
    explicit SearchBox(const Options& options, QWidget* parent = nullptr);
    explicit SearchBox(QWidget* parent = nullptr) : SearchBox(Options{}, parent) {}

    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }

Q_SIGNALS:
    void changed(const QString& text);
    void submitted(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    bool autofocus_;
};
