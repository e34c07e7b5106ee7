#pragma once

#include "core/doc.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QComboBox;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// The building blocks of the document editor's and view's cards: the number cell, the line table's header
// and rows, the phone line card, the charge row, the titled card and the warning strip. None reads the
// database; each shows what it is given and reports edits through callbacks.
namespace docs {

// A number as cells show it: whole numbers without decimals, others to three decimals without trailing
// zeros, and a number that rounds to a whole one at three decimals as that whole number.
[[nodiscard]] QString fmtNum(double value);

// The secondary text of a line: HSN (when shown), batch and expiry, serial count, free quantity and
// description, the present ones joined by " · ".
[[nodiscard]] QString lineSubtitle(const DocLine& line, bool showHsn);

// An in-place number field that reports the number read from its text on every keystroke and holds it as
// its value until the owner gives another. Only digits and one "." can be typed. While it has the focus
// its text stays as typed; when it loses the focus, or is given a new value while unfocused, a text that
// reads differently from the value shows the value.
class NumCell : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString prefix{};
        QString suffix{};
        QString label{};
        QString hint{};
        bool blankZero = false;  // 0 shows as an empty field
        Qt::Alignment align = Qt::AlignLeft;
        bool padded = false;     // an inner margin of 10 on every side of the text
    };
    NumCell(double value, std::function<void(double)> onChanged, const Options& options, QWidget* parent = nullptr);

    [[nodiscard]] double value() const { return value_; }
    // The value as the owner now holds it (after storing, clamping or rounding what was reported).
    void setValue(double value);
    // Marks the cell as a field whose value a save refused, in the colour of a field's error.
    void setInvalid(bool invalid);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QString textFor(double value) const;
    void showValueIfDifferent();
    Options options_;
    double value_;
    std::function<void(double)> onChanged_;
    QLineEdit* edit_;
    QFrame* box_;
};

// A titled card: the title (small, bold) with an optional control at its end, then the content.
class EditorCard : public QFrame {
    Q_OBJECT
public:
    EditorCard(const std::optional<QString>& title, QWidget* child, QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

// A rounded strip on the colour at 10 % with an icon and a wrapped, semi-bold text in the colour.
class WarnBanner : public QFrame {
    Q_OBJECT
public:
    WarnBanner(const QString& text, const QColor& color, QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] QString text() const;

private:
    QLabel* text_;
};

// The widths of the line table's columns (the item column takes the rest).
namespace linecols {
inline constexpr int position = 26;
inline constexpr int qty = 84;
inline constexpr int rate = 110;
inline constexpr int disc = 74;
inline constexpr int gst = 56;
inline constexpr int amount = 112;
inline constexpr int remove = 44;
inline constexpr int gap = 8;
} // namespace linecols

// A save refused for a line: why, said under its name in the colour of a field's error, and whether
// its quantity is where it is mended (the quantity cell is then marked too).
struct LineError {
    QString reason{};
    bool onQty = false;
};

// The header row of the line table of the two-column editor.
class LineHeader : public QWidget {
    Q_OBJECT
public:
    explicit LineHeader(bool showGst, QWidget* parent = nullptr);
};

// One row of the line table: position, item (a Tab stop; a click, Enter or Space edits), quantity, rate,
// discount, GST, amount, remove. Under the item the stock warning, and the reason a save was refused for
// the line, which outweighs it.
class WideLineRow : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(double)> onQty{};
        std::function<void(double)> onRate{};
        std::function<void(double)> onDisc{};
        std::function<void()> onEdit{};
        std::function<void()> onRemove{};
    };
    // isIgst: the document levies IGST rather than CGST and SGST, which the line's amount follows.
    WideLineRow(int index, const DocLine& line, bool showGst, bool isIgst, bool showHsn, Callbacks callbacks,
                const std::optional<QString>& warning = {}, const std::optional<LineError>& error = {},
                QWidget* parent = nullptr);

    // Shows the line's new figures in place: the cells keep the focus and what is being typed in them.
    // A change between a rupee and a per-cent discount needs a new row.
    void refresh(int index, const DocLine& line, bool isIgst, const std::optional<QString>& warning,
                 const std::optional<LineError>& error = {});
    // Whether the row shows its discount as a rupee amount (changed in the line editor only).
    [[nodiscard]] bool showsDiscountAmount() const { return discAmount_ != nullptr; }

    // The details text under the name: the unit and lineSubtitle.
    [[nodiscard]] static QString detailsText(const DocLine& line, bool showHsn);
    // The GST column's text: "5%", with "*" when the rate includes tax.
    [[nodiscard]] static QString gstText(const DocLine& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callbacks callbacks_;
    bool showGst_;
    bool isIgst_;
    bool showHsn_;
    QWidget* itemCell_;
    QLabel* discAmount_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* details_ = nullptr;
    QLabel* warning_ = nullptr;
    QLabel* error_ = nullptr;
    NumCell* qty_ = nullptr;
    NumCell* rate_ = nullptr;
    NumCell* disc_ = nullptr;
    QLabel* gst_ = nullptr;
    QLabel* amount_ = nullptr;
};

// One line of the one-column editor: name, figures, details, warning and the reason a save was refused for
// it; the amount, a quantity stepper and a remove button. The card is a Tab stop that opens the line (`onEdit`) on a click, Enter or Space.
class PhoneLineCard : public QFrame {
    Q_OBJECT
public:
    PhoneLineCard(const DocLine& line, bool showGst, bool isIgst, bool showHsn, std::function<void(double step)> onStep,
                  std::function<void()> onEdit, std::function<void()> onRemove,
                  const std::optional<QString>& warning = {}, const std::optional<LineError>& error = {},
                  QWidget* parent = nullptr);

    // "2 PCS × ₹50.00 · -10% · GST 18% incl."
    [[nodiscard]] static QString figuresText(const DocLine& line, bool showGst);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onEdit_;
};

// One extra charge: its name, amount, (with GST) rate and (with `showHsn`) HSN/SAC code, edited in
// place; a button removes it. When a name is typed in and no code is given, `suggestHsn` of the name
// (the code the shop last gave a charge of that name) fills the code.
class ChargeRow : public QWidget {
    Q_OBJECT
public:
    ChargeRow(Charge& charge, bool showGst, std::function<void()> onChanged, std::function<void()> onRemove,
              bool showHsn = false, std::function<QString(const QString&)> suggestHsn = {}, QWidget* parent = nullptr);

    // Where the keyboard starts on a row just added: the name while it has none, else the amount.
    [[nodiscard]] QWidget* firstToFill() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Charge& charge_;
    QLineEdit* name_ = nullptr;
    NumCell* amount_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QHBoxLayout* below_ = nullptr;
    QWidget* hsnBox_ = nullptr;
    bool narrowHsn_ = false;
};

// The 13 GST rates as "0%", "0.1%", … "40%", each with its rate as the stored value.
[[nodiscard]] QList<std::pair<QString, double>> gstRateChoices();

} // namespace docs
