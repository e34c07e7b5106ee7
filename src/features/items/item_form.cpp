/*
 * Turns an item into editable form state and back again. open() picks edit, duplicate or add mode,
 * reads or builds the Item, and copies its stored values into text fields; a figure of 0 shows as
 * an empty field. The screen edits those texts, plus the flags kept on `item`, directly. build()
 * and opening() then read the texts back as numbers, apply the business's GST and wholesale rules,
 * and produce the Item and OpeningStock that save() passes to the repo together. blockingError()
 * and asksAboutMrp() are the checks a caller runs before save().
 */
#include "features/items/item_form.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "data/repo_checks.h"
#include "features/items/item_queries.h"
#include "ui/controls/helpers.h"
#include "ui/theme.h"

#include <algorithm>

namespace items {

namespace {

// Blank or whitespace-only input becomes "no value", so optional fields never store an empty
// string.
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// A stored figure as its field shows it again: empty for 0.
QString figureText(double value)
{
    return value == 0 ? QString() : calc::qtyStr(value);
}

bool isUnitCode(const QString& unit)
{
    // A linear, exact, case-sensitive match against the fixed unit table.
    return std::any_of(constants::uqcByUnit.begin(), constants::uqcByUnit.end(),
                       [&unit](const constants::UnitEntry& e) { return e.unit == unit; });
}

} // namespace

// An id takes precedence over `from`: when both are given, the form edits. When neither is given,
// it adds a new item.
std::optional<ItemForm> ItemForm::open(Repo& repo, const Business& business, const Opening& opening,
                                       const QDateTime& now)
{
    ItemForm f;
    f.openingDate = now;
    f.setBusiness(business);
    const ItemQueries queries(repo);
    std::optional<Item> read;
    if (opening.id) {
        f.mode = Mode::edit;
        read = repo.item(*opening.id);
        // A missing id, or an item of another business, gives no form at all rather than quietly
        // falling back to adding.
        if (!read || read->businessId != business.id)
            return std::nullopt;
    } else if (opening.from) {
        f.mode = Mode::duplicate;
        read = repo.item(*opening.from);
        // A source item from another business is dropped. The form then gets a fresh item, but the
        // mode stays duplicate.
        if (read && read->businessId != business.id)
            read.reset();
    }

    if (read) {
        f.item = *read;
    } else {
        // Defaults for a new item: rate 18 under GST, else 0. The sale price's tax mode follows
        // the business; the purchase price is entered without tax.
        f.item = Item{.businessId = business.id,
                      .name = opening.name,
                      .barcode = trimmedOrNone(opening.barcode),
                      .taxRate = business.isGst() ? 18.0 : 0.0,
                      .priceInclTax = business.defaultInclusive(),
                      .purchaseInclTax = false};
    }
    // A copy gets no id. Its code and barcode are cleared so that blockingError does not report
    // the source item as a clash, and its stock and average cost start at 0. The picture,
    // components and other fields are kept.
    if (f.mode == Mode::duplicate && read) {
        f.item.id.clear();
        f.item.name += QStringLiteral(" (copy)");
        f.item.code.reset();
        f.item.barcode.reset();
        f.item.avgCost = 0;
        f.item.stock = 0;
    }

    const Item& it = f.item;
    f.name = it.name;
    f.brand = it.brand.value_or(QString());
    f.hsn = it.hsn.value_or(QString());
    f.description = it.description.value_or(QString());
    f.barcode = it.barcode.value_or(QString());
    f.salePrice = figureText(it.salePrice);
    f.purchasePrice = figureText(it.purchasePrice);
    f.mrp = figureText(it.mrp);
    f.wholesalePrice = figureText(it.wholesalePrice);
    f.wholesaleMinQty = figureText(it.wholesaleMinQty);
    f.cess = figureText(it.cessRate);
    f.lowStock = figureText(it.lowStock);
    // Only a positive factor is shown, so a negative stored factor also shows as empty.
    f.altFactor = it.altFactor > 0 ? calc::qtyStr(it.altFactor) : QString();
    // A stored code is kept. A new or duplicated item without one gets a suggested code, while an
    // edited item without one stays blank.
    if (it.code && !it.code->isEmpty())
        f.code = *it.code;
    else if (!f.editing())
        f.code = queries.suggestItemCode(business.id);
    // The repo's default godown, which opening() sends with the stock unless the screen picks
    // another.
    f.godownId = repo.defaultGodownId(business.id);

    // Stored components become part rows with quantities as text. The kit switch is on exactly
    // when at least one part was found.
    for (const Component& c : queries.componentsOf(it))
        f.parts.append({c.item, calc::qtyStr(c.qty)});
    f.kit = !f.parts.isEmpty();
    // Only an edited item opens "More details" by itself. Add and duplicate always start
    // collapsed.
    f.moreShown = f.editing() && f.hasMoreDetails();
    return f;
}

void ItemForm::setBusiness(const Business& business)
{
    gst = business.isGst();
    wholesaleOn = business.enableWholesale();
}

void ItemForm::setType(const QString& type)
{
    item.type = type;
    // Any type other than "product", including "service", turns stock tracking off.
    item.trackStock = type == u"product";
}

QString ItemForm::nameError() const
{
    return name.trimmed().isEmpty() ? i18n::tr(QStringLiteral("Enter the item name")) : QString();
}

// Checks run in order: name, then code, then barcode. Passing item.id lets an item keep its own
// code and barcode; for a new item the id is empty.
QString ItemForm::blockingError(const ItemQueries& queries) const
{
    if (const QString e = nameError(); !e.isEmpty())
        return e;
    if (const auto other = queries.codeHolder(item.businessId, code, item.id))
        return i18n::tr(QStringLiteral("Another item already uses this item code")) + QStringLiteral(": ") + *other;
    if (const auto other = queries.barcodeHolder(item.businessId, barcode, item.id))
        return i18n::tr(QStringLiteral("Another item already uses this barcode")) + QStringLiteral(": ") + *other;
    return {};
}

bool ItemForm::asksAboutMrp() const
{
    // Example: MRP 100 with sale 120 asks; a blank or 0 MRP never asks.
    const double m = ui::parseNum(mrp);
    return m > 0 && ui::parseNum(salePrice) > m;
}

std::optional<MarginLook> ItemForm::margin(bool hideProfit) const
{
    // Without GST the rate is 0 and the factor is 1, so the tax flags change nothing. Example: 18%
    // GST with 0 cess gives a factor of 1.18. An inclusive sale of 118 becomes 100; an exclusive
    // cost of 80 stays 80. The margin is then 20, which is 20% and green; 4% would be amber.
    const double rate = gst ? item.taxRate + ui::parseNum(cess) : 0.0;
    const double factor = 1 + rate / 100;
    const double typedSale = ui::parseNum(salePrice);
    const double sale = item.priceInclTax ? typedSale / factor : typedSale;
    const double typedCost = ui::parseNum(purchasePrice);
    const double cost = item.purchaseInclTax ? typedCost / factor : typedCost;
    // Writing the test as !(x > 0) also rejects a NaN sale or cost.
    if (hideProfit || !(sale > 0) || !(cost > 0))
        return std::nullopt;
    MarginLook look;
    look.margin = sale - cost;
    look.percent = look.margin / sale * 100;
    look.up = look.margin >= 0;
    // A negative margin is red; 0 up to under 5% is amber; 5% or more is green.
    look.color = look.margin < 0 ? theme::fixed::red : look.percent >= 5 ? theme::fixed::green : theme::fixed::amber;
    look.text = i18n::tr(QStringLiteral("Margin")) + u' ' + calc::inr(calc::round2(look.margin)) + u' '
                + i18n::tr(QStringLiteral("per")) + u' ' + item.unit + QStringLiteral(" · ")
                + QString::number(look.percent, 'f', 1) + u'%';
    // The discount is on the price as typed: the MRP includes tax, like a sale price that does.
    if (const double m = ui::parseNum(mrp); m > 0)
        look.text += QStringLiteral(" · ") + i18n::tr(QStringLiteral("Discount on MRP")) + u' '
                     + QString::number(100 - typedSale / m * 100, 'f', 1) + u'%';
    return look;
}

ItemForm::PartResult ItemForm::addPart(const Item& part)
{
    // The check needs a saved id, because a new item has an empty id to compare.
    if (!item.id.isEmpty() && part.id == item.id)
        return PartResult::itself;
    // Parts are matched by id, so each item appears at most once.
    if (std::any_of(parts.begin(), parts.end(), [&part](const KitPartRow& r) { return r.item.id == part.id; }))
        return PartResult::already;
    parts.append({part, QStringLiteral("1")});
    return PartResult::added;
}

Item ItemForm::build() const
{
    // Starting from `item` keeps the type, unit, category, flags, picture and stock as the screen
    // left them.
    Item out = item;
    out.name = name.trimmed();
    out.code = trimmedOrNone(code);
    out.barcode = trimmedOrNone(barcode);
    out.brand = trimmedOrNone(brand);
    out.hsn = trimmedOrNone(hsn);
    out.description = trimmedOrNone(description);
    // The factor counts only when a second unit is chosen. A zero, negative or unparsable factor
    // drops both the factor and the unit.
    out.altFactor = item.altUnit ? ui::parseNum(altFactor) : 0;
    if (!(out.altFactor > 0)) {
        out.altFactor = 0;
        out.altUnit.reset();
    }
    out.salePrice = ui::parseNum(salePrice);
    out.purchasePrice = ui::parseNum(purchasePrice);
    out.mrp = ui::parseNum(mrp);
    // With wholesale off, the stored wholesale values carried in `item` are kept untouched.
    if (wholesaleOn) {
        out.wholesalePrice = ui::parseNum(wholesalePrice);
        out.wholesaleMinQty = ui::parseNum(wholesaleMinQty);
    }
    out.cessRate = gst ? ui::parseNum(cess) : 0;
    // Without GST, both the tax and cess rates are saved as 0.
    out.taxRate = gst ? item.taxRate : 0;
    out.lowStock = ui::parseNum(lowStock);
    // Components are saved only for a non-service kit with parts. Parts whose quantity is not
    // above 0 are left out.
    if (kit && !parts.isEmpty() && !isService()) {
        QList<ComponentEntry> entries;
        for (const KitPartRow& p : parts)
            if (const double q = ui::parseNum(p.qty); q > 0)
                entries.append({p.item.id, q});
        out.components = encodeComponents(entries);
    } else {
        out.components.reset();
    }
    // A service is forced to track nothing, whatever flags the screen left.
    if (isService()) {
        out.trackStock = false;
        out.trackBatch = false;
        out.trackSerial = false;
    }
    return out;
}

OpeningStock ItemForm::opening() const
{
    // The date and godown are always filled in. The early return leaves the stock quantity and
    // batch at their defaults.
    OpeningStock o;
    o.openingDate = openingDate.date();
    o.godownId = godownId;
    if (editing() || isService() || !item.trackStock)
        return o;
    o.openingStock = ui::parseNum(openingStock);
    // The batch number and expiry count only while batches are tracked.
    if (item.trackBatch) {
        o.batchNo = trimmedOrNone(batchNo);
        if (expiry)
            o.expiry = calc::ymd(*expiry);
    }
    return o;
}

QString ItemForm::save(Repo& repo) const
{
    return repo.saveItem(build(), opening());
}

QStringList ItemForm::unitChoices() const
{
    QStringList out;
    // An item's unit that is not in the table is listed first, so the list can still hold it.
    if (!isUnitCode(item.unit))
        out.append(item.unit);
    for (const constants::UnitEntry& e : constants::uqcByUnit)
        out.append(e.unit.toString());
    return out;
}

bool ItemForm::unitKnown() const
{
    return isUnitCode(item.unit);
}

bool ItemForm::rateKnown() const
{
    return checks::isGstRate(item.taxRate);
}

QStringList ItemForm::altUnitChoices() const
{
    QStringList out;
    // Leaving out the item's own unit keeps the second unit from equalling the first.
    for (const constants::UnitEntry& e : constants::uqcByUnit)
        if (e.unit != item.unit)
            out.append(e.unit.toString());
    return out;
}

QList<double> ItemForm::rateChoices() const
{
    QList<double> out;
    // An off-list stored rate is listed first, as with units.
    if (!checks::isGstRate(item.taxRate))
        out.append(item.taxRate);
    for (double r : constants::gstRates)
        out.append(r);
    return out;
}

QString ItemForm::rateText(double rate)
{
    // An exact 0 gets the exempt wording; any other rate is formatted as a figure.
    if (rate == 0)
        return QStringLiteral("0% (") + i18n::tr(QStringLiteral("exempt / nil")) + u')';
    return calc::qtyStr(rate) + u'%';
}

bool ItemForm::hasMoreDetails() const
{
    // Whitespace counts as empty. The wholesale test reads the stored price, not the typed one.
    const auto filled = [](const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); };
    return filled(item.brand) || filled(item.description) || filled(item.altUnit) || !parts.isEmpty()
           || item.wholesalePrice > 0;
}

} // namespace items
