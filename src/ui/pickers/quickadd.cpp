/*
 * Turns the quick-add dialogs' form values into new items and parties and saves them through Repo,
 * with no widgets involved. Each build function trims the name and returns nothing for a blank
 * one, so the save functions never reach the database in that case. saveParty also rejects a GSTIN
 * that gstinError faults. The start values and the GSTIN message are what the dialogs show before
 * and during editing.
 */
#include "ui/pickers/quickadd.h"

#include "core/business.h"
#include "core/constants.h"
#include "core/gstin.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "ui/controls/helpers.h"

namespace ui::quickadd {

namespace {

// Gives the trimmed text, or nothing when only whitespace remains, so a field of spaces is stored
// as absent rather than as an empty string.
std::optional<QString> nonEmpty(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

ItemForm itemStart(const Business& business, const QString& name)
{
    return {.name = name, .taxRate = business.isGst() ? 18.0 : 0.0};
}

std::optional<Item> buildItem(const Business& business, const ItemForm& form)
{
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const bool gst = business.isGst();
    Item item;
    item.businessId = business.id;
    item.name = name;
    item.type = form.service ? QStringLiteral("service") : QStringLiteral("product");
    // A blank HSN becomes absent, and a business without GST drops the code even when one was
    // typed.
    item.hsn = gst ? nonEmpty(form.hsn) : std::nullopt;
    item.unit = form.unit;
    item.salePrice = parseNum(form.salePrice);
    item.purchasePrice = parseNum(form.purchasePrice);
    item.taxRate = gst ? form.taxRate : 0;
    // Sale prices follow the business's inclusive default, while purchase prices are set as
    // exclusive of tax here.
    item.priceInclTax = business.defaultInclusive();
    item.purchaseInclTax = false;
    item.trackStock = !form.service;
    item.trackBatch = false;
    item.trackSerial = false;
    item.isActive = true;
    return item;
}

std::optional<Item> saveItem(Repo& repo, const Business& business, const ItemForm& form)
{
    const auto item = buildItem(business, form);
    if (!item)
        return std::nullopt;
    // repo.saveItem returns the new id, and reading the item back by it answers the stored record
    // with its stock rather than the built one.
    return repo.item(repo.saveItem(*item));
}

PartyForm partyStart(const QString& name, const QString& type)
{
    return {.name = name, .type = type == u"supplier" ? QStringLiteral("supplier") : QStringLiteral("customer")};
}

QString gstinError(const QString& gstin)
{
    const QString t = gstin.trimmed();
    if (t.isEmpty())
        return {};
    switch (constants::gstinFault(t)) {
    case constants::GstinFault::none: return {};
    case constants::GstinFault::length:
        return i18n::tr(QStringLiteral("A GSTIN has 15 characters; this one has %1")).arg(t.size());
    case constants::GstinFault::form:
        return i18n::tr(QStringLiteral("This is not the form of a GSTIN, such as 27ABCDE1234F1Z5"));
    case constants::GstinFault::check:
        return i18n::tr(QStringLiteral("The last character of this GSTIN does not match the rest: check for a typing mistake"));
    }
    return {};
}

std::optional<Party> buildParty(const Business& business, const PartyForm& form)
{
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    Party party;
    party.businessId = business.id;
    party.name = name;
    party.type = form.type == u"supplier" ? QStringLiteral("supplier") : QStringLiteral("customer");
    party.phone = nonEmpty(form.phone);
    if (const auto gstin = nonEmpty(form.gstin))
        party.gstin = gstin->toUpper();
    // The state is taken from the GSTIN; when that yields nothing, as for a party without a GSTIN,
    // the business's own state is used.
    party.stateCode = constants::stateFromGstin(party.gstin);
    if (!party.stateCode)
        party.stateCode = business.stateCode;
    return party;
}

std::optional<Party> saveParty(Repo& repo, const Business& business, const PartyForm& form)
{
    // The name is checked first, so a blank name answers nothing even when the GSTIN is faulty,
    // and no ValidationError is thrown.
    auto party = buildParty(business, form);
    if (!party)
        return std::nullopt;
    if (const QString error = gstinError(form.gstin); !error.isEmpty())
        throw ValidationError(error);
    party->id = repo.saveParty(*party);
    return party;
}

} // namespace ui::quickadd
