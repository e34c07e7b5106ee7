#pragma once

#include "core/db.h"
#include "data/repo_docs.h"
#include "features/settings/ownerpingate.h"
#include "ui/appcontext.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QListWidget;
class QPushButton;
class QVBoxLayout;
class SearchBox;

namespace settings {

// The recycle bin of the current business: every deleted bill, party, item, payment and expense, with
// restore, delete forever (after the owner PIN) and emptying the whole bin (after the owner PIN).
// Read again after every database change. An entry that would not come back says why beforehand; a
// document in the way is named, with a way to open it. The keyboard never lands on a control that acts
// at once: when its entry leaves, it goes to the delete control of the entry in its place.
class RecycleBinSection : public QWidget {
    Q_OBJECT
public:
    RecycleBinSection(const AppContext& ctx, QString businessId, OwnerPinGate gate, QWidget* parent = nullptr);

    void restoreEntry(const Row& entry);
    void deleteForever(const Row& entry);
    void emptyBin();
    [[nodiscard]] const Rows& entries() const { return entries_; }

private:
    // Where the keyboard was among the rows: the entry, its place and which of its controls.
    struct FocusSpot {
        QString entryId;
        qsizetype index = 0;
        QString control;
    };

    void reload();
    void foreseeRefusals();
    void draw();
    [[nodiscard]] std::optional<FocusSpot> focusSpot() const;
    void putFocus(const FocusSpot& spot);

    AppContext ctx_;
    QString businessId_;
    OwnerPinGate gate_;
    Rows entries_;
    // Why a deleted document would not come back now, by its id: foreseen, or met by a restore.
    QHash<QString, RestoreRefusal> refusals_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
};

// The audit log of the current business: search and a chip per kind of record; read only.
class AuditSection : public QWidget {
    Q_OBJECT
public:
    AuditSection(const AppContext& ctx, QString businessId, QWidget* parent = nullptr);

    void setSearch(const QString& text);
    void setFilter(const std::optional<QString>& entity);
    [[nodiscard]] int shownCount() const { return shown_; }

private:
    void reload();
    void show_();

    AppContext ctx_;
    QString businessId_;
    Rows rows_;
    std::optional<QString> filter_;
    QString search_;
    int shown_ = 0;
    QWidget* chips_;
    QListWidget* list_;
    QWidget* card_;
    QWidget* empty_;
};

// The fixed table of keyboard shortcuts.
class ShortcutsSection : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsSection(QWidget* parent = nullptr);
};

// The product's name, version, privacy promise and contact rows.
class AboutSection : public QWidget {
    Q_OBJECT
public:
    explicit AboutSection(const AppContext& ctx, QWidget* parent = nullptr);
    // Opens the link outside the app; a link that does not open is shown as a message.
    void openLink(const QString& link);
    void showLicences();

private:
    AppContext ctx_;
};

} // namespace settings
