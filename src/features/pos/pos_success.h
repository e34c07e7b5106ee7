#pragma once

#include "core/business.h"
#include "core/doc.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;
class Repo;

namespace files {
class Files;
}

namespace ui {
class Overlay;
}

namespace pos {

// The name of a bill's PDF and print job: the type's short name, a blank and the number ("Invoice INV-12").
[[nodiscard]] QString saleFileName(const Doc& doc);
// The business prints on a receipt roll: its paper is "58mm" or "80mm".
[[nodiscard]] bool thermalPaper(const Business& business);
// The PDF the print button sends: the roll receipt of the business's roll width, else the business's
// own invoice theme and paper.
[[nodiscard]] QByteArray billPrintPdf(Repo& repo, const Business& business, const Doc& doc);
// The WhatsApp message of a saved bill, unsigned (the file service signs what it sends).
[[nodiscard]] QString billMessage(const Business& business, const Doc& doc);

// Prints the bill; a failure shows "Could not print: <reason>" while the context is shown. `done` runs
// once the print dialog is over or the attempt failed.
void printBill(QWidget* context, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
               std::function<void()> done = {});
// Saves the bill's PDF (the business's theme and paper) through the save dialog; a failure shows
// "Could not share: <reason>". `done` runs once saved, cancelled or failed.
void shareBill(QWidget* context, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
               std::function<void()> done = {});

// The completed sale: the bill's number, customer and total, the change to hand back, what stays on
// credit, and print, share and WhatsApp. One action runs at a time: while one runs the buttons are
// disabled and their keys (P and F9 print, S shares) do nothing.
class SaleDonePanel : public QWidget {
    Q_OBJECT
public:
    SaleDonePanel(files::Files& files, Repo& repo, Business business, Doc doc, double change, bool wide,
                  QWidget* parent = nullptr);

    [[nodiscard]] bool busy() const { return busy_; }
    void print();
    void share();
    void whatsApp();
    // "New bill" takes the keyboard focus, so Enter presses it.
    void focusNewBill();

Q_SIGNALS:
    // "New bill" (or Enter): the panel is done.
    void newBill();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs the action unless one is running; busy until the action reports its end.
    void run(const std::function<void(std::function<void()> done)>& action);
    void setBusy(bool on);

    files::Files& files_;
    Repo& repo_;
    Business business_;
    Doc doc_;
    bool busy_ = false;
    QList<QToolButton*> actions_;
    QPushButton* newBill_;
};

// Opens the completed sale over the context's window: from 600 pixels of window width a dialog at most
// 440 wide, below that a bottom sheet of its natural height. `closed` runs once when it closes.
ui::Overlay* showSaleDone(QWidget* context, files::Files& files, Repo& repo, const Business& business, const Doc& doc,
                          double change, std::function<void()> closed = {});

} // namespace pos
