/*
 * Keeps the open bills of a point-of-sale counter. Cart holds one bill's lines, customer,
 * discounts and payment choice. PosController owns a list of carts with one current, edits the
 * current cart's lines, customer and payments, and emits changed after each edit. Stock checks
 * count every line in the cart that draws on the same item and batch, and rates follow the price
 * tier, wholesale and batch prices unless a rate was edited. A held bill goes out through
 * Cart::toJson and comes back through Cart::fromJson, which throws on any wrongly typed value, and
 * then resume. save turns a cart into a sale document inside one database transaction.
 */
#include "features/pos/pos_cart.h"

#include "core/calc.h"
#include "core/errors.h"
#include "data/repo.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace pos {

namespace {

// Stock comparisons allow for the float noise of summed quantities.
constexpr double stockTolerance = 0.000000001;
// Amounts this close count as equal.
constexpr double settled = 0.009;

// These are the payment mode names that carts and split entries store and compare; credit means no
// money is taken now.
const QString cashMode = QStringLiteral("cash");
const QString upiMode = QStringLiteral("upi");
const QString cardMode = QStringLiteral("card");
const QString creditMode = QStringLiteral("credit");

bool sameBatch(const std::optional<Batch>& a, const std::optional<Batch>& b)
{
    // Two missing batches match, and a present batch matches only one with the same id, so add
    // merges a batchless line only into another batchless line.
    return a ? (b && a->id == b->id) : !b;
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    // A blank walk-in name or phone becomes nullopt, so the document leaves it out instead of
    // storing an empty text.
    return text && !text->isEmpty() ? text : std::nullopt;
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool interState(const std::optional<Party>& party, const Business& business)
{
    // The sale counts as inter-state only when both state codes are present, non-empty and
    // different, so a missing code on either side keeps it intra-state.
    return party && hasText(party->stateCode) && hasText(business.stateCode) && *party->stateCode != *business.stateCode;
}

QVariant textOrNull(const std::optional<QString>& text)
{
    // An absent text is written as JSON null, which optText reads back as nullopt.
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

// ---- reading a held bill: every value of the wrong JSON type makes the whole bill unreadable ----

[[noreturn]] void wrongType(const QString& key, const char* wanted)
{
    // Every reader below throws through here, so a single bad value stops fromJson before the cart
    // is returned.
    throw TypeError(QStringLiteral("Held bill: %1 must be %2").arg(key, QLatin1String(wanted)));
}

bool isNullOrAbsent(const QVariant& v)
{
    // A key missing from the map gives an invalid variant, and an explicit JSON null gives the
    // Nullptr type; both count as no value.
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

// The JsonMap overloads read top-level bill fields, and the QJsonObject overloads below read the
// fields of one line.
std::optional<QString> optText(const JsonMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    if (isNullOrAbsent(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongType(key, "a text or null");
    return v.toString();
}

double numberOr(const JsonMap& data, const QString& key, double fallback)
{
    const QVariant v = data.value(key);
    if (isNullOrAbsent(v))
        return fallback;
    if (!models::isNumber(v))
        wrongType(key, "a number or null");
    return v.toDouble();
}

std::optional<QString> optText(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        wrongType(key, "a text or null");
    return v.toString();
}

std::optional<double> optNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        wrongType(key, "a number or null");
    return v.toDouble();
}

double numberOr(const QJsonObject& object, const QString& key, double fallback)
{
    return optNumber(object, key).value_or(fallback);
}

QStringList serialsOf(const QJsonObject& object)
{
    const QJsonValue v = object.value(QStringLiteral("serials"));
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isArray())
        wrongType(QStringLiteral("serials"), "a list or null");
    QStringList out;
    for (const QJsonValue& s : v.toArray())
        out << (s.isString() ? s.toString() : s.toVariant().toString());
    return out;
}

} // namespace

// ---- CartLine -----------------------------------------------------------------------------------

bool CartLine::tracksStock() const
{
    // A service never counts as tracking stock, even when trackStock is set; checkStock applies
    // the same test to the item directly.
    return item.trackStock && item.type != u"service";
}

DocLine CartLine::toDocLine(const std::optional<QString>& godownId) const
{
    // Cost takes the batch purchase price first, then the item's average cost, each only when
    // above zero, and otherwise the item's purchase price. For example, batch 0, avgCost 42.5 and
    // purchasePrice 40 give 42.5.
    double cost = item.purchasePrice;
    if (batch && batch->purchasePrice > 0)
        cost = batch->purchasePrice;
    else if (item.avgCost > 0)
        cost = item.avgCost;
    return DocLine{
        .itemId = item.id,
        .name = item.name,
        .hsn = item.hsn,
        .qty = qty,
        .freeQty = 0,
        .unit = item.unit,
        .rate = rate,
        .mrp = batch && batch->mrp > 0 ? batch->mrp : item.mrp,
        .priceInclTax = item.priceInclTax,
        .discountPct = discPct,
        .discountAmt = discAmt,
        .taxRate = item.taxRate,
        .cessRate = item.cessRate,
        .cost = cost,
        .batchId = batch ? std::optional(batch->id) : std::nullopt,
        .batchNo = batch ? std::optional(batch->batchNo) : std::nullopt,
        .expiry = batch ? batch->expiryDate : std::nullopt,
        .serials = serials.isEmpty() ? std::nullopt : std::optional(serials.join(u',')),
        .godownId = godownId,
    };
}

// Only item and batch ids are stored, so fromJson has to look both up again; the rate is kept,
// along with whether it was edited.
QJsonObject CartLine::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("item_id"), item.id);
    out.insert(QStringLiteral("qty"), qty);
    out.insert(QStringLiteral("rate"), rate);
    out.insert(QStringLiteral("rate_edited"), rateEdited);
    out.insert(QStringLiteral("disc_pct"), discPct);
    out.insert(QStringLiteral("disc_amt"), discAmt);
    out.insert(QStringLiteral("batch_id"), batch ? QJsonValue(batch->id) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("serials"), QJsonArray::fromStringList(serials));
    return out;
}

// ---- Cart ---------------------------------------------------------------------------------------

QString Cart::title() const
{
    // This is the bill's shown name: the picked party's name, else a non-empty walk-in name, else
    // the label such as "Bill 3".
    if (party)
        return party->name;
    if (hasText(walkName))
        return *walkName;
    return label;
}

double Cart::itemCount() const
{
    // It sums quantities, not lines, so lines of 1.5 and 2 give 3.5.
    double n = 0;
    for (const CartLine& line : lines)
        n += line.qty;
    return n;
}

double Cart::qtyInCart(const QString& itemId) const
{
    // Lines of every batch of the item are counted together.
    double n = 0;
    for (const CartLine& line : lines) {
        if (line.item.id == itemId)
            n += line.qty;
    }
    return n;
}

// It writes the fields fromJson reads; the selection, the split entries and the cash received are
// not written.
JsonMap Cart::toJson() const
{
    QJsonArray lineList;
    for (const CartLine& line : lines)
        lineList.append(line.toJson());
    JsonMap out;
    out.insert(QStringLiteral("label"), label);
    out.insert(QStringLiteral("party_id"), party ? QVariant(party->id) : QVariant::fromValue(nullptr));
    out.insert(QStringLiteral("walk_name"), textOrNull(walkName));
    out.insert(QStringLiteral("walk_phone"), textOrNull(walkPhone));
    out.insert(QStringLiteral("bill_disc_pct"), billDiscPct);
    out.insert(QStringLiteral("bill_disc_amt"), billDiscAmt);
    out.insert(QStringLiteral("redeem"), redeem);
    out.insert(QStringLiteral("mode"), mode);
    out.insert(QStringLiteral("lines"), lineList);
    return out;
}

Cart Cart::fromJson(Repo& repo, const QString& id, const QString& label, const JsonMap& data)
{
    // A party id that no longer finds a party leaves the cart without one, and a line whose item
    // is gone is skipped. Any wrongly typed value, though, throws TypeError for the whole bill.
    Cart cart{.label = label, .heldId = id};
    if (const std::optional<QString> partyId = optText(data, QStringLiteral("party_id")))
        cart.party = repo.party(*partyId);
    cart.walkName = optText(data, QStringLiteral("walk_name"));
    cart.walkPhone = optText(data, QStringLiteral("walk_phone"));
    cart.billDiscPct = numberOr(data, QStringLiteral("bill_disc_pct"), 0);
    cart.billDiscAmt = numberOr(data, QStringLiteral("bill_disc_amt"), 0);
    const QVariant redeem = data.value(QStringLiteral("redeem"));
    // Only a real JSON true turns redeeming on; a number such as 1 reads as false.
    cart.redeem = redeem.typeId() == QMetaType::Bool && redeem.toBool();
    cart.mode = optText(data, QStringLiteral("mode")).value_or(cashMode);

    const QVariant lines = data.value(QStringLiteral("lines"));
    // Absent or null lines give an empty array from toJsonArray, so the loop does not run.
    if (!isNullOrAbsent(lines) && lines.typeId() != QMetaType::QJsonArray)
        wrongType(QStringLiteral("lines"), "a list or null");
    for (const QJsonValue& element : lines.toJsonArray()) {
        if (!element.isObject())
            wrongType(QStringLiteral("a line"), "an object");
        const QJsonObject object = element.toObject();
        const QJsonValue itemId = object.value(QStringLiteral("item_id"));
        if (!itemId.isString())
            wrongType(QStringLiteral("item_id"), "a text");
        // Every value is checked before the item is looked up, so that a bad bill fails whatever
        // has become of its items.
        const std::optional<QString> batchId = optText(object, QStringLiteral("batch_id"));
        // A missing quantity means 1, and a missing rate falls back to the item's current sale
        // price below.
        const double qty = numberOr(object, QStringLiteral("qty"), 1);
        const std::optional<double> rate = optNumber(object, QStringLiteral("rate"));
        const double discPct = numberOr(object, QStringLiteral("disc_pct"), 0);
        const double discAmt = numberOr(object, QStringLiteral("disc_amt"), 0);
        const QJsonValue rateEdited = object.value(QStringLiteral("rate_edited"));
        QStringList serials = serialsOf(object);
        const std::optional<Item> item = repo.item(itemId.toString());
        if (!item)
            continue;
        CartLine line{
            .item = *item,
            .qty = qty,
            .rate = rate.value_or(item->salePrice),
            .rateEdited = rateEdited.isBool() && rateEdited.toBool(),
            .discPct = discPct,
            .discAmt = discAmt,
            .serials = std::move(serials),
        };
        // A batch id that is not among the item's batches leaves the line without a batch.
        if (batchId) {
            for (const Batch& batch : repo.batches(item->id)) {
                if (batch.id == *batchId) {
                    line.batch = batch;
                    break;
                }
            }
        }
        cart.lines.append(std::move(line));
    }
    // The last surviving line is selected, or -1 when none survived.
    cart.selected = int(cart.lines.size()) - 1;
    return cart;
}

// ---- PosController ------------------------------------------------------------------------------

PosController::PosController(Repo& repo, Business business, QObject* parent)
    : QObject(parent), repo_(repo), biz_(std::move(business))
{
    // The controller starts with one empty cart; closeCart and clearCarts put an empty cart back
    // whenever the list would become empty.
    carts_.push_back(emptyCart_());
}

PosController::~PosController() = default;

std::unique_ptr<Cart> PosController::emptyCart_()
{
    // The counter only rises, giving "Bill 1", "Bill 2" and so on, and only clearCarts resets it.
    ++labelSeq_;
    return std::make_unique<Cart>(Cart{.label = QStringLiteral("Bill %1").arg(labelSeq_)});
}

int PosController::indexOf(const Cart& cart) const
{
    for (size_t i = 0; i < carts_.size(); ++i) {
        // Carts are matched by address, not by content; -1 means the cart is not in the list.
        if (carts_[i].get() == &cart)
            return int(i);
    }
    return -1;
}

CartLine* PosController::selectedLine()
{
    Cart& c = cart();
    // The result is null when nothing is selected or the index is out of range.
    return c.selected >= 0 && c.selected < c.lines.size() ? &c.lines[c.selected] : nullptr;
}

QString PosController::tier() const
{
    const std::optional<Party>& party = cart().party;
    // A party without a price tier, or no party at all, prices at the "sale" tier.
    return party && !party->priceTier.isEmpty() ? party->priceTier : QStringLiteral("sale");
}

double PosController::pointsValueOf_(const std::optional<Party>& party) const
{
    // This is the money value of the party's points: 250 points at 0.1 each give 25, rounded by
    // calc::round2. With no party it is 0.
    return party ? calc::round2(party->loyaltyPoints * biz_.loyaltyPointValue()) : 0;
}

double PosController::pointsValue() const
{
    return pointsValueOf_(cart().party);
}

bool PosController::gstOn() const
{
    // GST is charged only by a GST business that is not under the composition scheme.
    return biz_.isGst() && !biz_.isComposition();
}

bool PosController::validLine_(int line) const
{
    return line >= 0 && line < cart().lines.size();
}

// ---- stock and prices ---------------------------------------------------------------------------

double PosController::sameStockQty_(const Cart& cart, const QString& itemId, const std::optional<Batch>& batch,
                                    int except) const
{
    // This sums what the cart already draws from the same stock, leaving out the line numbered
    // except. With a batch, only lines of that batch count; without one, every line of the item
    // counts. For example, item A at 2 in batch B1 and 3 in batch B2 gives 2 for B1 and 5 for no
    // batch.
    double n = 0;
    for (int i = 0; i < cart.lines.size(); ++i) {
        const CartLine& line = cart.lines[i];
        if (i == except || line.item.id != itemId)
            continue;
        if (batch && !(line.batch && line.batch->id == batch->id))
            continue;
        n += line.qty;
    }
    return n;
}

// wanted is the full quantity the cart would then hold, not the step. For example, stock 5, 4
// already in the cart and a step of 2 give 6 > 5, which is blocked, or negative when negative
// stock is allowed.
AddResult PosController::checkStock(const Item& item, const std::optional<Batch>& batch, double wanted) const
{
    if (!item.trackStock || item.type == u"service")
        return AddResult::added;
    const double available = batch ? batch->qty : item.stock;
    if (wanted > available + stockTolerance)
        return biz_.allowNegativeStock() ? AddResult::negative : AddResult::blocked;
    return AddResult::added;
}

// With wholesale on, the item prices itself by tier and quantity. Otherwise the mrp tier uses the
// MRP when it is set, and every other tier uses the sale price.
double PosController::unitPrice(const Item& item, double qty) const
{
    const QString t = tier();
    if (biz_.enableWholesale())
        return item.priceFor(t, qty);
    if (t == u"mrp" && item.mrp > 0)
        return item.mrp;
    return item.salePrice;
}

double PosController::autoRate(const CartLine& line) const
{
    if (line.rateEdited)
        return line.rate;
    // The batch sale price replaces only the plain sale price. If the tier or quantity produced
    // some other price, that price wins over the batch.
    const double p = unitPrice(line.item, line.qty);
    if (line.batch && line.batch->salePrice > 0 && p == line.item.salePrice)
        return line.batch->salePrice;
    return p;
}

// This is called after the party changes, since a new party can bring a different price tier;
// edited rates are kept.
void PosController::reprice(Cart& cart)
{
    for (CartLine& line : cart.lines) {
        if (!line.rateEdited)
            line.rate = autoRate(line);
    }
}

std::optional<Batch> PosController::pickBatch(const Item& item, const Cart& cart) const
{
    // Candidates are taken in the order the repo returns them. The first that is unexpired and
    // still has stock beyond what the cart holds of it wins, then the first unexpired one, then
    // the first of all.
    const QList<Batch> candidates = repo_.batches(item.id, true);
    if (candidates.isEmpty())
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    for (const Batch& b : candidates) {
        if (!b.isExpired(now) && b.qty > sameStockQty_(cart, item.id, b))
            return b;
    }
    for (const Batch& b : candidates) {
        if (!b.isExpired(now))
            return b;
    }
    return candidates.first();
}

// ---- lines --------------------------------------------------------------------------------------

AddResult PosController::add(const Item& item, const QStringList& serials)
{
    // The new quantity merges into the first line with the same item and batch. The step is the
    // number of serials passed when serial tracking is on, else 1. Stock is checked on the cart's
    // total for that stock plus the step before anything changes, so a blocked add leaves the cart
    // untouched.
    Cart& c = cart();
    const bool batchOn = biz_.enableBatch() && item.trackBatch;
    const bool serialOn = biz_.enableSerial() && item.trackSerial;
    const std::optional<Batch> batch = batchOn ? pickBatch(item, c) : std::nullopt;

    int merge = -1;
    for (int i = 0; i < c.lines.size(); ++i) {
        if (c.lines[i].item.id == item.id && sameBatch(c.lines[i].batch, batch)) {
            merge = i;
            break;
        }
    }
    const double step = serialOn && !serials.isEmpty() ? double(serials.size()) : 1;
    const AddResult result = checkStock(item, batch, sameStockQty_(c, item.id, batch) + step);
    if (result == AddResult::blocked)
        return result;

    if (merge < 0) {
        CartLine line{.item = item, .qty = step, .batch = batch, .serials = serials};
        line.rate = autoRate(line);
        c.lines.append(std::move(line));
        c.selected = int(c.lines.size()) - 1;
    } else {
        CartLine& line = c.lines[merge];
        if (serialOn) {
            for (const QString& s : serials) {
                if (!line.serials.contains(s))
                    line.serials.append(s);
            }
            // With serials, the quantity is the number of distinct serials, so scanning a serial
            // already on the line adds nothing.
            line.qty = line.serials.isEmpty() ? calc::round2(line.qty + step, 3) : double(line.serials.size());
        } else {
            line.qty = calc::round2(line.qty + step, 3);
        }
        line.rate = autoRate(line);
        c.selected = merge;
    }
    Q_EMIT changed();
    return result;
}

AddResult PosController::setQty(int line, double qty)
{
    // Zero or less removes the line, and an invalid index is ignored, reporting added.
    if (!validLine_(line))
        return AddResult::added;
    if (qty <= 0) {
        remove(line);
        return AddResult::added;
    }
    Cart& c = cart();
    CartLine& l = c.lines[line];
    // The quantity is rounded to three decimals, so 1.23456 becomes 1.235.
    const double rounded = calc::round2(qty, 3);
    AddResult result = AddResult::added;
    // A lower quantity asks nothing more of the stock, so it is never refused.
    if (rounded >= l.qty) {
        // The line itself is left out of the sum through except, so the new quantity takes the
        // place of its old one.
        result = checkStock(l.item, l.batch, sameStockQty_(c, l.item.id, l.batch, line) + qty);
        if (result == AddResult::blocked)
            return result;
    }
    l.qty = rounded;
    l.rate = autoRate(l);
    Q_EMIT changed();
    return result;
}

AddResult PosController::bump(int line, double delta)
{
    if (!validLine_(line))
        return AddResult::added;
    CartLine& l = cart().lines[line];
    // A serial-tracked line cannot grow by bumping, since each unit needs a serial. Going down
    // drops the last serial before setQty lowers the quantity.
    if (biz_.enableSerial() && l.item.trackSerial) {
        if (delta > 0)
            return AddResult::blocked;
        if (delta < 0 && !l.serials.isEmpty())
            l.serials.removeLast();
    }
    return setQty(line, l.qty + delta);
}

void PosController::remove(int line)
{
    if (!validLine_(line))
        return;
    Cart& c = cart();
    // When an earlier line goes, the selection moves up so it stays on the same line. Removing the
    // selected line selects the line that moved into its place, or the new last line.
    c.lines.removeAt(line);
    if (c.lines.isEmpty())
        c.selected = -1;
    else if (line < c.selected)
        --c.selected;
    else if (line == c.selected)
        c.selected = std::min(c.selected, int(c.lines.size()) - 1);
    Q_EMIT changed();
}

void PosController::select(int index)
{
    Cart& c = cart();
    // The index is clamped to the range, and -1 clears the selection.
    c.selected = std::clamp(index, -1, int(c.lines.size()) - 1);
    Q_EMIT changed();
}

// ---- customer and payment -----------------------------------------------------------------------

void PosController::setParty(const std::optional<Party>& party, const std::optional<QString>& walkName,
                             const std::optional<QString>& walkPhone)
{
    // Walk-in name and phone are kept only when no party is set. Without a party, points cannot be
    // redeemed and credit falls back to cash, since credit needs someone to owe it.
    Cart& c = cart();
    c.party = party;
    c.walkName = party ? std::nullopt : walkName;
    c.walkPhone = party ? std::nullopt : walkPhone;
    if (!party) {
        c.redeem = false;
        if (c.mode == creditMode)
            c.mode = cashMode;
    }
    reprice(c);
    Q_EMIT changed();
}

void PosController::setMode(const QString& mode)
{
    Cart& c = cart();
    // A mode change leaves split payment and drops every split entry and the cash received.
    c.split = false;
    c.mode = mode;
    c.splits.clear();
    c.cashReceived = 0;
    Q_EMIT changed();
}

void PosController::startSplit(double total)
{
    Cart& c = cart();
    c.splits.clear();
    c.split = true;
    // The first entry takes the whole total in the current mode, or 0 in cash when the mode is
    // credit. The second is 0 in UPI, or in cash when the mode is already UPI. For example, card
    // mode with total 500 gives card 500 and upi 0.
    c.splits.append(c.mode == creditMode ? PayEntry{cashMode, 0} : PayEntry{c.mode, total});
    c.splits.append(c.mode == upiMode ? PayEntry{cashMode, 0} : PayEntry{upiMode, 0});
    Q_EMIT changed();
}

void PosController::addSplit(double total)
{
    Cart& c = cart();
    double sum = 0;
    for (const PayEntry& e : c.splits)
        sum += e.amount;
    // The new entry takes the unpaid rest, or 0 when the entries already cover the total. Its mode
    // is the first of cash, upi and card not yet used, and cash again if all three are used. For
    // example, total 500 with cash 300 and upi 0 adds 200 on card.
    const double rest = calc::round2(total - sum);
    QString mode = cashMode;
    for (const QString& m : {cashMode, upiMode, cardMode}) {
        const bool used = std::any_of(c.splits.cbegin(), c.splits.cend(), [&](const PayEntry& e) { return e.mode == m; });
        if (!used) {
            mode = m;
            break;
        }
    }
    c.splits.append(PayEntry{mode, rest > 0 ? rest : 0});
    Q_EMIT changed();
}

Party PosController::makeCustomer(const QString& name, const QString& phone)
{
    // An empty name falls back to the phone. The party is saved first, so the cart gets the id the
    // repo assigns.
    Party party{.businessId = biz_.id, .name = name.isEmpty() ? phone : name, .type = QStringLiteral("customer"),
                .phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone), .stateCode = biz_.stateCode};
    party.id = repo_.saveParty(party);
    setParty(party);
    return party;
}

QList<PayEntry> PosController::payments(const Cart& cart, double total) const
{
    // Without a split there is one entry for the whole total, or none on credit. With a split,
    // only positive non-credit entries count, so any shortfall is left as credit.
    if (!cart.split)
        return cart.mode == creditMode ? QList<PayEntry>{} : QList<PayEntry>{PayEntry{cart.mode, total}};
    QList<PayEntry> out;
    for (const PayEntry& e : cart.splits) {
        if (e.amount > 0 && e.mode != creditMode)
            out.append(e);
    }
    return out;
}

namespace {
double sumOf(const QList<PayEntry>& entries, const QString* mode = nullptr)
{
    // With no mode given it sums every entry, otherwise only the entries of that mode.
    double n = 0;
    for (const PayEntry& e : entries) {
        if (!mode || e.mode == *mode)
            n += e.amount;
    }
    return calc::round2(n);
}
} // namespace

double PosController::paidNow(const Cart& cart, double total) const
{
    return sumOf(payments(cart, total));
}

double PosController::cashDue(const Cart& cart, double total) const
{
    return sumOf(payments(cart, total), &cashMode);
}

double PosController::upiDue(const Cart& cart, double total) const
{
    return sumOf(payments(cart, total), &upiMode);
}

bool PosController::isIgstFor(const Cart& cart) const
{
    return interState(cart.party, biz_);
}

CreditCheck PosController::creditCheck(const Cart& cart, double total) const
{
    CreditCheck out;
    // Nothing is reported without a party, when the unpaid part is within settled, or when the
    // party has no limit. For example, a balance of 4000, a limit of 5000 and 1500 unpaid give
    // dueAfter 5500, which is crossed.
    if (!cart.party)
        return out;
    const double credit = calc::round2(total - paidNow(cart, total));
    if (credit <= settled)
        return out;
    // The balance as it stands now: a sale elsewhere since the customer was picked counts.
    const Party party = repo_.party(cart.party->id).value_or(*cart.party);
    if (party.creditLimit <= 0)
        return out;
    out.name = party.name;
    out.limit = party.creditLimit;
    out.dueAfter = calc::round2(party.balance + credit);
    out.crossed = out.dueAfter > party.creditLimit + settled;
    return out;
}

// ---- the sale document --------------------------------------------------------------------------

void PosController::fill_(Doc& doc, const Cart& cart, const std::optional<Party>& party, double pointsValue) const
{
    // The party passed in may be newer than the cart's own copy; with none, the walk-in name and
    // phone fill in.
    doc.partyId = party ? std::optional(party->id) : std::nullopt;
    doc.partyName = party ? std::optional(party->name) : nonEmpty(cart.walkName);
    doc.partyPhone = party && party->phone ? party->phone : nonEmpty(cart.walkPhone);
    doc.partyGstin = party ? party->gstin : std::nullopt;
    doc.partyState = party ? party->stateCode : std::nullopt;
    doc.billingAddress = party ? party->billingAddress : std::nullopt;
    doc.shippingAddress = party ? party->shippingAddress : std::nullopt;
    // The place of supply is the party's state when it has one, else the business's state.
    doc.placeOfSupply = party && hasText(party->stateCode) ? party->stateCode : biz_.stateCode;
    doc.isIgst = interState(party, biz_);
    doc.billDiscountPct = cart.billDiscPct;
    doc.billDiscount = cart.billDiscAmt;
    doc.loyaltyRedeemed = 0;
    doc.lines.clear();
    for (const CartLine& line : cart.lines)
        doc.lines.append(line.toDocLine(doc.godownId));

    doc.recalc(biz_.roundOff(), gstOn());
    // Totals are worked out twice when redeeming: first to learn the total the points may cover,
    // then again with the redeemed amount, so the points never exceed the bill.
    if (cart.redeem && party && pointsValue > 0) {
        doc.loyaltyRedeemed = calc::round2(std::min(doc.total, pointsValue));
        doc.recalc(biz_.roundOff(), gstOn());
    }
}

Doc PosController::preview() const
{
    // The document is built from the current cart but never saved.
    Doc doc(biz_.id, DocType::sale);
    fill_(doc, cart(), cart().party, pointsValue());
    return doc;
}

Doc PosController::save(const Cart& cart)
{
    // Everything from numbering the document to dropping the held bill happens inside this one tx
    // call.
    const Doc saved = repo_.db().tx([&] {
        Doc doc = repo_.newDoc(biz_.id, DocType::sale);
        // Read inside the transaction, so that points redeemed and credit days are the customer's
        // own as they stand now, not as another open bill or a sale elsewhere left the snapshot.
        std::optional<Party> party = cart.party;
        const double shown = pointsValueOf_(party);
        double redeemable = shown;
        if (party) {
            if (std::optional<Party> now = repo_.party(party->id))
                party = std::move(now);
            // Never more than the cashier was shown either, so what was taken against the shown
            // total is not suddenly above the bill.
            redeemable = std::min(redeemable, pointsValueOf_(party));
        }
        fill_(doc, cart, party, redeemable);
        if (cart.redeem && redeemable < shown) {
            // Fewer points now: the payments were taken against the smaller total the counter showed,
            // so saving would book money nobody took (or put the rest on credit unasked).
            Doc asShown = doc;
            fill_(asShown, cart, party, shown);
            if (doc.total > asShown.total + settled)
                throw PointsChanged(doc.total);
        }
        doc.extra.insert(QStringLiteral("source"), QStringLiteral("pos"));

        const QList<PayEntry> entries = payments(cart, doc.total);
        const double paid = sumOf(entries);
        // A due date is set only when the bill is not fully paid and the party has credit days.
        if (paid < doc.total - settled && party && party->creditDays > 0)
            doc.dueDate = QDateTime::currentDateTime().addDays(party->creditDays);
        QList<PaySplit> payNow;
        for (const PayEntry& e : entries)
            payNow.append(PaySplit{.mode = e.mode, .amount = calc::round2(e.amount)});

        repo_.saveDoc(doc, payNow);
        // Gone with the sale or not at all: a sold bill must never be resumable.
        if (cart.heldId)
            repo_.dropHeldBill(*cart.heldId);
        return doc;
    });
    // The document is read back after the transaction so the caller gets it as stored, and the
    // built copy is returned if it cannot be read.
    if (std::optional<Doc> back = repo_.doc(saved.id))
        return *back;
    return saved;
}

void PosController::refreshParty(Cart& cart)
{
    if (!cart.party)
        return;
    // If the party can no longer be found, the old copy stays, but changed is still emitted.
    if (std::optional<Party> now = repo_.party(cart.party->id))
        cart.party = std::move(now);
    Q_EMIT changed();
}

// ---- carts --------------------------------------------------------------------------------------

void PosController::newCart()
{
    // The new cart becomes the current one.
    carts_.push_back(emptyCart_());
    current_ = int(carts_.size()) - 1;
    Q_EMIT changed();
}

void PosController::switchTo(int index)
{
    if (index < 0 || index >= count())
        return;
    current_ = index;
    Q_EMIT changed();
}

void PosController::closeCart(int index, bool replaceWithEmpty)
{
    // Closing the last cart puts a fresh one in its place. With replaceWithEmpty, closing the
    // current cart puts a fresh one at the same index and stays there. Otherwise the current index
    // shifts to keep the same cart, or moves to the new last cart.
    if (index < 0 || index >= count())
        return;
    const bool wasCurrent = index == current_;
    carts_.erase(carts_.begin() + index);
    if (carts_.empty()) {
        carts_.push_back(emptyCart_());
        current_ = 0;
    } else if (replaceWithEmpty && wasCurrent) {
        carts_.insert(carts_.begin() + index, emptyCart_());
        current_ = index;
    } else if (index < current_) {
        --current_;
    } else {
        current_ = std::min(current_, count() - 1);
    }
    Q_EMIT changed();
}

void PosController::hold(const QString& label)
{
    // The stored label is replaced with the one given, and the held id goes along so an earlier
    // held copy of this cart can be replaced. The cart is then swapped for an empty one.
    const Cart& c = cart();
    JsonMap data = c.toJson();
    data.insert(QStringLiteral("label"), label);
    repo_.replaceHeldBill(biz_.id, c.heldId, label, data);
    closeCart(current_, true);
}

void PosController::clearCarts()
{
    // Numbering restarts, so the next cart is "Bill 1".
    carts_.clear();
    labelSeq_ = 0;
    carts_.push_back(emptyCart_());
    current_ = 0;
    Q_EMIT changed();
}

void PosController::resume(Cart cart)
{
    // The current cart is replaced only when it has no lines and is not itself a held bill;
    // otherwise the resumed cart opens at the end and becomes current.
    auto opened = std::make_unique<Cart>(std::move(cart));
    const Cart& now = this->cart();
    if (!now.lines.isEmpty() || now.heldId) {
        carts_.push_back(std::move(opened));
        current_ = count() - 1;
    } else {
        carts_[size_t(current_)] = std::move(opened);
    }
    Q_EMIT changed();
}

} // namespace pos
