// Document lists, one document, open bills, numbering and new documents made from stored ones.
#include "data/repo.h"
#include "data/repo_filter.h"
#include "data/repo_posting.h"
#include "data/repo_sql.h"

#include "core/calc.h"
#include "core/errors.h"

#include <limits>

namespace {

// The extra keys that belong to one stored document only and never travel to a copy.
constexpr QStringView ownExtraKeys[] = {u"irn", u"ack_no", u"ack_date", u"eway_bill_no", u"recurring_from",
                                        posting::basisKey};

QList<Doc> docsOf(const Rows& rows)
{
    QList<Doc> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        out.append(Doc::fromRow(row));
    return out;
}

} // namespace

QList<Doc> Repo::docs(const QString& businessId, const DocQuery& query)
{
    SqlFilter where{QStringLiteral("SELECT * FROM documents WHERE business_id = ? AND deleted_at IS NULL"), {businessId}};
    if (!query.types.isEmpty()) {
        QStringList marks;
        for (const DocType type : query.types) {
            marks << QStringLiteral("?");
            where.args << type.code();
        }
        where.sql += u" AND type IN (" + marks.join(u',') + u')';
    }
    where.dates(query.from, query.to);
    where.equals(u"party_id", query.partyId);
    if (!query.includeCancelled)
        where.sql += u" AND status != 'cancelled'";
    const QString pattern = repo_sql::containsPattern(query.search);
    if (!pattern.isEmpty()) {
        where.sql += u" AND (number LIKE ? ESCAPE '\\' OR party_name LIKE ? ESCAPE '\\' OR party_phone LIKE ? ESCAPE '\\')";
        where.args << pattern << pattern << pattern;
    }
    where.sql += u" ORDER BY date DESC, seq DESC";

    QList<Doc> out = docsOf(db_.query(where.sql, where.args));
    if (query.payStatus) {
        out.removeIf([&](const Doc& doc) { return doc.payStatus(query.today) != *query.payStatus; });
    }
    return out;
}

std::optional<Doc> Repo::doc(const QString& id)
{
    const auto row = db_.one(QStringLiteral("SELECT * FROM documents WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    QList<DocLine> lines;
    for (const Row& line :
         db_.query(QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? AND deleted_at IS NULL ORDER BY sort"),
                   {id}))
        lines.append(DocLine::fromRow(line));
    return Doc::fromRow(*row, std::move(lines));
}

QList<Doc> Repo::openDocs(const QString& partyId, const QString& direction)
{
    const bool in = direction == u"in";
    const DocType first = in ? DocType::sale : DocType::purchase;
    const DocType second = in ? DocType::purchaseReturn : DocType::saleReturn;
    return docsOf(db_.query(QStringLiteral("SELECT * FROM documents WHERE party_id = ? AND deleted_at IS NULL "
                                           "AND status != 'cancelled' AND total - paid > 0.009 AND type IN (?, ?) "
                                           "ORDER BY date, seq"),
                            {partyId, first.code(), second.code()}));
}

Doc Repo::newDoc(const QString& businessId, DocType type, const std::optional<QDateTime>& date)
{
    const std::optional<Business> business = this->business(businessId);
    if (!business)
        throw ValidationError(QStringLiteral("No business with id %1").arg(businessId));
    Doc doc(businessId, type);
    doc.date = date.value_or(QDateTime::currentDateTime());
    const DocNumber next = nextNumber(businessId, type, doc.date.date());
    doc.prefix = next.prefix;
    doc.seq = next.seq;
    doc.number = next.number;
    doc.fy = calc::finYear(doc.date.date());
    doc.placeOfSupply = business->stateCode;
    if (type.isSales())
        doc.terms = business->terms();
    doc.godownId = defaultGodownId(businessId);
    return doc;
}

DocNumber Repo::nextNumber(const QString& businessId, DocType type, const QDate& date)
{
    const std::optional<Business> business = this->business(businessId);
    const QString prefix = business ? business->prefixFor(type) : type.prefix();
    // Every save writes fy from the date, so the series lies within the year's dates; bounding the
    // date lets the (business, type, date) index skip the other years.
    const QDate start = calc::fyStart(date).date();
    const QVariant highest = db_.scalar(QStringLiteral("SELECT MAX(seq) FROM documents WHERE business_id = ? AND type = ? "
                                                       "AND date >= ? AND date < ? AND fy = ?"),
                                        {businessId, type.code(), calc::ymd(start), calc::ymd(start.addYears(1)),
                                         calc::finYear(date)});
    const qint64 seq = (models::isNull(highest) ? 0 : highest.toLongLong()) + 1;
    if (seq > std::numeric_limits<int>::max())
        throw ValidationError(QStringLiteral("The %1 series is full").arg(type.label()));
    const QString text = QString::number(seq);
    return DocNumber{.number = prefix.isEmpty() ? text : prefix + u'-' + text, .prefix = prefix, .seq = int(seq)};
}

bool Repo::numberExists(const QString& businessId, DocType type, const QString& number, const QString& editingId)
{
    return db_.one(QStringLiteral("SELECT 1 FROM documents WHERE business_id = ? AND type = ? AND number = ? "
                                  "AND deleted_at IS NULL AND id IS NOT ?"),
                   {businessId, type.code(), number, editingId})
        .has_value();
}

Doc Repo::deriveDoc(const QString& sourceId, const QString& mode, std::optional<DocType> target)
{
    const std::optional<Doc> source = doc(sourceId);
    if (!source)
        throw ValidationError(QStringLiteral("No document with id %1").arg(sourceId));
    const bool sales = source->type.isSales();
    DocType type = source->type;
    if (mode == u"convert")
        type = target.value_or(sales ? DocType::sale : DocType::purchase);
    else if (mode == u"return")
        type = sales ? DocType::saleReturn : DocType::purchaseReturn;
    else if (target)
        type = *target;

    Doc out = newDoc(source->businessId, type);
    out.partyId = source->partyId;
    out.partyName = source->partyName;
    out.partyPhone = source->partyPhone;
    out.partyGstin = source->partyGstin;
    out.partyState = source->partyState;
    out.billingAddress = source->billingAddress;
    out.shippingAddress = source->shippingAddress;
    out.placeOfSupply = source->placeOfSupply;
    out.isIgst = source->isIgst;
    out.billDiscountPct = source->billDiscountPct;
    out.billDiscount = source->billDiscount;
    out.charges = source->charges;
    out.notes = source->notes;
    out.godownId = source->godownId;
    if (mode == u"convert" || mode == u"return")
        out.refDocId = source->id;
    out.lines = source->lines;
    for (DocLine& line : out.lines)
        line.id.clear();
    if (mode == u"return") {
        out.extra = JsonMap();
        out.extra.insert(QStringLiteral("original_number"), source->number);
        out.extra.insert(QStringLiteral("original_date"), calc::ymd(source->date.date()));
    } else {
        out.extra = source->extra;
        for (const QStringView key : ownExtraKeys)
            out.extra.remove(key);
    }
    if (type.isSales() && source->terms)
        out.terms = source->terms;
    return out;
}
