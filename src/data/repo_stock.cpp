#include "data/repo.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

struct Component {
    QString itemId;
    double qty = 0;
};

// The components of a kit; throws TypeError when the text is not a JSON array of objects that each
// carry a text item_id and a numeric qty.
QList<Component> decodeComponents(const QString& kitName, const QString& text)
{
    const auto bad = [&](const QString& why) {
        return TypeError(QStringLiteral("The components of %1 %2").arg(kitName, why));
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw bad(QStringLiteral("are not a list"));
    QList<Component> out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            throw bad(QStringLiteral("hold an entry that is not an object"));
        const QJsonObject o = v.toObject();
        if (!o.value(u"item_id").isString())
            throw bad(QStringLiteral("hold an entry without an item"));
        if (!o.value(u"qty").isDouble())
            throw bad(QStringLiteral("hold an entry without a quantity"));
        out.append({o.value(u"item_id").toString(), o.value(u"qty").toDouble()});
    }
    return out;
}

// The audit summary of a stock change: "+2 PCS · note", "-3 PCS · note".
QString stockSummary(double qty, const QString& unit, const QString& note)
{
    return (qty > 0 ? QStringLiteral("+") : QString()) + calc::qtyStr(qty) + u' ' + unit + QStringLiteral(" · ") + note;
}

// One part of a reduction: what it takes from one batch, or, without a batch, what the batches could
// not cover.
struct Portion {
    std::optional<QString> batchId;
    QString batchNo;
    double qty = 0;
};

// Splits a reduction of `qty` (above 0) over the item's batches that hold stock in the godown, the
// earliest expiry first and undated ones last, as a sale picks them: goods that leave the shop
// without a named batch still leave some batch, or batch lists and expiry warnings would keep
// counting them. What the batches do not hold stays one portion without a batch.
QList<Portion> firstExpiring(Db& db, const QString& itemId, const std::optional<QString>& godownId, double qty)
{
    QString sql = QStringLiteral("SELECT id, batch_no, qty FROM (SELECT b.id, b.batch_no, b.expiry_date, "
                                 "(SELECT COALESCE(SUM(m.qty), 0) FROM stock_moves m WHERE m.batch_id = b.id "
                                 "AND m.item_id = b.item_id AND m.deleted_at IS NULL");
    QVariantList args;
    if (godownId) {
        sql += QStringLiteral(" AND m.godown_id = ?");
        args << *godownId;
    }
    sql += QStringLiteral(") AS qty FROM batches b WHERE b.item_id = ? AND b.deleted_at IS NULL) WHERE qty > 0.0005 "
                          "ORDER BY (expiry_date IS NULL OR expiry_date = ''), expiry_date, batch_no");
    args << itemId;
    QList<Portion> out;
    double left = qty;
    for (const Row& r : db.query(sql, args)) {
        if (left <= 0.0005)
            break;
        const double take = std::min(left, models::d(r.value(u"qty")));
        out.append({r.value(u"id").toString(), r.value(u"batch_no").toString(), calc::round2(take, 3)});
        left = calc::round2(left - take, 3);
    }
    if (left > 0.0005)
        out.append({std::nullopt, QString(), left});
    return out;
}

// "B1 8, B2 2": the batches a reduction took from; empty when it took from none.
QString batchesTaken(const QList<Portion>& portions)
{
    QStringList parts;
    for (const Portion& p : portions)
        if (p.batchId)
            parts << p.batchNo + u' ' + calc::qtyStr(p.qty);
    return parts.join(QStringLiteral(", "));
}

// Marks the oldest serial numbers of the item in stock as used, as many as the whole units taken;
// returns them, oldest first. Throws ValidationError when fewer are in stock: a phone that went into a
// kit must be one the shop can name, or its stock would stop matching the phones listed in stock.
QStringList useOldestSerials(Db& db, const Item& item, double qty)
{
    const auto count = qint64(std::ceil(qty - 0.0005));
    if (count <= 0)
        return {};
    const Rows rows = db.query(QStringLiteral("SELECT id, serial FROM serials WHERE item_id = ? AND status = 'in_stock' "
                                              "AND deleted_at IS NULL ORDER BY created_at, rowid LIMIT ?"),
                               {item.id, count});
    if (rows.size() < count)
        throw ValidationError(i18n::tr(QStringLiteral("%1 has %2 in stock with serial numbers; the kits need %3."))
                                  .arg(item.name, calc::qtyStr(double(rows.size())), calc::qtyStr(double(count))));
    QStringList out;
    for (const Row& r : rows) {
        db.update(QStringLiteral("serials"), r.value(u"id").toString(), Row{{QStringLiteral("status"), QStringLiteral("used")}},
                  false);
        out << r.value(u"serial").toString();
    }
    return out;
}

// How a row that a write names stands to the business: its own and live, its own but removed, or not
// its own (no row has the id, or another business's has), with the name to show in a refusal: the
// row's name, else the id as given ("" for the empty id).
struct Standing {
    enum class Kind { live, removed, notOurs };
    Kind kind = Kind::notOurs;
    QString shown;
};

Standing standingOf(Db& db, const QString& table, const QString& businessId, const QString& id)
{
    const std::optional<Row> row =
        db.one(QStringLiteral("SELECT name, business_id, deleted_at FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
    if (!row)
        return {Standing::Kind::notOurs, id.isEmpty() ? QStringLiteral("\"\"") : id};
    const QString name = row->value(u"name").toString();
    if (row->value(u"business_id").toString() != businessId)
        return {Standing::Kind::notOurs, name};
    return {models::isNull(row->value(u"deleted_at")) ? Standing::Kind::live : Standing::Kind::removed, name};
}

struct GodownRef {
    QString id;
    QString name;
};

// The business's live godown with that id; the empty id names its default godown (the main store), as
// a missing godown does for every other move. Throws ValidationError, naming the godown, for any
// other id: stock moved there would vanish from every list of the business.
GodownRef liveGodown(Repo& repo, const QString& businessId, const QString& id)
{
    const QString wanted = id.isEmpty() ? repo.defaultGodownId(businessId).value_or(QString()) : id;
    const Standing godown = standingOf(repo.db(), QStringLiteral("godowns"), businessId, wanted);
    if (godown.kind == Standing::Kind::removed)
        throw ValidationError(QStringLiteral("The godown %1 has been removed").arg(godown.shown));
    if (godown.kind == Standing::Kind::notOurs)
        throw ValidationError(QStringLiteral("%1 is not a godown of this business").arg(godown.shown));
    return {wanted, godown.shown};
}

// Throws ValidationError, naming the item, unless it is one of the business's live items: moves of
// any other would count in no list of the business, or in another business's stock.
void checkLiveItem(Repo& repo, const QString& businessId, const QString& id)
{
    const Standing item = standingOf(repo.db(), QStringLiteral("items"), businessId, id);
    if (item.kind == Standing::Kind::removed)
        throw ValidationError(QStringLiteral("The item %1 has been removed").arg(item.shown));
    if (item.kind == Standing::Kind::notOurs)
        throw ValidationError(QStringLiteral("%1 is not an item of this business").arg(item.shown));
}

} // namespace

double Repo::stockOf(const QString& itemId, const std::optional<QString>& godownId, const std::optional<QString>& batchId)
{
    if (!godownId)
        return 0;
    QString sql = QStringLiteral("SELECT SUM(qty) FROM stock_moves WHERE item_id = ? AND godown_id = ? AND deleted_at IS NULL");
    QVariantList args{itemId, *godownId};
    if (batchId) {
        sql += QStringLiteral(" AND batch_id = ?");
        args << *batchId;
    }
    return db_.sum(sql, args);
}

QMap<QString, double> Repo::stockByGodown(const QString& itemId)
{
    QMap<QString, double> out;
    for (const Row& r : db_.query(QStringLiteral("SELECT COALESCE(godown_id, '') AS godown, SUM(qty) AS qty "
                                                 "FROM stock_moves WHERE item_id = ? AND deleted_at IS NULL "
                                                 "GROUP BY godown_id"),
                                  {itemId}))
        out.insert(r[u"godown"].toString(), models::d(r[u"qty"]));
    return out;
}

QList<StockMove> Repo::moves(const QString& itemId)
{
    QList<StockMove> out;
    for (const Row& r : db_.query(QStringLiteral("SELECT * FROM stock_moves WHERE item_id = ? AND deleted_at IS NULL "
                                                 "ORDER BY date DESC, created_at DESC, rowid DESC"),
                                  {itemId}))
        out.append(StockMove{r});
    return out;
}

void Repo::adjustStock(const QString& businessId, const QString& itemId, const std::optional<QString>& batchId,
                       const QDate& date, const std::optional<QString>& godownId, double qty, const QString& note,
                       std::optional<double> unitCost)
{
    checks::figure(qty, u"Quantity");
    checks::date(date, u"Date");
    if (unitCost)
        checks::notNegative(*unitCost, u"Cost");
    db_.tx([&] {
        const std::optional<Item> it = item(itemId);
        QString summary = stockSummary(qty, it ? it->unit : QString(), note);
        if (qty < 0 && !batchId && it && it->trackBatch) {
            const std::optional<QString> godown = godownId ? godownId : defaultGodownId(businessId);
            const QList<Portion> portions = firstExpiring(db_, itemId, godown, -qty);
            for (const Portion& p : portions)
                addMove(businessId, itemId, date, QStringLiteral("adjust"), note, -p.qty,
                        {.batchId = p.batchId, .godownId = godown});
            if (const QString taken = batchesTaken(portions); !taken.isEmpty())
                summary += QStringLiteral(" · ") + taken;
        } else if (qty > 0 && it) {
            // Stock added by hand comes in at a cost like any other: the one given, else what a unit of
            // the item costs now, so that the average weighs it and a later correction of a purchase
            // weighs it again at that cost.
            const double cost = unitCost ? *unitCost : this->unitCost(*it);
            addMove(businessId, itemId, date, QStringLiteral("adjust"), note, qty,
                    {.batchId = batchId, .godownId = godownId, .rate = cost});
        } else {
            addMove(businessId, itemId, date, QStringLiteral("adjust"), note, qty,
                    {.batchId = batchId, .godownId = godownId});
        }
        audit(businessId, QStringLiteral("item"), itemId, QStringLiteral("stock"), summary);
    });
}

void Repo::transferStock(const QString& businessId, const QString& itemId, const QString& fromGodownId,
                         const QString& toGodownId, const std::optional<QString>& batchId, double qty,
                         const QDate& date)
{
    // A transfer moves stock one way; the other way is a transfer between the godowns swapped.
    checks::positive(qty, u"Quantity");
    checks::date(date, u"Date");
    db_.tx([&] {
        checkLiveItem(*this, businessId, itemId);
        const GodownRef from = liveGodown(*this, businessId, fromGodownId);
        const GodownRef to = liveGodown(*this, businessId, toGodownId);
        if (from.id == to.id)
            throw ValidationError(i18n::tr(QStringLiteral("A transfer needs two different godowns")));
        addMove(businessId, itemId, date, QStringLiteral("transfer"), QStringLiteral("Transfer out"), -qty,
                {.batchId = batchId, .godownId = from.id});
        addMove(businessId, itemId, date, QStringLiteral("transfer"), QStringLiteral("Transfer in"), qty,
                {.batchId = batchId, .godownId = to.id});
        const std::optional<Item> it = item(itemId);
        audit(businessId, QStringLiteral("item"), itemId, QStringLiteral("transfer"),
              calc::qtyStr(qty) + u' ' + (it ? it->unit : QString()) + QStringLiteral(" · ") + from.name +
                  QStringLiteral(" → ") + to.name);
    });
}

QList<KitPart> Repo::kitParts(const Item& kit)
{
    QList<KitPart> out;
    if (!kit.components)
        return out;
    for (const Component& c : decodeComponents(kit.name, *kit.components)) {
        KitPart part{.itemId = c.itemId, .qty = c.qty, .item = item(c.itemId)};
        part.removed = !part.item ||
                       db_.scalar(QStringLiteral("SELECT deleted_at IS NOT NULL FROM items WHERE id = ?"), {c.itemId}).toBool();
        out.append(part);
    }
    return out;
}

void Repo::assemble(const QString& businessId, const QString& kitItemId, const QDate& date, double qty)
{
    // Taking kits apart is not assembling fewer than none: it would make parts out of nothing.
    checks::positive(qty, u"Quantity");
    const std::optional<Item> kit = item(kitItemId);
    if (!kit || !kit->components)
        return;
    const QList<KitPart> parts = kitParts(*kit);
    // Moves for an item that no list shows could never be seen or undone: the kit must be mended first.
    for (const KitPart& p : parts)
        if (p.removed)
            throw ValidationError(p.item ? QStringLiteral("%1 has been removed from the items; edit the components of %2 first")
                                               .arg(p.item->name, kit->name)
                                         : QStringLiteral("A component of %1 is no longer among the items; edit its components first")
                                               .arg(kit->name));
    db_.tx([&] {
        const std::optional<QString> godown = defaultGodownId(businessId);
        const QString usedIn = QStringLiteral("Used in ") + kit->name;
        double total = 0;
        // What went into the kits, batch by batch and serial by serial, so that the audit line can say.
        QStringList taken;
        for (const KitPart& p : parts) {
            const double used = p.qty * qty;
            QString from;
            if (used > 0 && p.item->trackBatch) {
                const QList<Portion> portions = firstExpiring(db_, p.itemId, godown, used);
                for (const Portion& portion : portions)
                    addMove(businessId, p.itemId, date, QStringLiteral("assembly"), usedIn, -portion.qty,
                            {.batchId = portion.batchId, .godownId = godown});
                from = batchesTaken(portions);
            } else {
                addMove(businessId, p.itemId, date, QStringLiteral("assembly"), usedIn, -used, {.godownId = godown});
            }
            if (used > 0 && p.item->trackSerial) {
                const QString serials = useOldestSerials(db_, *p.item, used).join(QStringLiteral(", "));
                from = from.isEmpty() ? serials : serials.isEmpty() ? from : from + QStringLiteral("; ") + serials;
            }
            if (!from.isEmpty())
                taken << p.item->name + QStringLiteral(": ") + from;
            total += unitCost(*p.item) * used;
        }
        const double cost = qty != 0 ? total / qty : 0;
        // The kits come in at what their parts cost, weighed like any receipt; the purchase price stays
        // the owner's, for kits bought ready-made.
        addMove(businessId, kitItemId, date, QStringLiteral("assembly"), QStringLiteral("Assembled"), qty,
                {.godownId = godown, .rate = cost});
        taken.prepend(QStringLiteral("Assembled"));
        audit(businessId, QStringLiteral("item"), kitItemId, QStringLiteral("stock"),
              stockSummary(qty, kit->unit, taken.join(QStringLiteral(" · "))));
    });
}
