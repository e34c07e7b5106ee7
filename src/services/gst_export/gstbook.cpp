#include "services/gst_export/gstbook.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/db.h"
#include "core/errors.h"
#include "core/party.h"
#include "core/storedfigures.h"
#include "data/repo.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>
#include <cmath>

void TaxAmt::add(const TaxAmt& other, int sign)
{
    txval += other.txval * sign;
    iamt += other.iamt * sign;
    camt += other.camt * sign;
    samt += other.samt * sign;
    csamt += other.csamt * sign;
    qty += other.qty * sign;
}

void TaxAmt::addLine(const GstLine& line, int sign)
{
    addValue(line, sign);
    qty += line.qty * sign;
}

void TaxAmt::addValue(const GstLine& line, int sign)
{
    txval += line.taxable * sign;
    iamt += line.igst * sign;
    camt += line.cgst * sign;
    samt += line.sgst * sign;
    csamt += line.cess * sign;
}

void TaxAmt::addRaw(double cgst, double igst, double sgst, double txval_, double csamt_)
{
    camt += cgst;
    iamt += igst;
    samt += sgst;
    txval += txval_;
    csamt += csamt_;
}

GstHead::GstHead(const Doc& doc)
    : id(doc.id), type(doc.type), number(doc.number), date(doc.date.date()), partyId(doc.partyId),
      partyName(doc.partyName), partyGstin(doc.partyGstin), placeOfSupply(doc.placeOfSupply), isIgst(doc.isIgst),
      total(doc.total), roundOff(doc.roundOff), loyaltyRedeemed(doc.loyaltyRedeemed), charges(doc.charges),
      taxes{.cgst = doc.cgst, .sgst = doc.sgst, .igst = doc.igst}, refDocId(doc.refDocId), notes(doc.notes), extra(doc.extra)
{
}

QString GstDoc::ctin() const
{
    return doc.partyGstin ? doc.partyGstin->trimmed().toUpper() : QString();
}

GstDoc::RateSums GstDoc::rateSums() const
{
    RateSums out;
    for (const GstLine& line : lines) {
        auto it = std::lower_bound(out.begin(), out.end(), line.rate, [](const auto& e, double rate) { return e.first < rate; });
        if (it == out.end() || it->first != line.rate)
            it = out.insert(it, {line.rate, TaxAmt{}});
        it->second.addLine(line);
    }
    return out;
}

std::vector<std::pair<double, TaxAmt>> GstDoc::byRate() const
{
    const RateSums sums = rateSums();
    return {sums.begin(), sums.end()};
}

TaxAmt GstDoc::totals() const
{
    TaxAmt t;
    for (const GstLine& line : lines)
        t.addLine(line);
    return t;
}

QString GstBook::gstin() const
{
    return business.gstin ? business.gstin->trimmed().toUpper() : QString();
}

QList<Expense> GstBook::gstExpenses() const
{
    QList<Expense> out;
    for (const Expense& e : expenses)
        if (std::abs(e.taxAmount) > 0.004)
            out.append(e);
    return out;
}

namespace gst_export {

namespace {

// The documents a walk reads: the business's live documents dated within the two days, neither
// cancelled nor drafts (a null status is neither open nor converted, so it is left out too), of the
// types listed after it. Used on the table aliased "d"; its parameters are the business, the two days
// and the types.
const QString kDocFilter = QStringLiteral(
    "d.business_id = ?1 AND d.deleted_at IS NULL AND d.status NOT IN ('cancelled', 'draft') "
    "AND d.date >= ?2 AND d.date <= ?3 AND d.type IN (");

// A walk's one read: each document's head beside each of its live lines (a document without lines comes
// once, with nulls), documents by date and sequence number as the date index gives them, a document's
// lines together. The lines are put in their stored order afterwards: sorting them in the query would
// cost half as much again as the read. The columns are read by position, as numbered in the comments.
const QString kWalkSql = QStringLiteral(
    "SELECT d.rowid, d.id, d.number, d.date, d.party_id, d.party_name, d.party_gstin, " // 0-6
    "d.place_of_supply, d.is_igst, d.total, d.round_off, d.loyalty_redeemed, d.charges, " // 7-12
    "d.ref_doc_id, d.notes, d.extra, d.type, "                                            // 13-16
    "l.rowid, l.item_id, l.name, l.hsn, l.qty, l.free_qty, l.unit, l.price_incl_tax, "    // 17-24
    "l.tax_rate, l.cess_rate, l.gross, l.taxable, l.cgst, l.sgst, l.igst, l.cess, l.sort, " // 25-33
    "d.cgst, d.sgst, d.igst "                                                               // 34-36
    "FROM documents d LEFT JOIN document_lines l ON l.document_id = d.id AND l.deleted_at IS NULL "
    "WHERE ");

// The head of a document from a row of kWalkSql.
void readHead(const TypedRow& row, GstHead& h)
{
    h.id = row.text(1);
    h.type = DocType::of(QLatin1StringView(row.utf8(16)));
    h.number = row.text(2);
    h.date = row.day(3);
    h.partyId = row.optText(4);
    h.partyName = row.optText(5);
    h.partyGstin = row.optText(6);
    h.placeOfSupply = row.optText(7);
    h.isIgst = row.integer(8) != 0;
    h.total = row.real(9);
    h.roundOff = row.real(10);
    h.loyaltyRedeemed = row.real(11);
    // Most documents have no charges and no extra fields: their JSON is parsed only when there is some.
    const QByteArrayView charges = row.utf8(12);
    h.charges = row.isNull(12) || charges == "[]" ? QList<Charge>() : Charge::listFrom(row.text(12));
    h.taxes = TaxSplit{.cgst = row.real(34), .sgst = row.real(35), .igst = row.real(36)};
    h.refDocId = row.optText(13);
    h.notes = row.optText(14);
    const QByteArrayView extra = row.utf8(15);
    h.extra = row.isNull(15) || extra.isEmpty() || extra == "{}" ? JsonMap() : JsonMap::parse(row.text(15)).value_or(JsonMap());
}

// The stored line of a row of kWalkSql, as far as the returns read it.
DocLine readLine(const TypedRow& row)
{
    return DocLine{
        .name = row.text(19),
        .hsn = row.optText(20),
        .qty = row.real(21),
        .freeQty = row.real(22),
        .unit = row.optText(23),
        .priceInclTax = row.integer(24) != 0,
        .taxRate = row.real(25),
        .cessRate = row.real(26),
        .gross = row.real(27),
        .taxable = row.real(28),
        .cgst = row.real(29),
        .sgst = row.real(30),
        .igst = row.real(31),
        .cess = row.real(32),
    };
}

} // namespace

QString returnPeriod(const QDate& date)
{
    return QStringLiteral("%1%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.year());
}

QString pad2(const std::optional<QString>& text)
{
    const QString t = text ? text->trimmed() : QString();
    return t.size() == 1 ? QLatin1Char('0') + t : t;
}

QString posFor(const Doc& doc, const Party* party, const Business& business)
{
    return posFor(doc.placeOfSupply, doc.partyGstin, party ? party->stateCode : std::nullopt, business);
}

QString posFor(const std::optional<QString>& placeOfSupply, const std::optional<QString>& partyGstin,
               const std::optional<QString>& partyState, const Business& business)
{
    if (QString pos = pad2(placeOfSupply); !pos.isEmpty())
        return pos;
    if (const auto state = constants::stateFromGstin(partyGstin))
        return *state;
    if (QString pos = pad2(partyState); !pos.isEmpty())
        return pos;
    return pad2(business.stateCode);
}

GstLine lineFrom(const DocLine& line, bool regular, bool serviceItem)
{
    const double rate = regular ? line.taxRate : 0;
    const double cessRate = regular ? line.cessRate : 0;
    const double tax = std::abs(line.cgst + line.sgst + line.igst + line.cess);
    // A tax-inclusive rate was entered with its tax inside; the value before tax is what the returns want,
    // taken out as the line took it out (a line that was taxed carries its heads: IGST or the halves).
    double gross = line.priceInclTax && tax > 0.0001
                       ? storedfigures::grossExTax(line, rate, cessRate, std::abs(line.igst) > 0.0001)
                       : line.gross;
    if (gross < line.taxable)
        gross = line.taxable;
    const QString hsn = line.hsn ? line.hsn->trimmed() : QString();
    return GstLine{
        .name = line.name,
        .hsn = hsn,
        .unit = line.unit ? line.unit->trimmed() : QString(),
        .qty = line.qty,
        .freeQty = line.freeQty,
        .rate = rate,
        .cessRate = cessRate,
        .taxable = line.taxable,
        .igst = line.igst,
        .cgst = line.cgst,
        .sgst = line.sgst,
        .cess = line.cess,
        .gross = gross,
        .isService = serviceItem || hsn.startsWith(QLatin1String("99")),
        .isCharge = false,
    };
}

QList<GstLine> chargeLines(const GstHead& doc, const QList<GstLine>& itemLines, bool regular)
{
    QList<GstLine> out;
    if (doc.charges.isEmpty())
        return out;
    TaxSplit lineTaxes;
    for (const GstLine& l : itemLines) {
        lineTaxes.cgst += l.cgst;
        lineTaxes.sgst += l.sgst;
        lineTaxes.igst += l.igst;
    }
    const QList<TaxSplit> taxes = storedfigures::chargeTaxes(doc.charges, doc.isIgst, doc.taxes, lineTaxes);
    for (qsizetype i = 0; i < doc.charges.size(); ++i) {
        const Charge& c = doc.charges[i];
        if (std::abs(c.amount) <= 0.004)
            continue;
        const double rate = regular ? c.taxRate : 0;
        const TaxSplit split = regular ? taxes[i] : TaxSplit{};
        const double value = calc::round2(c.amount);
        out.append(GstLine{.name = c.name, .hsn = c.hsn.trimmed(), .rate = rate, .taxable = value, .igst = split.igst, .cgst = split.cgst,
                           .sgst = split.sgst, .gross = value, .isService = true, .isCharge = true});
    }
    return out;
}

TaxAmt expenseTax(const Expense& expense)
{
    const TaxSplit split = calc::splitTax(expense.isIgst, expense.taxAmount);
    TaxAmt t;
    t.addRaw(split.cgst, split.igst, split.sgst, expense.amount - expense.taxAmount);
    return t;
}

GstBook loadGstBook(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    GstReader reader(repo, businessId, first, last);
    GstBook book = reader.head();
    reader.walk({DocType::sale, DocType::saleReturn, DocType::purchase, DocType::purchaseReturn}, [&book](const GstDoc& d) {
        switch (d.doc.type) {
        case DocType::sale: book.sales.push_back(d); break;
        case DocType::saleReturn: book.saleReturns.push_back(d); break;
        case DocType::purchase: book.purchases.push_back(d); break;
        default: book.purchaseReturns.push_back(d); break;
        }
    });
    return book;
}

} // namespace gst_export

GstReader::GstReader(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
    : repo_(repo), businessId_(businessId), first_(first), last_(last)
{
    const std::optional<Business> business = repo.business(businessId);
    if (!business)
        throw ValidationError(QStringLiteral("No business with the id %1").arg(businessId));
    business_ = *business;
    Db& db = repo.db();
    // Kept as stored bytes: a line's item is looked up without making a text of its id.
    db.eachTyped(QStringLiteral("SELECT id FROM items WHERE business_id = ? AND type = 'service'"), {businessId},
                 [&](const TypedRow& row) { serviceItems_.insert(row.utf8(0).toByteArray()); });
    // Only what the place of supply needs of each party (read here: no other read can run during a walk).
    db.eachTyped(QStringLiteral("SELECT id, state_code FROM parties WHERE business_id = ?"), {businessId},
                 [&](const TypedRow& row) { partyStates_.insert(row.text(0), row.optText(1)); });
}

std::optional<QString> GstReader::partyState(const QString& partyId) const
{
    const auto it = partyStates_.constFind(partyId);
    return it == partyStates_.constEnd() ? std::nullopt : *it;
}

QList<Expense> GstReader::expenses()
{
    return repo_.expenses(businessId_, ExpenseQuery{.from = first_, .to = last_, .income = false});
}

GstBook GstReader::head(bool withExpenses)
{
    GstBook book;
    book.business = business_;
    // The totals of the invoices the period's credit notes were made from, in one read whatever their
    // number; the invoice itself may lie in another period, be cancelled or deleted.
    repo_.db().each(QStringLiteral("SELECT id, total, date FROM documents WHERE id IN (SELECT d.ref_doc_id FROM documents d "
                                   "WHERE ") + gst_export::kDocFilter + QStringLiteral("?4) AND d.ref_doc_id IS NOT NULL)"),
                    {businessId_, calc::ymd(first_), calc::ymd(last_), DocType(DocType::saleReturn).code()}, [&](const Row& row) {
                        const QVariant total = row.value(u"total");
                        if (total.typeId() == QMetaType::Double || total.typeId() == QMetaType::LongLong)
                            book.origTotals.insert(row.value(u"id").toString(), total.toDouble());
                        if (const QDate date = QDate::fromString(row.value(u"date").toString().left(10), Qt::ISODate); date.isValid())
                            book.origDates.insert(row.value(u"id").toString(), date);
                    });
    if (withExpenses)
        book.expenses = expenses();
    return book;
}

void GstReader::walk(std::initializer_list<DocType> types, const std::function<void(const GstDoc&)>& f)
{
    QString sql = gst_export::kWalkSql + gst_export::kDocFilter;
    QVariantList args{businessId_, calc::ymd(first_), calc::ymd(last_)};
    for (const DocType type : types) {
        sql += args.size() > 3 ? QStringLiteral(", ?") : QStringLiteral("?");
        args << type.code();
    }
    sql += QStringLiteral(") ORDER BY d.date, d.seq");
    const bool regular = GstBook{.business = business_}.isRegular();
    GstDoc d;
    std::optional<qint64> current;
    QVarLengthArray<qint64, 8> sorts; // the stored place of each line read, in reading order
    // The document read so far is complete: its lines go in their stored order (they almost always come
    // in it), its charges after them, then it goes to the caller.
    const auto finish = [&] {
        if (!std::is_sorted(sorts.begin(), sorts.end())) {
            std::vector<qsizetype> order(std::size_t(d.lines.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return sorts[a] < sorts[b]; });
            QList<GstLine> sorted;
            sorted.reserve(d.lines.size());
            for (const qsizetype i : order)
                sorted.append(std::move(d.lines[i]));
            d.lines = std::move(sorted);
        }
        d.lines.append(gst_export::chargeLines(d.doc, d.lines, regular));
        // The party's state is looked up only when the document's own place does not settle it.
        d.pos = gst_export::pad2(d.doc.placeOfSupply);
        if (d.pos.isEmpty())
            d.pos = gst_export::posFor(d.doc.placeOfSupply, d.doc.partyGstin,
                                       d.doc.partyId ? partyState(*d.doc.partyId) : std::nullopt, business_);
        f(d);
    };
    repo_.db().eachTyped(sql, args, [&](const TypedRow& row) {
                             const qint64 docRow = row.integer(0);
                             if (docRow != current) {
                                 if (current)
                                     finish();
                                 current = docRow;
                                 d.lines.clear();
                                 sorts.clear();
                                 gst_export::readHead(row, d.doc);
                             }
                             if (row.isNull(17))
                                 return;
                             sorts.append(row.integer(33));
                             const QByteArrayView item = row.utf8(18);
                             const bool service = !row.isNull(18)
                                                  && serviceItems_.contains(QByteArray::fromRawData(item.data(), item.size()));
                             d.lines.append(gst_export::lineFrom(gst_export::readLine(row), regular, service));
                         });
    if (current)
        finish();
}
