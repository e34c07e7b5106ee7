/*
 * Converts bills and similar documents (Doc), their item lines (DocLine) and extra charges
 * (Charge) between database Rows and in-memory values, and works out their amounts and payment
 * state. fromRow reads a stored row into fields, and toMap builds the Row that Db::insert or
 * Db::update writes back, with the same column names both ways. A document's charges live in one
 * column as JSON array text. recalc prices every line through calc::calcLine, spreads the bill
 * discount over the lines and then calls totalUp, which sums the lines and charges, caps loyalty
 * redemption and applies the round-off. Payment state is worked out from PayFacts alone, so it
 * needs only five fields and no whole Doc.
 */
#include "core/doc.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Compared with round2 of total minus paid: a remainder of 0.01 or more is still owed, while
// anything smaller, an overpayment included, counts as settled.
constexpr double settledMargin = 0.009;

// An absent or null field reads as 0. A non-number throws TypeError, which ends listFrom's reading
// at that charge.
double chargeNumber(const JsonMap& object, QStringView key)
{
    const QVariant v = object.value(key);
    if (models::isNull(v))
        return 0.0;
    if (!models::isNumber(v))
        throw TypeError(QStringLiteral("Charge field %1 must be a number").arg(key));
    return v.toDouble();
}

// Joins each charge's JSON text into an array, so a document without charges gives exactly "[]",
// the text listFrom returns early on.
QString chargesText(const QList<Charge>& charges)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < charges.size(); ++i) {
        if (i > 0)
            out += u',';
        out += charges[i].toJson().toJsonText();
    }
    out += u']';
    return out;
}

} // namespace

// Reads the charges column leniently. A non-text value, text that is not JSON, or JSON that is not
// an array gives an empty list, and null is read as "[]".
QList<Charge> Charge::listFrom(const QVariant& column)
{
    QList<Charge> out;
    if (!models::isNull(column) && column.typeId() != QMetaType::QString)
        return out;
    const QString text = models::isNull(column) ? QStringLiteral("[]") : column.toString();
    if (text == u"[]") // most documents have no charges
        return out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return out;
    const QJsonArray array = doc.array();
    // A charge with a field of the wrong kind throws TypeError from fromJson; the catch keeps the
    // charges read before it and drops it and all after it.
    try {
        for (const QJsonValue& element : array) {
            // The first element that is not an object ends the read: [{…},{…},3,{…}] gives two
            // charges.
            if (!element.isObject())
                break;
            out << Charge::fromJson(JsonMap::fromObject(element.toObject()));
        }
    } catch (const TypeError&) {
        // Keep what was read so far.
    }
    return out;
}

// ---- Charge ---------------------------------------------------------------------------------

Charge Charge::fromJson(const JsonMap& object)
{
    // The name must be text or null; a null or absent name becomes "Charge".
    const QVariant name = object.value(u"name");
    if (!models::isNull(name) && name.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("Charge field name must be a text"));
    const QVariant hsn = object.value(u"hsn");
    QString code;
    // An HSN stored as a number is turned into digits, so 9983 gives "9983". Text is trimmed, and
    // null leaves the code empty.
    if (models::isNumber(hsn))
        code = QString::number(hsn.toLongLong());
    else if (!models::isNull(hsn) && hsn.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("Charge field hsn must be a text"));
    else if (!models::isNull(hsn))
        code = hsn.toString().trimmed();
    // Missing amount or tax_rate read as 0 through chargeNumber.
    return Charge{
        .name = models::isNull(name) ? QStringLiteral("Charge") : name.toString(),
        .amount = chargeNumber(object, u"amount"),
        .taxRate = chargeNumber(object, u"tax_rate"),
        .hsn = code,
    };
}

TaxSplit Charge::tax(bool isIgst, bool charged) const
{
    // With charged false (GST off), the charge carries no tax at all; otherwise calc::gstOn splits
    // taxRate of amount according to isIgst.
    return charged ? calc::gstOn(isIgst, taxRate, amount) : TaxSplit{};
}

JsonMap Charge::toJson() const
{
    JsonMap out;
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("amount"), amount);
    out.insert(QStringLiteral("tax_rate"), taxRate);
    // A blank HSN is left out of the JSON, and reading it back gives the same empty code.
    if (const QString code = hsn.trimmed(); !code.isEmpty())
        out.insert(QStringLiteral("hsn"), code);
    return out;
}

// ---- DocLine --------------------------------------------------------------------------------

DocLine DocLine::fromRow(const Row& row)
{
    using namespace models;
    // Only name goes through requiredText. Every other text column may be absent, and id falls
    // back to an empty string.
    return DocLine{
        .id = textOr(row, u"id", QString()),
        .itemId = optionalText(row, u"item_id"),
        .name = requiredText(row, u"name"),
        .description = optionalText(row, u"description"),
        .hsn = optionalText(row, u"hsn"),
        .qty = real(row, u"qty"),
        .freeQty = real(row, u"free_qty"),
        .unit = optionalText(row, u"unit"),
        .rate = real(row, u"rate"),
        .mrp = real(row, u"mrp"),
        .priceInclTax = b(row.value(u"price_incl_tax")),
        .discountPct = real(row, u"discount_pct"),
        .discountAmt = real(row, u"discount_amt"),
        .taxRate = real(row, u"tax_rate"),
        .cessRate = real(row, u"cess_rate"),
        .gross = real(row, u"gross"),
        .discount = real(row, u"discount"),
        .taxable = real(row, u"taxable"),
        .cgst = real(row, u"cgst"),
        .sgst = real(row, u"sgst"),
        .igst = real(row, u"igst"),
        .cess = real(row, u"cess"),
        .total = real(row, u"total"),
        .cost = real(row, u"cost"),
        .batchId = optionalText(row, u"batch_id"),
        .batchNo = optionalText(row, u"batch_no"),
        .expiry = optionalText(row, u"expiry"),
        .serials = optionalText(row, u"serials"),
        .godownId = optionalText(row, u"godown_id"),
    };
}

Row DocLine::toMap() const
{
    using models::nullable;
    // The keys must match the column names fromRow reads, or a saved line would come back with
    // fields at their defaults.
    return models::rowWithId(id, {
        {QStringLiteral("item_id"), nullable(itemId)},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), nullable(description)},
        {QStringLiteral("hsn"), nullable(hsn)},
        {QStringLiteral("qty"), qty},
        {QStringLiteral("free_qty"), freeQty},
        {QStringLiteral("unit"), nullable(unit)},
        {QStringLiteral("rate"), rate},
        {QStringLiteral("mrp"), mrp},
        {QStringLiteral("price_incl_tax"), priceInclTax},
        {QStringLiteral("discount_pct"), discountPct},
        {QStringLiteral("discount_amt"), discountAmt},
        {QStringLiteral("tax_rate"), taxRate},
        {QStringLiteral("cess_rate"), cessRate},
        {QStringLiteral("gross"), gross},
        {QStringLiteral("discount"), discount},
        {QStringLiteral("taxable"), taxable},
        {QStringLiteral("cgst"), cgst},
        {QStringLiteral("sgst"), sgst},
        {QStringLiteral("igst"), igst},
        {QStringLiteral("cess"), cess},
        {QStringLiteral("total"), total},
        {QStringLiteral("cost"), cost},
        {QStringLiteral("batch_id"), nullable(batchId)},
        {QStringLiteral("batch_no"), nullable(batchNo)},
        {QStringLiteral("expiry"), nullable(expiry)},
        {QStringLiteral("serials"), nullable(serials)},
        {QStringLiteral("godown_id"), nullable(godownId)},
    });
}

// Splits the comma-separated serial text, trimming each piece and dropping empty ones: " A1, ,B2 "
// gives ["A1", "B2"]. Null serials give an empty list.
QStringList DocLine::serialList() const
{
    QStringList out;
    if (!serials)
        return out;
    for (const QStringView piece : QStringView(*serials).split(u',')) {
        const QStringView trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed.toString();
    }
    return out;
}

// ---- Doc ------------------------------------------------------------------------------------

Doc::Doc(QString businessId, DocType type) : businessId(std::move(businessId)), type(type) {}

// The date is value-initialized here, for callers such as fromRow that set the date themselves.
Doc::Doc(QString businessId, DocType type, Unstamped) : businessId(std::move(businessId)), type(type), date() {}

Doc Doc::fromRow(const Row& row, QList<DocLine> lines)
{
    using namespace models;
    // Built unstamped because the date comes from the row two steps below.
    Doc doc(requiredText(row, u"business_id"), DocType::of(requiredText(row, u"type")), Unstamped{});
    doc.id = requiredText(row, u"id");
    doc.prefix = textOr(row, u"prefix", QString());
    doc.seq = int(integerOr(row, u"seq", 0));
    doc.number = textOr(row, u"number", QString());
    doc.fy = textOr(row, u"fy", QString());
    doc.date = calc::parseDate(textOr(row, u"date", QString()));
    const QVariant due = row.value(u"due_date");
    // Unlike charges, a due_date that is present but not text throws TypeError instead of being
    // ignored.
    if (!isNull(due)) {
        if (due.typeId() != QMetaType::QString)
            throw TypeError(QStringLiteral("Column due_date must hold a text or null"));
        doc.dueDate = parseDateTime(due.toString());
    }
    doc.partyId = optionalText(row, u"party_id");
    doc.partyName = optionalText(row, u"party_name");
    doc.partyPhone = optionalText(row, u"party_phone");
    doc.partyGstin = optionalText(row, u"party_gstin");
    doc.partyState = optionalText(row, u"party_state");
    doc.billingAddress = optionalText(row, u"billing_address");
    doc.shippingAddress = optionalText(row, u"shipping_address");
    doc.placeOfSupply = optionalText(row, u"place_of_supply");
    doc.isIgst = b(row.value(u"is_igst"));
    doc.subtotal = real(row, u"subtotal");
    doc.itemDiscount = real(row, u"item_discount");
    doc.billDiscount = real(row, u"bill_discount");
    doc.billDiscountPct = real(row, u"bill_discount_pct");
    doc.taxable = real(row, u"taxable");
    doc.cgst = real(row, u"cgst");
    doc.sgst = real(row, u"sgst");
    doc.igst = real(row, u"igst");
    doc.cess = real(row, u"cess");
    doc.taxTotal = real(row, u"tax_total");
    // Read through listFrom, so a damaged charges column gives fewer or no charges rather than
    // failing the whole document.
    doc.charges = Charge::listFrom(row.value(u"charges"));
    doc.chargesTotal = real(row, u"charges_total");
    doc.roundOff = real(row, u"round_off");
    doc.total = real(row, u"total");
    doc.paid = real(row, u"paid");
    doc.costTotal = real(row, u"cost_total");
    doc.loyaltyRedeemed = real(row, u"loyalty_redeemed");
    // A missing status reads as "open".
    doc.status = textOr(row, u"status", QStringLiteral("open"));
    doc.refDocId = optionalText(row, u"ref_doc_id");
    doc.godownId = optionalText(row, u"godown_id");
    doc.notes = optionalText(row, u"notes");
    doc.terms = optionalText(row, u"terms");
    doc.extra = json(row.value(u"extra"));
    doc.lines = std::move(lines);
    return doc;
}

// The date and the due date are stored as day text from their date part, so any time of day is
// lost. Charges and extra are stored as JSON text.
Row Doc::toMap() const
{
    using models::nullable;
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("type"), type.code()},
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("seq"), seq},
        {QStringLiteral("number"), number},
        {QStringLiteral("fy"), fy},
        {QStringLiteral("date"), calc::ymd(date.date())},
        {QStringLiteral("due_date"), dueDate ? QVariant(calc::ymd(dueDate->date())) : QVariant()},
        {QStringLiteral("party_id"), nullable(partyId)},
        {QStringLiteral("party_name"), nullable(partyName)},
        {QStringLiteral("party_phone"), nullable(partyPhone)},
        {QStringLiteral("party_gstin"), nullable(partyGstin)},
        {QStringLiteral("party_state"), nullable(partyState)},
        {QStringLiteral("billing_address"), nullable(billingAddress)},
        {QStringLiteral("shipping_address"), nullable(shippingAddress)},
        {QStringLiteral("place_of_supply"), nullable(placeOfSupply)},
        {QStringLiteral("is_igst"), isIgst},
        {QStringLiteral("subtotal"), subtotal},
        {QStringLiteral("item_discount"), itemDiscount},
        {QStringLiteral("bill_discount"), billDiscount},
        {QStringLiteral("bill_discount_pct"), billDiscountPct},
        {QStringLiteral("taxable"), taxable},
        {QStringLiteral("cgst"), cgst},
        {QStringLiteral("sgst"), sgst},
        {QStringLiteral("igst"), igst},
        {QStringLiteral("cess"), cess},
        {QStringLiteral("tax_total"), taxTotal},
        {QStringLiteral("charges"), chargesText(charges)},
        {QStringLiteral("charges_total"), chargesTotal},
        {QStringLiteral("round_off"), roundOff},
        {QStringLiteral("total"), total},
        {QStringLiteral("paid"), paid},
        {QStringLiteral("cost_total"), costTotal},
        {QStringLiteral("loyalty_redeemed"), loyaltyRedeemed},
        {QStringLiteral("status"), status},
        {QStringLiteral("ref_doc_id"), nullable(refDocId)},
        {QStringLiteral("godown_id"), nullable(godownId)},
        {QStringLiteral("notes"), nullable(notes)},
        {QStringLiteral("terms"), nullable(terms)},
        {QStringLiteral("extra"), extra.toJsonText()},
    });
}

// Counts only the taxable value against cost, leaving tax and charges out: taxable 1000 and
// costTotal 720.5 give 279.5.
double Doc::profit() const
{
    return calc::round2(taxable - costTotal);
}

bool Doc::isOverdue(const QDate& today) const
{
    // The due date-time is reduced to its day, so only the calendar day decides whether a document
    // is overdue.
    return isOverdueOf(PayFacts{type, status, total, paid, dueDate ? std::optional(dueDate->date()) : std::nullopt},
                       today);
}

QString Doc::payStatus(const QDate& today) const
{
    return payStatusOf(PayFacts{type, status, total, paid, dueDate ? std::optional(dueDate->date()) : std::nullopt},
                       today);
}

bool Doc::isOverdueOf(const PayFacts& facts, const QDate& today)
{
    // Holds only for ledger types with more than settledMargin owed and a due day set strictly
    // before today, so a document due today is not yet overdue.
    return facts.type.isLedger() && calc::round2(facts.total - facts.paid) > settledMargin && facts.dueDay
        && *facts.dueDay < today;
}

QString Doc::payStatusOf(const PayFacts& facts, const QDate& today)
{
    // Cancelled or converted documents, and types outside the ledger, show their stored status
    // unchanged.
    if (facts.status == u"cancelled" || facts.status == u"converted" || !facts.type.isLedger())
        return facts.status.toString();
    // Settled wins over overdue, and overdue wins over partial. Total 500 with 200 paid and due
    // yesterday gives "overdue"; the same with no due date gives "partial".
    if (calc::round2(facts.total - facts.paid) <= settledMargin)
        return QStringLiteral("paid");
    if (isOverdueOf(facts, today))
        return QStringLiteral("overdue");
    if (facts.paid > settledMargin)
        return QStringLiteral("partial");
    return QStringLiteral("unpaid");
}

// With GST off, the line inputs get zero tax and cess rates, but the lines keep their own rates
// for when it is turned back on.
void Doc::recalc(bool roundOffRequested, bool gstEnabled)
{
    // First pass: each line before the bill discount, whose taxable values the discount is spread by.
    QList<LineInput> inputs;
    QList<LineResult> results;
    QList<double> weights;
    inputs.reserve(lines.size());
    results.reserve(lines.size());
    weights.reserve(lines.size());
    // The lines' taxable values before any bill discount, which caps the discount below.
    double sumTaxable = 0;
    for (const DocLine& line : std::as_const(lines)) {
        inputs << LineInput{
            .qty = line.qty,
            .rate = line.rate,
            .inclusive = line.priceInclTax,
            .discountPct = line.discountPct,
            .discountAmt = line.discountAmt,
            .taxRate = gstEnabled ? line.taxRate : 0.0,
            .cessRate = gstEnabled ? line.cessRate : 0.0,
            .isIgst = isIgst,
        };
        const LineResult r = calc::calcLine(inputs.last());
        results << r;
        weights << r.taxable;
        sumTaxable += r.taxable;
    }

    // The bill discount: a percentage wins over an amount; never more than the goods' value.
    const double requested = billDiscountPct > 0 ? calc::round2(sumTaxable * billDiscountPct / 100) : billDiscount;
    // Example: sumTaxable 800 at 10% asks for 80, while a plain amount of 1000 is cut to 800. abs
    // keeps the upper bound at 0 or above, which std::clamp requires, even when the lines sum
    // below zero. The result overwrites billDiscount, so a percentage is also kept as its amount.
    billDiscount = calc::round2(std::clamp(requested, 0.0, std::abs(sumTaxable)));
    // shares has one entry per line, in the order of lines and weights.
    const QList<double> shares = calc::distribute(weights, billDiscount);

    for (qsizetype j = 0; j < lines.size(); ++j) {
        DocLine& line = lines[j];
        LineResult r = results[j];
        // A line with no share keeps its first-pass result; only the others are priced again with
        // their billShare.
        if (shares[j] != 0) {
            inputs[j].billShare = shares[j];
            r = calc::calcLine(inputs[j]);
        }
        line.gross = r.gross;
        line.discount = r.discount;
        line.taxable = r.taxable;
        line.cgst = r.gst.cgst;
        line.sgst = r.gst.sgst;
        line.igst = r.gst.igst;
        line.cess = r.cess;
        line.total = r.total;
    }
    // Lines are final here, so the document totals follow from them and the charges.
    totalUp(roundOffRequested, gstEnabled);
}

// Sums the line values as they stand, without pricing the lines again, and then works out the
// document's totals.
void Doc::totalUp(bool roundOffRequested, bool gstEnabled)
{
    double sumGross = 0;
    double sumDiscount = 0;
    double sumCost = 0;
    double sumLineTaxable = 0;
    double sumCgst = 0;
    double sumSgst = 0;
    double sumIgst = 0;
    double sumCess = 0;
    for (const DocLine& line : std::as_const(lines)) {
        sumGross += line.gross;
        sumDiscount += line.discount;
        // Free quantity counts at cost too: cost 10 with qty 5 and freeQty 1 adds 60.
        sumCost += line.cost * (line.qty + line.freeQty);
        sumLineTaxable += line.taxable;
        sumCgst += line.cgst;
        sumSgst += line.sgst;
        sumIgst += line.igst;
        sumCess += line.cess;
    }

    // Charges carry their own GST, no cess and no share of the bill discount.
    double sumCharges = 0;
    // The charges' net amounts, kept apart because their tax already went into the GST sums and so
    // into taxTotal; chargesTotal, which includes that tax, is stored but not added again into the
    // total.
    double sumChargeAmounts = 0;
    for (const Charge& charge : std::as_const(charges)) {
        const TaxSplit split = charge.tax(isIgst, gstEnabled);
        sumCgst += split.cgst;
        sumSgst += split.sgst;
        sumIgst += split.igst;
        sumCharges += charge.amount + split.sum();
        sumChargeAmounts += charge.amount;
    }

    subtotal = calc::round2(sumGross);
    itemDiscount = calc::round2(sumDiscount);
    taxable = calc::round2(sumLineTaxable);
    cgst = calc::round2(sumCgst);
    sgst = calc::round2(sumSgst);
    igst = calc::round2(sumIgst);
    cess = calc::round2(sumCess);
    // Summed from the already rounded parts, so taxTotal always equals the four stored figures
    // added together.
    taxTotal = calc::round2(cgst + sgst + igst + cess);
    chargesTotal = calc::round2(sumCharges);
    costTotal = calc::round2(sumCost);

    // Points never pay for more than the bill: the redemption stops at the amount before it.
    const double bill = amountBeforeRedemption();
    if (loyaltyRedeemed > 0 && loyaltyRedeemed > std::max(0.0, bill))
        loyaltyRedeemed = std::max(0.0, bill);
    double pre = calc::round2(taxable + taxTotal + sumChargeAmounts - loyaltyRedeemed);
    // The floor at 0 applies only when points are redeemed; a document that is negative without
    // points keeps its negative total.
    if (loyaltyRedeemed > 0)
        pre = std::max(0.0, pre);
    // The round-off is worked on the amount after redemption and is 0 when not asked for.
    roundOff = roundOffRequested ? calc::roundOffAmount(pre) : 0.0;
    total = calc::round2(pre + roundOff);
}

// The bill before points: the stored, rounded taxable and taxTotal plus the charges' net amounts,
// the same sum that totalUp's pre starts from.
double Doc::amountBeforeRedemption() const
{
    double chargeAmounts = 0;
    for (const Charge& charge : charges)
        chargeAmounts += charge.amount;
    return calc::round2(taxable + taxTotal + chargeAmounts);
}
