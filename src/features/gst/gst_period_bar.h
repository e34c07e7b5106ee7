#pragma once

#include "features/gst/gst_period.h"

#include <QFrame>

class AppState;
class QBoxLayout;
class QPushButton;
class QToolButton;
class SegmentedButton;

// The period selector heading every GST screen: Month / Quarter / Custom, the previous and next arrows
// around the period's label (which opens the range picker), in one card that wraps onto two lines when
// narrow. Reads and sets the run's one period holder. `quarterOnly` leaves out "Month" and shows a held
// month as its quarter, without writing that back until a control of the bar is used.
class GstPeriodBar : public QFrame {
    Q_OBJECT
public:
    GstPeriodBar(AppState& state, bool quarterOnly, QWidget* parent = nullptr);

    // The period on display (the held one, or its quarter on a quarter-only bar).
    [[nodiscard]] GstPeriod shown() const;
    // Opens the range picker over the period on display; a confirmed range becomes a custom period.
    void pickRange();

    [[nodiscard]] SegmentedButton* kinds() const { return kinds_; }
    [[nodiscard]] QToolButton* previous() const { return prev_; }
    [[nodiscard]] QToolButton* next() const { return next_; }
    [[nodiscard]] QPushButton* label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void choose(const QString& kind);
    void fitLabel();
    AppState& state_;
    GstPeriodNotifier& holder_;
    bool quarterOnly_;
    QBoxLayout* lines_;
    SegmentedButton* kinds_;
    QWidget* arrowsRow_;
    QToolButton* prev_;
    QToolButton* next_;
    QPushButton* label_;
};
