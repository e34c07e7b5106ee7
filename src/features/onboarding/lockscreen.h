#pragma once

#include "features/onboarding/lockpad.h"
#include "ui/appcontext.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace onboarding {

// The row of PIN dots: one per digit of the PIN, filled for each digit typed; all red while `error`.
class PinDots : public QWidget {
    Q_OBJECT
public:
    explicit PinDots(QWidget* parent = nullptr);
    void show(int count, int filled, bool error);
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] int filled() const { return filled_; }
    [[nodiscard]] bool isError() const { return error_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 4;
    int filled_ = 0;
    bool error_ = false;
};

// "/lock": the keypad that opens a locked app with the app PIN (or the device's own check when allowed).
// Typed digits and a hardware keyboard both work; after too many wrong PINs the keypad waits and says
// how long.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(const AppContext& ctx, QWidget* parent = nullptr);

    [[nodiscard]] const LockPad& pad() const { return pad_; }
    // One key ("0"–"9" or LockPad::backspace), as a tap on the keypad.
    void tap(QChar key);
    // Asks the device's own authentication (when the preferences allow it and the device can).
    void tryBiometric();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* key(const QString& text, QChar value);
    void refresh();

    AppContext ctx_;
    LockPad pad_;
    PinDots* dots_;
    QLabel* message_;
    QTimer* ticker_;
    bool shownOnce_ = false;
};

} // namespace onboarding
