#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// A labelled form field: the label above a one-line (or multi-line) input, an optional prefix such as
// "₹ ", a trailing control, and an error line under it when the validator objects. Number fields take
// only 0-9, "." and "-"; integer fields only digits.
class AppField : public QWidget {
    Q_OBJECT
public:
    enum class Capitals { none, sentences, words, characters };
    struct Options {
        QString text{};
        QString hint{};
        bool number = false;
        bool integer = false;
        QString prefix{};
        QWidget* trailing = nullptr;
        int lines = 1;
        // The message shown under the field for a text that is not acceptable; empty when it is.
        std::function<QString(const QString&)> validator{};
        bool autofocus = false;
        Capitals capitals = Capitals::sentences;
        bool readOnly = false;
        bool enabled = true;
        std::function<void()> onTap{}; // a tap on the field (read-only fields that open a picker)
    };

    AppField(const QString& label, const Options& options, QWidget* parent = nullptr);
    explicit AppField(const QString& label, QWidget* parent = nullptr) : AppField(label, Options{}, parent) {}

    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    [[nodiscard]] QString labelText() const;
    // Runs the validator, shows or clears its message; true when the text is acceptable.
    bool validate();
    [[nodiscard]] QString error() const;
    // The one-line input (null for a multi-line field) and the multi-line one (null for a one-line field).
    [[nodiscard]] QLineEdit* lineEdit() const { return line_; }
    [[nodiscard]] QPlainTextEdit* textEdit() const { return multi_; }
    [[nodiscard]] QWidget* input() const;

Q_SIGNALS:
    void changed(const QString& text);
    void submitted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placePrefix();
    void fitLines();
    Options options_;
    QLabel* label_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
    QLabel* prefix_ = nullptr;
    QLabel* error_;
    bool focusedOnce_ = false;
};
