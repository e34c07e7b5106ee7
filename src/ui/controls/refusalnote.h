#pragma once

#include "data/repo_docs.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class Repo;

// What a refused action on a document left to do, kept on the page until the owner moves on (a short
// message goes by in seconds): the reason in red, and for each other document that stands in the way
// (all the returns of a bill that a refusal counts), that document by kind, number, party and date with
// "Open <kind> <number>", a Tab stop that Enter presses.
class RefusalNote : public QWidget {
    Q_OBJECT
public:
    // `refusal.reason` is the English text as it was raised; it is shown in the language on screen.
    // `open` is called with the other document's id. A document that is no longer there is not named.
    RefusalNote(Repo& repo, const RestoreRefusal& refusal, std::function<void(const QString& docId)> open,
                QWidget* parent = nullptr);

    [[nodiscard]] QLabel* reason() const { return reason_; }
    // The first document named; null when none is.
    [[nodiscard]] QLabel* other() const { return others_.value(0); }
    [[nodiscard]] QPushButton* openButton() const { return opens_.value(0); }
    // Every document named, in the refusal's order, with its button.
    [[nodiscard]] const QList<QPushButton*>& openButtons() const { return opens_; }

private:
    QLabel* reason_ = nullptr;
    QList<QLabel*> others_;
    QList<QPushButton*> opens_;
};
