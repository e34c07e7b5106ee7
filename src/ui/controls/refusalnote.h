#pragma once

#include "data/repo_docs.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class Repo;

// What a refused action on a document left to do, kept on the page until the owner moves on (a short
// message goes by in seconds): the reason in red, and when another document stands in the way, that
// document by kind, number, party and date with "Open <kind> <number>", a Tab stop that Enter presses.
class RefusalNote : public QWidget {
    Q_OBJECT
public:
    // `refusal.reason` is the English text as it was raised; it is shown in the language on screen.
    // `open` is called with the other document's id. A document that is no longer there is not named.
    RefusalNote(Repo& repo, const RestoreRefusal& refusal, std::function<void(const QString& docId)> open,
                QWidget* parent = nullptr);

    [[nodiscard]] QLabel* reason() const { return reason_; }
    // Null when no other document is named.
    [[nodiscard]] QLabel* other() const { return other_; }
    [[nodiscard]] QPushButton* openButton() const { return open_; }

private:
    QLabel* reason_ = nullptr;
    QLabel* other_ = nullptr;
    QPushButton* open_ = nullptr;
};
