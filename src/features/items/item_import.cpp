/*
 * Turns items into export rows and spreadsheet rows back into items. For export, itemExportHeaders
 * and itemExportRows build matching columns, and both drop the same profit columns under
 * hideProfit. For import, itemImportFields holds each field key with the header aliases it answers
 * to: guessItemColumns maps headers to keys, and itemImportTable scores candidate header rows with
 * that mapping. importItems reads the business's items once into an ItemIndex and handles every
 * row inside one database transaction, matching by code and then name, reading cells and checking
 * the item before saving it. The ImportCounts it fills feed importSummary and leftOutLines.
 */
#include "features/items/item_import.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo.h"
#include "data/repo_checks.h"
#include "features/items/item_queries.h"

#include <QHash>
#include <QSet>

#include <array>
#include <cmath>

namespace items {

namespace {

QString text(const std::optional<QString>& value)
{
    // An absent value exports as an empty cell, not as a null variant.
    return value.value_or(QString());
}

// A number cell of a spreadsheet read as text keeps its ".0"; one such ending is dropped.
QString withoutNumberTail(const QString& cell)
{
    // Only one ending goes: "8901234567890.0" becomes "8901234567890", "5.0.0" becomes "5.0", and
    // "1.00" stays as it is.
    return cell.endsWith(QLatin1String(".0")) ? cell.chopped(2) : cell;
}

struct UnitAlias {
    const char* alias;
    const char* unit;
};

// Aliases are matched against the trimmed, upper-cased text, and only after normUnit finds the
// text is not already a unit code; the array size must equal the number of entries.
constexpr std::array<UnitAlias, 26> unitAliases{{
    {"PC", "PCS"},     {"PIECE", "PCS"},  {"PIECES", "PCS"}, {"NO", "NOS"},     {"NUMBER", "NOS"},
    {"KG", "KGS"},     {"KILO", "KGS"},   {"G", "GMS"},      {"GM", "GMS"},     {"GRAM", "GMS"},
    {"GRAMS", "GMS"},  {"L", "LTR"},      {"LITRE", "LTR"},  {"M", "MTR"},      {"METER", "MTR"},
    {"METRE", "MTR"},  {"CM", "CMS"},     {"DOZEN", "DOZ"},  {"PACK", "PAC"},   {"PKT", "PAC"},
    {"BOTTLE", "BTL"}, {"CARTON", "CTN"}, {"PAIR", "PRS"},   {"ROLL", "ROL"},   {"ML", "MLT"},
    {"LITER", "LTR"},
}};

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

} // namespace

// --- export ----------------------------------------------------------------------------------------

QStringList itemExportHeaders(bool hideProfit)
{
    // The order here must match the cell order in itemExportRows; purchase price and stock value
    // are left out of both under the same hideProfit.
    QStringList headers{QStringLiteral("Name"),     QStringLiteral("Item code"), QStringLiteral("Barcode"),
                        QStringLiteral("HSN / SAC"), QStringLiteral("Category"), QStringLiteral("Brand"),
                        QStringLiteral("Type"),     QStringLiteral("Unit"),      QStringLiteral("Sale price")};
    if (!hideProfit)
        headers << QStringLiteral("Purchase price");
    headers << QStringLiteral("MRP") << QStringLiteral("Wholesale price") << QStringLiteral("GST %")
            << QStringLiteral("Cess %") << QStringLiteral("Stock") << QStringLiteral("Low stock alert");
    if (!hideProfit)
        headers << QStringLiteral("Stock value");
    headers << QStringLiteral("Active");
    return headers;
}

QList<QVariantList> itemExportRows(const QList<Item>& items, bool hideProfit)
{
    QList<QVariantList> rows;
    rows.reserve(items.size());
    for (const Item& item : items) {
        // Any type other than "service" exports as Product.
        const bool service = item.type == u"service";
        QVariantList row{item.name,         text(item.code),     text(item.barcode),
                         text(item.hsn),    text(item.category), text(item.brand),
                         service ? QStringLiteral("Service") : QStringLiteral("Product"),
                         item.unit,         item.salePrice};
        if (!hideProfit)
            row << item.purchasePrice;
        row << item.mrp << item.wholesalePrice << item.taxRate << item.cessRate
            << (service ? QVariant(QString()) : QVariant(item.stock)) << item.lowStock;
        if (!hideProfit)
            row << calc::round2(ItemQueries::stockValueOf({item}));
        row << (item.isActive ? QStringLiteral("Yes") : QStringLiteral("No"));
        rows.append(std::move(row));
    }
    return rows;
}

QString itemExportTitle(const QDate& today)
{
    // Every slash of the short date becomes a dash.
    return QStringLiteral("Items ") + calc::dateShort(today).replace(u'/', u'-');
}

// --- fields and sample -----------------------------------------------------------------------------

const QList<files::ImportField>& itemImportFields()
{
    // The keys are what importItems asks cells for and what itemFieldLabel labels. This order also
    // sets the sample headers and the order of unreadFields.
    static const QList<files::ImportField> fields{
        {QStringLiteral("name"), {"name", "item", "item name", "product", "product name", "description"}},
        {QStringLiteral("code"), {"code", "item code", "sku", "product code"}},
        {QStringLiteral("barcode"), {"barcode", "ean", "upc", "bar code"}},
        {QStringLiteral("hsn"), {"hsn", "sac", "hsn/sac", "hsn code", "hsn / sac"}},
        {QStringLiteral("category"), {"category", "group", "item group"}},
        {QStringLiteral("unit"), {"unit", "uom", "units"}},
        {QStringLiteral("sale"), {"sale price", "selling price", "price", "rate", "sale rate", "sp"}},
        {QStringLiteral("purchase"), {"purchase price", "cost", "cost price", "purchase rate", "buy price", "cp"}},
        {QStringLiteral("mrp"), {"mrp", "max retail price"}},
        {QStringLiteral("gst"), {"gst", "gst %", "gst rate", "tax", "tax %", "tax rate", "gst%"}},
        {QStringLiteral("opening"), {"opening stock", "stock", "qty", "quantity", "opening qty", "current stock"}},
        {QStringLiteral("low"), {"low stock", "low stock alert", "min stock", "reorder level", "alert qty"}},
    };
    return fields;
}

QString itemFieldLabel(const QString& key)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("code"), QStringLiteral("Item code")},
        {QStringLiteral("barcode"), QStringLiteral("Barcode")},
        {QStringLiteral("hsn"), QStringLiteral("HSN / SAC")},
        {QStringLiteral("category"), QStringLiteral("Category")},
        {QStringLiteral("unit"), QStringLiteral("Unit")},
        {QStringLiteral("sale"), QStringLiteral("Sale price")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase price")},
        {QStringLiteral("mrp"), QStringLiteral("MRP")},
        {QStringLiteral("gst"), QStringLiteral("GST %")},
        {QStringLiteral("opening"), QStringLiteral("Opening stock")},
        {QStringLiteral("low"), QStringLiteral("Low stock alert")},
    };
    // A key with no label comes back as itself.
    return labels.value(key, key);
}

files::ColumnMap guessItemColumns(const QStringList& headers)
{
    QStringList norm;
    norm.reserve(headers.size());
    // Headers are trimmed and lower-cased before matching, so " Sale Price " meets the alias "sale
    // price".
    for (const QString& h : headers)
        norm << h.trimmed().toLower();
    // Every field's label, lower-cased, is among its aliases.
    return files::guessColumns(norm, itemImportFields(), files::ExactMatch::columnOrder);
}

std::optional<files::ImportTable> itemImportTable(const files::Table& file)
{
    // The score of a candidate header row is how many fields its cells name.
    return files::splitHeader(file, [](const QStringList& row) { return int(guessItemColumns(row).size()); });
}

QStringList sampleHeaders()
{
    QStringList out;
    for (const files::ImportField& f : itemImportFields())
        out << itemFieldLabel(f.key);
    return out;
}

QList<QVariantList> sampleRows()
{
    // 890 1234 56789 with its check digit 0: a valid EAN-13 number.
    return {
        {QStringLiteral("Iodised Salt 1 kg"), QStringLiteral("ITM-0001"), QStringLiteral("8901234567890"),
         QStringLiteral("2501"), QStringLiteral("Grocery"), QStringLiteral("PCS"), 28LL, 24LL, 28LL, 0LL, 50LL, 20LL},
        {QStringLiteral("Basmati Rice"), QStringLiteral("ITM-0002"), QString(), QStringLiteral("1006"),
         QStringLiteral("Grocery"), QStringLiteral("KGS"), 110LL, 92LL, 0LL, 5LL, 100LL, 25LL},
    };
}

// --- the import ------------------------------------------------------------------------------------

QString normUnit(const QString& text)
{
    // " kilo " becomes "KGS", a blank becomes "PCS", and an unknown "BOX" is kept upper-cased as
    // given.
    const QString unit = text.trimmed().toUpper();
    if (unit.isEmpty())
        return QStringLiteral("PCS");
    if (constants::uqcFor(unit))
        return unit;
    for (const UnitAlias& a : unitAliases)
        if (unit == QLatin1String(a.alias))
            return QString::fromLatin1(a.unit);
    return unit;
}

std::optional<double> numCell(QStringView cell, bool& unreadable)
{
    // A blank cell is no value but does not count as unreadable.
    if (cell.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> value = files::readNumber(cell);
    // Text that does not read as a number, and any figure larger in size than checks::maxFigure,
    // set the flag. The flag is only ever set here, never cleared.
    if (!value || std::fabs(*value) > checks::maxFigure) {
        unreadable = true;
        return std::nullopt;
    }
    return value;
}

std::optional<double> gstCell(QStringView cell, bool& unreadable)
{
    static const QStringList exempt{QStringLiteral("nil"),    QStringLiteral("nil rated"), QStringLiteral("nil-rated"),
                                    QStringLiteral("exempt"), QStringLiteral("exempted"),  QStringLiteral("n/a"),
                                    QStringLiteral("na"),     QStringLiteral("-")};
    // simplified() folds inner spaces, so "Nil  Rated" matches "nil rated". Any of these words
    // reads as a 0 % rate.
    if (exempt.contains(cell.toString().simplified().toLower()))
        return 0.0;
    return numCell(cell, unreadable);
}

namespace {

// The items a row can match: the business's items read once, and those the file adds, by lower-cased
// code and name. A new item is held by its id alone, so that a large file costs no more than its keys;
// it is read again only when a later row of the file matches it.
class ItemIndex {
public:
    explicit ItemIndex(QList<Item> existing) : existing_(std::move(existing))
    {
        // Items of the business sit at positions 0 and up; items the file adds sit at -1, -2 and
        // so on.
        for (qsizetype i = 0; i < existing_.size(); ++i)
            add(existing_.at(i), i);
    }

    // The item a row names, and where the index holds it.
    struct Match {
        Item item;
        qsizetype at;
    };
    [[nodiscard]] std::optional<Match> match(Repo& repo, const QString& code, const QString& name) const
    {
        std::optional<qsizetype> at;
        // The code is tried first and the name only when the code is blank or unknown; both
        // compare lower-cased.
        if (!code.isEmpty())
            if (const auto it = byCode_.constFind(code.toLower()); it != byCode_.cend())
                at = *it;
        if (!at)
            if (const auto it = byName_.constFind(name.toLower()); it != byName_.cend())
                at = *it;
        if (!at)
            return std::nullopt;
        if (*at >= 0)
            return Match{existing_.at(*at), *at};
        // Position -1 decodes to added_[0]. The added item is read again from the repository, and
        // if that read finds nothing the row is treated as naming no item.
        std::optional<Item> added = repo.item(added_.at(-*at - 1));
        if (!added)
            return std::nullopt;
        return Match{*added, *at};
    }

    void addNew(const Item& item)
    {
        added_.append(item.id);
        // The first added item gets -1, the second -2, matching the decoding in match.
        add(item, -added_.size());
    }

    // A later row that matches the item sees it as saved.
    void saved(const Match& match, const Item& item)
    {
        // Only items of the business are refreshed here; an added item is read from the repository
        // again on every match.
        if (match.at >= 0)
            existing_[match.at] = item;
    }

private:
    void add(const Item& item, qsizetype at)
    {
        // An item without a code can only be matched by name. On a repeated key, insert keeps the
        // later item.
        if (item.code && !item.code->isEmpty())
            byCode_.insert(item.code->toLower(), at);
        byName_.insert(item.name.toLower(), at);
    }

    QList<Item> existing_;
    QStringList added_;
    QHash<QString, qsizetype> byCode_;
    QHash<QString, qsizetype> byName_;
};

} // namespace

ImportCounts importItems(Repo& repo, const Business& business, const files::Table& rows, const ColumnMatch& match,
                         const QDate& today, const std::function<void(double)>& progress, const QList<int>& rowNumbers)
{
    // Inactive items are read too, so a row naming one updates it instead of adding a second item
    // of that name.
    ItemIndex index(repo.items(business.id, ItemQuery{.includeInactive = true}));
    const QStringList categoryList = repo.itemCategories(business.id);
    QSet<QString> categories(categoryList.begin(), categoryList.end());
    // Every opening stock goes to the default godown, looked up once rather than per row.
    const std::optional<QString> godown = repo.defaultGodownId(business.id);
    ImportCounts counts;
    QSet<QString> unread;
    const auto leaveOut = [&](qsizetype r, const QString& name, const QString& reason) {
        // Without a row number from the caller, row r is reported as r + 2, so the first data row
        // is row 2.
        counts.leftOut.append({.row = r < rowNumbers.size() ? rowNumbers.at(r) : int(r + 2),
                               .name = files::shortName(name),
                               .reason = i18n::trMessage(reason)});
    };
    // Every save of the import happens inside this single transaction.
    repo.db().tx([&] {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // Progress is reported every 256 rows as the share done, so row 512 of 1024 reports
            // 0.5.
            if (progress && r % 256 == 0)
                progress(double(r) / double(rows.size()));
            const auto cell = [&](const char* field) {
                // A field with no mapped column asks for column -1.
                return rows.cell(r, match.map.value(QString::fromLatin1(field), -1)).trimmed().toString();
            };
            const QString name = cell("name");
            if (name.isEmpty()) {
                ++counts.noName;
                leaveOut(r, name, QStringLiteral("No name"));
                continue;
            }
            const QString code = cell("code");
            const std::optional<ItemIndex::Match> found = index.match(repo, code, name);
            // A known item in a file that is not meant to update is counted as skipped, not left
            // out.
            if (found && !match.update) {
                ++counts.skipped;
                continue;
            }
            Item item = found ? found->item
                              : Item{.businessId = business.id,
                                     .priceInclTax = business.defaultInclusive(),
                                     .purchaseInclTax = false};
            item.name = name;
            // A blank code, barcode, HSN or category leaves an existing item's value as it was.
            if (!code.isEmpty())
                item.code = code;
            if (const QString barcode = cell("barcode"); !barcode.isEmpty())
                item.barcode = withoutNumberTail(barcode);
            if (const QString hsn = cell("hsn"); !hsn.isEmpty())
                item.hsn = withoutNumberTail(hsn);
            const QString category = cell("category");
            if (!category.isEmpty())
                item.category = category;
            // A new item always gets a unit, and a blank cell gives it PCS. An existing item keeps
            // its unit when the cell is blank.
            if (const QString unit = cell("unit"); !unit.isEmpty() || !found)
                item.unit = normUnit(unit);

            // A number that cannot be read leaves an existing item's value as it was; a new item would
            // be stored with a made-up 0, so its row is left out instead.
            QStringList rowUnread;
            const auto number = [&](const char* field, double& target) {
                bool unreadable = false;
                const QStringView raw = rows.cell(r, match.map.value(QString::fromLatin1(field), -1));
                const auto value = qstrcmp(field, "gst") == 0 ? gstCell(raw, unreadable) : numCell(raw, unreadable);
                if (unreadable)
                    rowUnread << QString::fromLatin1(field);
                if (value)
                    target = *value;
                // Whether a value was read; with none, the target keeps its current or default
                // value.
                return value.has_value();
            };
            number("sale", item.salePrice);
            number("purchase", item.purchasePrice);
            number("mrp", item.mrp);
            const bool rateGiven = number("gst", item.taxRate);
            // A rate below 1 that is no GST rate (0.18) is a fraction, as a spreadsheet's percent cells read.
            if (rateGiven && item.taxRate > 0 && item.taxRate < 1 && !checks::isGstRate(item.taxRate))
                item.taxRate = calc::round2(item.taxRate * 100);
            number("low", item.lowStock);
            double opening = 0;
            number("opening", opening);
            // A row the repository would refuse (a negative price, a rate past 100 %, a name too long) is
            // left out on its own, before anything of it is written, and the good rows still import.
            const auto refuse = [&](const QString& reason) {
                ++counts.refused;
                leaveOut(r, name, reason);
            };
            if (!found && !rowUnread.isEmpty()) {
                // For example "Sale price is not a number", naming only the first field that could
                // not be read.
                refuse(itemFieldLabel(rowUnread.first()) + QStringLiteral(" is not a number"));
                continue;
            }
            // Checked after the fraction is turned into a percent, so 0.18 passes as 18.
            if (rateGiven && !checks::isGstRate(item.taxRate)) {
                refuse(calc::qtyStr(item.taxRate) + QStringLiteral("% is not a GST rate"));
                continue;
            }
            try {
                // Opening stock is written only for new items, so an existing item is checked with
                // 0.
                checks::item(item, found ? 0 : opening);
            } catch (const ValidationError& e) {
                refuse(e.message());
                continue;
            }
            // Only an existing item reaches this point with unread numbers; it is still saved, and
            // the row counts once however many fields failed.
            if (!rowUnread.isEmpty()) {
                ++counts.numberErrors;
                for (const QString& field : rowUnread)
                    unread.insert(field);
            }
            // The set is kept current, so a category new to the business is added once even when
            // many rows name it.
            if (!category.isEmpty() && !categories.contains(category)) {
                repo.addCategory(business.id, category);
                categories.insert(category);
            }

            if (found) {
                repo.saveItem(item);
                index.saved(*found, item);
                ++counts.updated;
            } else {
                // The new id is kept on the item so that later rows can find it through the index.
                item.id = repo.saveItem(item, OpeningStock{.openingStock = opening, .openingDate = today, .godownId = godown});
                index.addNew(item);
                ++counts.added;
            }
        }
    });
    // Fields are listed in the order of itemImportFields, not in the order the failures came.
    for (const files::ImportField& f : itemImportFields())
        if (unread.contains(f.key))
            counts.unreadFields << f.key;
    return counts;
}

QString importSummary(const ImportCounts& counts)
{
    // With 3 added, 1 updated and 2 skipped, the head reads "Imported: 3 new, 1 updated, 2 skipped
    // (already exist)" before translation.
    QString head = tx("Imported") + QStringLiteral(": ") + QString::number(counts.added) + u' ' + tx("new")
                   + QStringLiteral(", ") + QString::number(counts.updated) + u' ' + tx("updated");
    if (counts.skipped > 0)
        head += QStringLiteral(", ") + tx("{n} skipped (already exist)").replace(QStringLiteral("{n}"), QString::number(counts.skipped));
    QStringList parts{head};
    if (counts.notImported() > 0)
        parts << tx("{r} rows not imported").replace(QStringLiteral("{r}"), QString::number(counts.notImported()));
    if (counts.numberErrors > 0) {
        QStringList fields;
        for (const QString& key : counts.unreadFields)
            fields << (key == u"mrp" ? itemFieldLabel(key) : i18n::tr(itemFieldLabel(key)));
        parts << tx("{n} rows with numbers that could not be read ({fields}): left as they were")
                     .replace(QStringLiteral("{n}"), QString::number(counts.numberErrors))
                     .replace(QStringLiteral("{fields}"), fields.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" · "));
}

QStringList leftOutLines(const ImportCounts& counts)
{
    QStringList lines;
    lines.reserve(counts.leftOut.size());
    for (const LeftOutRow& row : counts.leftOut) {
        // A row named Tea that is left out for its GST rate reads like "Row 5 · Tea: 7% is not a
        // GST rate". A row with no name drops the name and its colon.
        QString line = tx("Row {n}").replace(QStringLiteral("{n}"), QString::number(row.row)) + QStringLiteral(" \u00B7 ");
        if (!row.name.isEmpty())
            line += row.name + QStringLiteral(": ");
        lines << line + row.reason;
    }
    return lines;
}

} // namespace items
