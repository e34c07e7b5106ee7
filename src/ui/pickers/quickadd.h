#pragma once

#include "core/item.h"
#include "core/party.h"

#include <QString>

#include <optional>

struct Business;
class Repo;

// The rules of the quick-add dialogs, without widgets: their start values, the record a confirmed
// dialog builds, and the save.
namespace ui::quickadd {

// What the item dialog holds; prices are the texts as typed.
struct ItemForm {
    QString name;
    bool service = false;
    QString salePrice{};
    QString purchasePrice{};
    double taxRate = 0;
    QString unit = QStringLiteral("PCS");
    QString hsn{}; // the HSN code of a product, the SAC code of a service
};

// The start: the proposed name, GST 18 % when the business has GST (else 0), unit PCS, a product.
[[nodiscard]] ItemForm itemStart(const Business& business, const QString& name);
// The new item of the business (empty id), or nothing when the trimmed name is empty. Without GST the
// rate is 0 and there is no HSN code; only products track stock.
[[nodiscard]] std::optional<Item> buildItem(const Business& business, const ItemForm& form);
// Saves buildItem's item and reads it back with its stock; nothing when the name is blank.
// Database errors propagate.
[[nodiscard]] std::optional<Item> saveItem(Repo& repo, const Business& business, const ItemForm& form);

struct PartyForm {
    QString name;
    QString type = QStringLiteral("customer"); // "customer" or "supplier"
    QString phone{};
    QString gstin{};
};

// The start: the proposed name and type; "both" (or anything but "supplier") starts as "customer".
[[nodiscard]] PartyForm partyStart(const QString& name, const QString& type);
// What is wrong with a GSTIN, translated: its length, its form or its check character; empty for a
// valid one and for none (blank). A wrong GSTIN would be printed on the bill and the bill filed as B2C.
[[nodiscard]] QString gstinError(const QString& gstin);
// The new party of the business (empty id), or nothing when the trimmed name is empty. The GSTIN is
// kept in capitals; the state comes from its first two digits, else from the business.
[[nodiscard]] std::optional<Party> buildParty(const Business& business, const PartyForm& form);
// Saves buildParty's party and returns it with its new id; nothing when the name is blank. Throws
// ValidationError with gstinError's message for a wrong GSTIN; database errors propagate.
[[nodiscard]] std::optional<Party> saveParty(Repo& repo, const Business& business, const PartyForm& form);

} // namespace ui::quickadd
