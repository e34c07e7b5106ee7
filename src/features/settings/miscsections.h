#pragma once

#include "core/db.h"
#include "data/repo_docs.h"
#include "features/settings/ownerpingate.h"
#include "ui/appcontext.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class BackgroundReader;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class SearchBox;

namespace settings {

// The recycle bin of the current business: every deleted bill, party, item, payment and expense, with
// restore, delete forever (after the owner PIN) and emptying the whole bin (after the owner PIN).
// Read again after every database change; only the first entries are drawn, a page more at each
// "Show more". An entry that would not come back says why beforehand, as soon as the restore's own
// check answers (plain reads off the window's thread, holding no lock on the file); a document in the
// way is named, with a way to open it, and an entry restored or deleted in another window says so. The keyboard never lands on a control that acts at once:
// when its entry leaves, it goes to the delete control of the entry in its place.
class RecycleBinSection : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype pageSize = 20;

    RecycleBinSection(const AppContext& ctx, QString businessId, OwnerPinGate gate, QWidget* parent = nullptr);
    ~RecycleBinSection() override;

    void restoreEntry(const Row& entry);
    void deleteForever(const Row& entry);
    void emptyBin();
    // Draws the next page of entries; the keyboard goes to the first of them.
    void showMore();
    [[nodiscard]] const Rows& entries() const { return entries_; }
    // How many of the entries are drawn.
    [[nodiscard]] qsizetype shownCount() const { return std::min(shown_, entries_.size()); }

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
    qsizetype shown_ = pageSize;
    // What restoring an entry would do now, by its id: foreseen, or met by a restore.
    QHash<QString, RestoreOutlook> outlooks_;
    BackgroundReader* reader_;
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
