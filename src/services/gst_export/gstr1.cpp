#include "services/gst_export/gstr1.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/db.h"
#include "data/repo.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Rates are looked up by value; a tenth of a thousandth of a percent tells every GST rate apart.
qint64 rateKey(double rate)
{
    return std::llround(rate * 10000);
}

// A B2CS row's key: supply type, place and rate.
struct B2csKey {
    bool isIgst;
    QString pos;
    qint64 rate;
    friend bool operator==(const B2csKey&, const B2csKey&) = default;
};

size_t qHash(const B2csKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.isIgst, key.pos, key.rate);
}

// B2CS rows in first-met order, found again by supply type, place and rate.
class B2csTable {
public:
    explicit B2csTable(QList<B2csRow>& rows) : rows_(rows) {}

    void add(const GstDoc& doc, int sign)
    {
        for (const auto& [rate, amt] : doc.byRate()) {
            const B2csKey key{doc.doc.isIgst, doc.pos, rateKey(rate)};
            auto it = index_.constFind(key);
            if (it == index_.constEnd()) {
                rows_.append(B2csRow{.isIgst = doc.doc.isIgst, .pos = doc.pos, .rate = rate});
                it = index_.insert(key, rows_.size() - 1);
            }
            rows_[*it].amt.add(amt, sign);
        }
    }

private:
    QList<B2csRow>& rows_;
    QHash<B2csKey, qsizetype> index_;
};

// The value a credit note to an unregistered buyer is judged by, and the limit in force for it: the
// invoice it was made from when known, else its own total and date.
bool isCdnur(const GstBook& book, const GstDoc& note)
{
    double value = note.doc.total;
    QDate date = note.doc.date.date();
    if (note.doc.refDocId) {
        if (const auto it = book.origTotals.constFind(*note.doc.refDocId); it != book.origTotals.constEnd())
            value = *it;
        if (const auto it = book.origDates.constFind(*note.doc.refDocId); it != book.origDates.constEnd())
            date = *it;
    }
    return value > gst_export::b2clLimit(date);
}

void warnLongNumber(QStringList& warnings, const GstDoc& d)
{
    const QString& number = d.doc.number;
    if (gst_export::portalNumber(number) == number)
        return;
    if (number.size() > gst_export::maxDocNumber && gst_export::portalNumber(number) == number.left(gst_export::maxDocNumber))
        warnings << number
                        + QStringLiteral(": number is longer than %1 characters; the portal files keep only the first %1.")
                              .arg(gst_export::maxDocNumber);
    else
        warnings << number + QStringLiteral(": ") + gst_export::numberProblem(number);
}

// Documents whose numbers the portal reads as one (cut to the same 16 characters, or typed twice): the
// portal refuses the file, so each later one is named with the first.
void warnRepeatedNumbers(QStringList& warnings, const std::vector<GstDoc>& docs)
{
    QHash<QString, QString> first;
    for (const GstDoc& d : docs) {
        const QString key = gst_export::portalNumberKey(d.doc.number);
        if (key.isEmpty())
            continue;
        if (const auto it = first.constFind(key); it != first.constEnd())
            warnings << gst_export::repeatedNumberProblem(d.doc.number, *it);
        else
            first.insert(key, d.doc.number);
    }
}

struct Nature {
    DocType type;
    int docNum;
    const char* description;
};

const Nature natures[] = {
    {DocType::sale, 1, "Invoices for outward supply"},
    {DocType::saleReturn, 5, "Credit Note"},
    {DocType::challan, 12, "Delivery Challan in cases other than by way of supply"},
};

} // namespace

size_t qHash(const HsnTable::Key& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.hsn, key.uqc, key.rate);
}

HsnRow& HsnTable::rowFor(const QString& hsn, const QString& uqc, double rate, const QString& desc)
{
    const Key key{hsn, uqc, rateKey(rate)};
    auto it = index_.constFind(key);
    if (it == index_.constEnd()) {
        rows_.append(HsnRow{.hsn = hsn, .desc = desc, .uqc = uqc, .rate = rate});
        it = index_.insert(key, rows_.size() - 1);
    }
    return rows_[*it];
}

QString HsnTable::uqcOf(const QString& unit)
{
    auto it = uqcs_.constFind(unit);
    if (it == uqcs_.constEnd())
        it = uqcs_.insert(unit, gst_export::uqcFor(unit));
    return *it;
}

QList<HsnRow> Gstr1::hsnAll() const
{
    return gst_export::mergeHsn(hsnB2b.rows() + hsnB2c.rows());
}

TaxAmt Gstr1::netOutward() const
{
    TaxAmt net;
    if (!book)
        return net;
    for (const GstDoc& d : book->sales)
        net.add(d.totals());
    for (const GstDoc& d : book->saleReturns)
        net.add(d.totals(), -1);
    return net;
}

namespace gst_export {

double b2clLimit(const QDate& invoiceDate)
{
    return invoiceDate.isValid() && invoiceDate < QDate(2024, 8, 1) ? 250000 : 100000;
}

QString chargeHsnProblem(const QString& number, const QString& charge)
{
    return number + QStringLiteral(": ") + charge.trimmed() + QStringLiteral(" has no HSN/SAC code; the portal refuses the file");
}

QStringList chargesWithoutHsn(const GstDoc& doc)
{
    QStringList out;
    for (const GstLine& l : doc.lines)
        if (l.isCharge && l.hsn.isEmpty())
            out << l.name;
    return out;
}

QString uqcFor(QStringView unit)
{
    const QString u = unit.trimmed().toString().toUpper();
    if (u.isEmpty())
        return QStringLiteral("OTH");
    return constants::uqcFor(u).value_or(QStringLiteral("OTH"));
}

void addHsn(HsnTable& table, const GstDoc& doc, int sign)
{
    for (const GstLine& line : doc.lines) {
        const QString uqc = line.isService ? QStringLiteral("NA") : table.uqcOf(line.unit);
        HsnRow& row = table.rowFor(line.hsn, uqc, line.rate, line.name);
        if (line.isService) {
            GstLine valueOnly = line;
            valueOnly.qty = 0;
            row.amt.addLine(valueOnly, sign);
        } else {
            row.amt.addLine(line, sign);
        }
    }
}

QList<HsnRow> mergeHsn(const QList<HsnRow>& rows)
{
    HsnTable merged;
    for (const HsnRow& r : rows)
        merged.rowFor(r.hsn, r.uqc, r.rate, r.desc).amt.add(r.amt);
    QList<HsnRow> out = merged.rows();
    std::stable_sort(out.begin(), out.end(), [](const HsnRow& a, const HsnRow& b) {
        const int c = a.hsn.compare(b.hsn);
        return c != 0 ? c < 0 : a.rate < b.rate;
    });
    return out;
}

Gstr1 buildGstr1(GstBookPtr bookPtr, QList<DocSeries> series)
{
    Gstr1 r;
    r.book = std::move(bookPtr);
    const GstBook& book = *r.book;
    const QString home = pad2(book.business.stateCode);
    B2csTable b2cs(r.b2cs);

    for (const GstDoc& d : book.sales) {
        const QString ctin = d.ctin();
        const bool registered = constants::isValidGstin(ctin);
        if (!ctin.isEmpty() && !registered)
            r.warnings << d.doc.number + QStringLiteral(": GSTIN \"") + ctin
                              + QStringLiteral("\" is not valid, reported as unregistered (B2C).");
        if (d.pos.isEmpty())
            r.warnings << d.doc.number + QStringLiteral(": place of supply missing.");
        if (std::any_of(d.lines.begin(), d.lines.end(), [](const GstLine& l) { return !l.isCharge && l.hsn.isEmpty(); }))
            r.warnings << d.doc.number + QStringLiteral(": HSN/SAC missing on some items.");
        warnLongNumber(r.warnings, d);
        for (const QString& charge : chargesWithoutHsn(d))
            r.warnings << chargeHsnProblem(d.doc.number, charge);

        if (registered) {
            r.b2b.push_back(&d);
            addHsn(r.hsnB2b, d, 1);
            continue;
        }
        const bool inter = d.doc.isIgst || (!d.pos.isEmpty() && !home.isEmpty() && d.pos != home);
        if (inter && d.doc.total > b2clLimit(d.doc.date.date()))
            r.b2cl.push_back(&d);
        else
            b2cs.add(d, 1);
        addHsn(r.hsnB2c, d, 1);
    }

    for (const GstDoc& d : book.saleReturns) {
        warnLongNumber(r.warnings, d);
        for (const QString& charge : chargesWithoutHsn(d))
            r.warnings << chargeHsnProblem(d.doc.number, charge);
        if (constants::isValidGstin(d.ctin())) {
            r.cdnr.push_back(&d);
            addHsn(r.hsnB2b, d, -1);
            continue;
        }
        // Only the note's own inter-state flag counts here: a note follows the invoice it reverses.
        if (d.doc.isIgst && isCdnur(book, d)) {
            r.cdnur.push_back(&d);
        } else {
            r.cdnB2cs.push_back(&d);
            b2cs.add(d, -1);
        }
        addHsn(r.hsnB2c, d, -1);
    }

    warnRepeatedNumbers(r.warnings, book.sales);
    warnRepeatedNumbers(r.warnings, book.saleReturns);

    r.b2cs.removeIf([](const B2csRow& row) {
        return std::abs(row.amt.txval) < 0.005 && std::abs(row.amt.tax()) < 0.005;
    });
    r.docs = std::move(series);
    return r;
}

QList<DocSeries> docSeries(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    struct Issued {
        qint64 seq;
        QString number;
        bool cancelled;
    };
    QList<DocSeries> out;
    for (const Nature& n : natures) {
        // One series per prefix and financial year, in that order: numbering restarts every April, so a
        // range across 1 April holds two series of one prefix.
        std::map<std::pair<QString, QString>, std::vector<Issued>> series;
        repo.db().each(
            QStringLiteral("SELECT number, prefix, seq, fy, date, status, deleted_at FROM documents "
                           "WHERE business_id = ? AND type = ? AND IFNULL(status, '') <> 'draft' "
                           "AND date >= ? AND date <= ?"),
            {businessId, DocType(n.type).code(), calc::ymd(first), calc::ymd(last)}, [&](const Row& row) {
                QString fy = row.value(u"fy").toString();
                if (fy.isEmpty())
                    fy = calc::finYear(QDate::fromString(row.value(u"date").toString(), Qt::ISODate));
                series[{row.value(u"prefix").toString(), fy}].push_back(Issued{
                    .seq = row.value(u"seq").toLongLong(),
                    .number = row.value(u"number").toString(),
                    .cancelled = row.value(u"status").toString() == u"cancelled" || !row.value(u"deleted_at").isNull(),
                });
            });
        for (auto& [key, rows] : series) {
            std::stable_sort(rows.begin(), rows.end(), [](const Issued& a, const Issued& b) { return a.seq < b.seq; });
            DocSeries d{.docNum = n.docNum, .nature = QString::fromLatin1(n.description), .from = rows.front().number,
                        .to = rows.back().number, .total = int(rows.size())};
            d.cancelled = int(std::count_if(rows.begin(), rows.end(), [](const Issued& r) { return r.cancelled; }));
            out.append(d);
        }
    }
    return out;
}

} // namespace gst_export
