#pragma once

#include <QObject>

class QAbstractButton;

namespace ui {

// Whether what a screen shows was made from its current inputs (the data, the business, the period, its
// own filters). A change of any of them makes it stale at once, before the read it causes has even
// started; only the answer of a read started after the last change makes it fresh again. A screen keeps
// its file actions (save, print, PDF, export) enabled only while fresh, so that a file never holds the
// figures of other inputs than those it is named for.
class Freshness : public QObject {
    Q_OBJECT
public:
    explicit Freshness(QObject* parent) : QObject(parent) {}

    // Goes stale whenever the sender emits the signal (the revision counter, the current business, the
    // period): at once, while the re-read it causes waits for the next turn of the event loop.
    template <class Sender, class Signal>
    void follow(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &Freshness::invalidate);
    }
    // The inputs changed.
    void invalidate();
    // Taken when a read starts, handed back with its answer.
    [[nodiscard]] quint64 ticket() const { return generation_; }
    // The answer of the read that took the ticket is on screen: fresh, unless the inputs changed since.
    void arrived(quint64 ticket);
    [[nodiscard]] bool fresh() const { return fresh_; }

Q_SIGNALS:
    void changed(bool fresh);

private:
    void set_(bool fresh);
    quint64 generation_ = 0;
    bool fresh_ = false;
};

// Shows a file action's state while the figures it would write are read again: the button is disabled
// and says "Updating…" (in its tooltip too; only there on a button that shows no text), so that a press
// that does nothing shows why. Otherwise it gets back its own text and tooltip, set meanwhile or before,
// and is enabled when `enabled` and not `working` (its own file being made). While updating or working
// the keyboard it had waits for it (ui::setBusy) instead of moving on to the next control.
void showUpdating(QAbstractButton* button, bool updating, bool enabled = true, bool working = false);

} // namespace ui
