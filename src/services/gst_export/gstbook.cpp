#include "services/gst_export/gstbook.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/db.h"
#include "core/errors.h"
#include "core/party.h"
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
    txval += line.taxable * sign;
    iamt += line.igst * sign;
    camt += line.cgst * sign;
    samt += line.sgst * sign;
    csamt += line.cess * sign;
    qty += line.qty * sign;
}

void TaxAmt::addRaw(double cgst, double igst, double sgst, double txval_, double csamt_)
{
    camt += cgst;
    iamt += igst;
    samt += sgst;
    txval += txval_;
    csamt += csamt_;
}

QString GstDoc::ctin() const
{
    return doc.partyGstin ? doc.partyGstin->trimmed().toUpper() : QString();
}

std::vector<std::pair<double, TaxAmt>> GstDoc::byRate() const
{
    std::vector<std::pair<double, TaxAmt>> out;
    for (const GstLine& line : lines) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == line.rate; });
        if (it == out.end()) {
            out.emplace_back(line.rate, TaxAmt{});
            it = std::prev(out.end());
        }
        it->second.addLine(line);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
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

const QString kSale = QStringLiteral("sale");
const QString kSaleReturn = QStringLiteral("sale_return");
const QString kPurchase = QStringLiteral("purchase");
const QString kPurchaseReturn = QStringLiteral("purchase_return");

// The documents of the book: the business's live sales, purchases and their returns dated within the
// two days, neither cancelled nor drafts (a null status is neither open nor converted, so it is left
// out too). Used on the table aliased "d"; its parameters come from filterArgs.
const QString kDocFilter = QStringLiteral(
    "d.business_id = ? AND d.deleted_at IS NULL AND d.status NOT IN ('cancelled', 'draft') "
    "AND d.type IN (?, ?, ?, ?) AND d.date >= ? AND d.date <= ?");

// The columns of a document that the returns, their screens and the voucher export read, after its
// row id (which places its lines); the row's own bookkeeping and the fields kept only for printing are
// left in the database.
const QString kDocColumns = QStringLiteral(
    "d.rowid AS doc_row, d.id, d.business_id, d.type, d.seq, d.number, d.date, d.due_date, d.party_id, "
    "d.party_name, d.party_gstin, d.billing_address, d.shipping_address, d.place_of_supply, d.is_igst, d.subtotal, "
    "d.item_discount, d.bill_discount, d.taxable, d.cgst, d.sgst, d.igst, d.cess, d.tax_total, d.charges, "
    "d.charges_total, d.round_off, d.total, d.paid, d.cost_total, d.loyalty_redeemed, d.status, d.ref_doc_id, "
    "d.notes, d.extra");
// The columns of a line the returns read, in the order linePart reads them, after the row id of its
// document (which places it) and its position.
const QString kLineColumns = QStringLiteral(
    "d.rowid AS doc_row, l.sort, l.item_id, l.name, l.hsn, l.qty, l.free_qty, l.unit, l.price_incl_tax, "
    "l.tax_rate, l.cess_rate, l.gross, l.taxable, l.cgst, l.sgst, l.igst, l.cess");

double number(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

std::optional<QString> optionalText(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// The part of a stored line the returns read, taken by position from a row of kLineColumns: a year of
// lines is read on every rebuild of a GST screen, and looking each column up by name costs more than
// the rest of the work.
DocLine linePart(const std::vector<std::pair<QString, QVariant>>& c)
{
    return DocLine{
        .itemId = optionalText(c[2].second),
        .name = c[3].second.toString(),
        .hsn = optionalText(c[4].second),
        .qty = number(c[5].second),
        .freeQty = number(c[6].second),
        .unit = optionalText(c[7].second),
        .priceInclTax = number(c[8].second) != 0,
        .taxRate = number(c[9].second),
        .cessRate = number(c[10].second),
        .gross = number(c[11].second),
        .taxable = number(c[12].second),
        .cgst = number(c[13].second),
        .sgst = number(c[14].second),
        .igst = number(c[15].second),
        .cess = number(c[16].second),
    };
}

QVariantList filterArgs(const QString& businessId, const QDate& first, const QDate& last)
{
    return {businessId, kSale, kSaleReturn, kPurchase, kPurchaseReturn, calc::ymd(first), calc::ymd(last)};
}

std::vector<GstDoc>* listFor(GstBook& book, DocType type)
{
    switch (type) {
    case DocType::sale: return &book.sales;
    case DocType::saleReturn: return &book.saleReturns;
    case DocType::purchase: return &book.purchases;
    case DocType::purchaseReturn: return &book.purchaseReturns;
    default: return nullptr;
    }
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
    if (QString pos = pad2(doc.placeOfSupply); !pos.isEmpty())
        return pos;
    if (const auto state = constants::stateFromGstin(doc.partyGstin))
        return *state;
    if (party) {
        if (QString pos = pad2(party->stateCode); !pos.isEmpty())
            return pos;
    }
    return pad2(business.stateCode);
}

GstLine lineFrom(const DocLine& line, bool regular, bool serviceItem)
{
    const double rate = regular ? line.taxRate : 0;
    const double cessRate = regular ? line.cessRate : 0;
    const double tax = std::abs(line.cgst + line.sgst + line.igst + line.cess);
    // A tax-inclusive rate was entered with its tax inside; the value before tax is what the returns want.
    double gross = line.priceInclTax && tax > 0.0001 ? calc::round2(line.gross / ((rate + cessRate) / 100 + 1))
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

QList<GstLine> chargeLines(const Doc& doc, bool regular)
{
    QList<GstLine> out;
    for (const Charge& c : doc.charges) {
        if (std::abs(c.amount) <= 0.004)
            continue;
        const double rate = regular ? c.taxRate : 0;
        const double tax = regular ? calc::round2(c.amount * c.taxRate / 100) : 0;
        const TaxSplit split = calc::splitTax(doc.isIgst, tax);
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
    const std::optional<Business> business = repo.business(businessId);
    if (!business)
        throw ValidationError(QStringLiteral("No business with the id %1").arg(businessId));
    Db& db = repo.db();
    GstBook book;
    book.business = *business;
    const bool regular = book.isRegular();
    const QVariantList args = filterArgs(businessId, first, last);

    QSet<QString> serviceItems;
    db.each(QStringLiteral("SELECT id FROM items WHERE business_id = ? AND type = 'service'"), {businessId},
            [&](const Row& row) { serviceItems.insert(row.value(u"id").toString()); });

    // Only what the place of supply needs of each party; the map holds positions, so that finding a
    // party walks small nodes.
    std::vector<Party> parties;
    QHash<QString, std::size_t> partyAt;
    db.each(QStringLiteral("SELECT id, business_id, name, gstin, state_code FROM parties WHERE business_id = ?"),
            {businessId}, [&](const Row& row) {
                parties.push_back(Party::fromRow(row));
                partyAt.insert(parties.back().id, parties.size() - 1);
            });

    // Where each document of the period sits in its list, for its lines to find it, and the stored
    // order of the lines it has received so far.
    struct Slot {
        std::vector<GstDoc>* list;
        std::size_t index;
        QVarLengthArray<qint64, 4> sorts{};
    };
    QHash<qint64, Slot> slots;
    db.each(QStringLiteral("SELECT ") + kDocColumns + QStringLiteral(" FROM documents d WHERE ") + kDocFilter
                + QStringLiteral(" ORDER BY d.date, d.seq"),
            args, [&](const Row& row) {
                std::vector<GstDoc>* list = listFor(book, DocType::of(row.value(u"type").toString()));
                list->push_back(GstDoc{.doc = Doc::fromRow(row)});
                slots.insert(row.columns().front().second.toLongLong(), Slot{list, list->size() - 1});
            });

    // The lines of every document of the period in one read, whatever their number. The returns work on
    // the GST lines made from them; the document keeps its header only.
    db.each(QStringLiteral("SELECT ") + kLineColumns
                + QStringLiteral(" FROM document_lines l JOIN documents d ON d.id = l.document_id WHERE ") + kDocFilter
                + QStringLiteral(" AND l.deleted_at IS NULL"),
            args, [&, last = std::optional<qint64>(), slot = static_cast<Slot*>(nullptr)](const Row& row) mutable {
                const auto& c = row.columns();
                // The lines of one document come one after another: look its slot up once.
                const qint64 docRow = c[0].second.toLongLong();
                if (docRow != last) {
                    last = docRow;
                    const auto it = slots.find(docRow);
                    slot = it == slots.end() ? nullptr : &*it;
                }
                if (!slot)
                    return;
                slot->sorts.append(c[1].second.toLongLong());
                const DocLine line = linePart(c);
                QList<GstLine>& lines = (*slot->list)[slot->index].lines;
                if (lines.isEmpty())
                    lines.reserve(4);
                lines.append(lineFrom(line, regular, line.itemId && serviceItems.contains(*line.itemId)));
            });
    for (Slot& slot : slots) {
        GstDoc& gd = (*slot.list)[slot.index];
        if (!std::is_sorted(slot.sorts.begin(), slot.sorts.end())) {
            std::vector<qsizetype> order(std::size_t(gd.lines.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return slot.sorts[a] < slot.sorts[b]; });
            QList<GstLine> sorted;
            sorted.reserve(gd.lines.size());
            for (const qsizetype i : order)
                sorted.append(std::move(gd.lines[i]));
            gd.lines = std::move(sorted);
        }
        gd.lines.append(chargeLines(gd.doc, regular));
        const Party* party = nullptr;
        if (gd.doc.partyId) {
            const auto it = partyAt.constFind(*gd.doc.partyId);
            party = it == partyAt.constEnd() ? nullptr : &parties[*it];
        }
        gd.pos = posFor(gd.doc, party, book.business);
    }

    // The totals of the invoices the period's credit notes were made from, in one read whatever their
    // number; the invoice itself may lie in another period, be cancelled or deleted.
    db.each(QStringLiteral("SELECT id, total, date FROM documents WHERE id IN (SELECT d.ref_doc_id FROM documents d "
                           "WHERE ") + kDocFilter + QStringLiteral(" AND d.type = ? AND d.ref_doc_id IS NOT NULL)"),
            args + QVariantList{kSaleReturn}, [&](const Row& row) {
                const QVariant total = row.value(u"total");
                if (total.typeId() == QMetaType::Double || total.typeId() == QMetaType::LongLong)
                    book.origTotals.insert(row.value(u"id").toString(), total.toDouble());
                if (const QDate date = QDate::fromString(row.value(u"date").toString().left(10), Qt::ISODate); date.isValid())
                    book.origDates.insert(row.value(u"id").toString(), date);
            });

    book.expenses = repo.expenses(businessId, ExpenseQuery{.from = first, .to = last, .income = false});
    return book;
}

} // namespace gst_export
