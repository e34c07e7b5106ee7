#pragma once

#include "core/business.h"
#include "core/item.h"
#include "core/money_records.h"
#include "data/repo.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The inputs and rules of the three stock dialogs (adjust, transfer, assemble), kept apart from their
// widgets. Each draft reads what its dialog shows once, when it is made, and makes exactly one
// repository call when saved. None of them consults the negative-stock setting: a count of damaged or
// lost goods must always be recordable, and the dialogs warn instead.
namespace items {

// The reasons of an adjustment, in the order offered; stored in English, shown translated.
[[nodiscard]] const QStringList& adjustReasons();

// A quantity as typed: commas dropped; anything that is not a number is 0.
[[nodiscard]] double typedQty(const QString& text);

// Adds or removes stock of one item with a reason.
struct AdjustDraft {
    Item item{};
    QList<Godown> godowns{};   // only when godowns are switched on; the default first
    QList<Batch> batches{};    // every batch of a batch-tracked item, empty ones too
    bool add = true;
    QString qtyText{};
    QString reason = QStringLiteral("Correction");
    std::optional<QString> godownId{}; // none: the business's default godown
    std::optional<QString> batchId{};
    QDate date = QDate::currentDate();
    QString noteText{};

    // The item as the page read it (with its stock) and what the dialog offers.
    [[nodiscard]] static AdjustDraft start(Repo& repo, const Business& business, const Item& item);

    // Switching direction puts the usual reason for it: "Found extra" when adding, "Damaged" when reducing.
    void setAdd(bool adding);
    // A reason that says which way the stock goes sets the direction: "Found extra" adds; "Damaged",
    // "Expired", "Lost / Theft", "Free sample" and "Own use" reduce; "Correction" and "Other" keep it.
    void setReason(const QString& chosen);
    [[nodiscard]] double qty() const { return typedQty(qtyText); }
    [[nodiscard]] bool canSave() const { return qty() > 0; }
    [[nodiscard]] double signedQty() const { return add ? qty() : -qty(); }
    // The reason, then " · " and the trimmed note when there is one.
    [[nodiscard]] QString note() const;
    // The stock after the change, to 3 decimals.
    [[nodiscard]] double stockAfter() const;
    // Writes the adjustment; throws ValidationError when the quantity is not above 0.
    void save(Repo& repo) const;
};

// Moves stock of one item from one godown to another.
struct TransferDraft {
    Item item{};
    QList<Godown> godowns{};   // every live godown, the default first
    QList<Batch> batches{};    // the batches with stock, for a batch-tracked item
    QString fromId{};
    QString toId{};
    std::optional<QString> batchId{};
    QDate date = QDate::currentDate();
    QString qtyText{};

    // None when the business has fewer than two godowns: there is nowhere to move stock to.
    [[nodiscard]] static std::optional<TransferDraft> start(Repo& repo, const Business& business, const Item& item);

    // A new source; a destination equal to it moves to the first other godown.
    void setFrom(const QString& id);
    // The godowns stock can go to: all but the source.
    [[nodiscard]] QList<Godown> targets() const;
    [[nodiscard]] double qty() const { return typedQty(qtyText); }
    [[nodiscard]] bool canSave() const { return qty() > 0 && !fromId.isEmpty() && fromId != toId; }
    // The stock in the source godown (of the chosen batch when there is one), read now.
    [[nodiscard]] double available(Repo& repo) const;
    // Writes the transfer; throws ValidationError when it cannot be made.
    void save(Repo& repo) const;
};

// Makes units of a kit from its components.
struct AssembleDraft {
    Item kit{};
    QList<KitPart> parts{};
    QString qtyText = QStringLiteral("1");
    QDate date = QDate::currentDate();

    [[nodiscard]] static AssembleDraft start(Repo& repo, const Item& kit);

    [[nodiscard]] double qty() const { return typedQty(qtyText); }
    // How much of the component the kits take, to 3 decimals.
    [[nodiscard]] double need(const KitPart& part) const;
    // A stock-tracked component with less stock than the kits take.
    [[nodiscard]] bool isShort(const KitPart& part) const;
    [[nodiscard]] bool anyShort() const;
    [[nodiscard]] bool anyRemoved() const;
    // The row's name: "Sugar (have 3)", or the name marked "(item removed)".
    [[nodiscard]] static QString partLabel(const KitPart& part);
    // A kit with a removed component cannot be assembled until its components are mended.
    [[nodiscard]] bool canSave() const { return qty() > 0 && !anyRemoved(); }
    // Writes the assembly; throws ValidationError when the quantity is not above 0 or a component was removed.
    void save(Repo& repo) const;
};

} // namespace items
