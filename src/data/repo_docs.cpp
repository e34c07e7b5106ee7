// Document lists, one document, open bills, numbering and new documents made from stored ones.
#include "data/repo.h"
#include "data/repo_filter.h"
#include "data/repo_posting.h"
#include "data/return_share.h"
#include "data/repo_sql.h"

#include "core/calc.h"
#include "core/errors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The extra keys that belong to one stored document only and never travel to a copy.
constexpr QStringView ownExtraKeys[] = {u"irn", u"ack_no", u"ack_date", u"eway_bill_no", u"recurring_from",
                                        posting::basisKey, posting::pointsKey};

// The documents of a query on documents, read one row at a time.
QList<Doc> docsOf(Db& db, const QString& sql, const QVariantList& args)
{
    QList<Doc> out;
    db.each(sql, args, [&](const Row& row) { out.append(Doc::fromRow(row)); });
    return out;
}

// The rest of a bill with a charge below zero (an old battery taken in exchange) is offered within what
// the bill has left to give back in all, by the count the returns rule sums a return by (totalBack). A
// charge below zero is offered with what is left of it as far as the rest carries it: a return that
// would come to less than nothing is refused, so where the goods it was given against went back without
// it (or cannot go back now), the offer takes off it what the rest comes short, the last such charge
// first, and leaves the rest of it to a return that carries it. Where earlier returns paid back more than
// their share (an exchange given back at a lower rate, saved before that was refused), the rest's charges
// above zero come down by what the bill has not left, the last first.
void fitWithinTotal(Db& db, const Doc& bill, Doc& back, const std::optional<returns::Left>& left, bool roundOff, bool gst)
{
    if (std::none_of(bill.charges.cbegin(), bill.charges.cend(), [](const Charge& c) { return c.amount < -0.005; }))
        return;
    for (qsizetype round = 0; round < 2 * back.charges.size() + 4; ++round) {
        const posting::TotalBack total = posting::totalBack(posting::billReturns(db, back), back.id);
        if (!total.summed)
            return;
        const bool belowNothing = total.mine < -0.005;
        const double over = calc::round2(total.mine - std::max(0.0, total.left));
        if (!belowNothing && over < 0.005)
            return;
        const auto charge = std::find_if(back.charges.rbegin(), back.charges.rend(), [&](const Charge& c) {
            return belowNothing ? c.amount < -0.005 : c.amount > 0.005;
        });
        if (charge == back.charges.rend())
            return;
        // Its tax goes with it.
        const double perRupee = 1 + (gst ? std::max(0.0, charge->taxRate) / 100 : 0);
        const double by = std::max(0.01, std::ceil((belowNothing ? -total.mine : over) / perRupee * 100 - 1e-6) / 100);
        charge->amount = calc::round2(charge->amount + (belowNothing ? by : -by));
        if (belowNothing ? charge->amount > -0.005 : charge->amount < 0.005)
            back.charges.erase(std::next(charge).base());
        back.recalc(roundOff, gst);
        if (left)
            returns::settle(back, *left, roundOff, gst);
    }
}

} // namespace

namespace {

// The order of every document list: newest first, by date, then number, then the later stored.
const QString docOrder = QStringLiteral(" ORDER BY date DESC, seq DESC, rowid DESC");

// How a read uses the search index. A read of the whole list (all rows, a count, the totals) always
// narrows through it. A page narrows only where the index finds fewer than pageNarrowing documents:
// a text held by many documents fills a page from the first documents in list order sooner than the
// index can hand over and sort every one of them.
enum class Narrow { always, whenFew };
constexpr int pageNarrowing = 4000;

// calc::round2 of total - paid on a row of documents, in the same double arithmetic (half away from
// zero after the same nudge), so that the database and the records agree to the paisa.
const QString balanceSql = QStringLiteral(
    "(CASE WHEN total >= paid THEN CAST((total - paid) * 100 + 1e-9 + 0.5 AS INTEGER) "
    "ELSE -CAST((paid - total) * 100 + 1e-9 + 0.5 AS INTEGER) END / 100.0)");

// Doc::payStatus as conditions on a row of documents, so that a status filter reads only the rows it
// lists. A live bill or return (not cancelled or converted) is settled when round2 of its balance is
// 0.009 or less: below half a paisa after round2's nudge. The conditions of an owed balance are those
// of the idx_docs_owing index word for word, so that the unpaid, partial and overdue lists read it.
// Appends the values it binds (today, "yyyy-MM-dd", for the overdue judgement).
void addPayStatus(SqlFilter& where, const QString& status, const QDate& today)
{
    static const QString ledger = [] {
        QStringList codes;
        for (int i = 0; i < DocType::count; ++i) {
            const DocType type(static_cast<DocType::Value>(i));
            if (type.isLedger())
                codes << u'\'' + type.code() + u'\'';
        }
        return QString(u"(" + codes.join(u", ") + u')');
    }();
    static const QString live = u" AND status NOT IN ('cancelled', 'converted') AND type IN " + ledger;
    static const QString owing = QStringLiteral(" AND (total - paid) * 100 + 1e-9 >= 0.5");
    static const QString pastDue = QStringLiteral(" AND due_date IS NOT NULL AND due_date != '' AND substr(due_date, 1, 10) < ?");
    static const QString notPastDue = QStringLiteral(" AND (due_date IS NULL OR due_date = '' OR substr(due_date, 1, 10) >= ?)");
    const QString day = calc::ymd(today);
    if (status == u"cancelled" || status == u"converted") {
        where.add(u"status = ?", status);
    } else if (status == u"paid") {
        where.sql += live + QStringLiteral(" AND (total - paid) * 100 + 1e-9 < 0.5");
    } else if (status == u"overdue") {
        where.sql += live + owing + pastDue;
        where.args << day;
    } else if (status == u"partial" || status == u"unpaid") {
        where.sql += live + owing + notPastDue + (status == u"partial" ? QStringLiteral(" AND paid > 0.009")
                                                                        : QStringLiteral(" AND paid <= 0.009"));
        where.args << day;
    } else {
        // Any other status is that of a document without a ledger ("open").
        where.add(u"status = ?", status);
        where.sql += u" AND type NOT IN " + ledger;
    }
}

// The documents a query lists, pay-status filter included, as "SELECT <columns> FROM documents WHERE ...".
SqlFilter docFilter(Db& db, const QString& columns, const QString& businessId, const DocQuery& query,
                    Narrow narrow = Narrow::always)
{
    // A search the index can look up reads only the documents the index finds: the table's own indexes are
    // set aside, or the planner may walk every document in list order to find a rare match.
    QString phrase = repo_sql::indexPhrase(query.search);
    if (!phrase.isEmpty() && narrow == Narrow::whenFew
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM doc_search WHERE doc_search MATCH ? LIMIT ?)"),
                     {phrase, pageNarrowing})
                   .toInt()
               >= pageNarrowing)
        phrase.clear();
    // Without statistics the planner cannot tell that the index of owed balances holds few documents;
    // an owed status names it (its conditions are all in the query, so it always applies).
    const bool owed = query.payStatus
        && (*query.payStatus == u"unpaid" || *query.payStatus == u"partial" || *query.payStatus == u"overdue");
    const QString from = !phrase.isEmpty() ? QStringLiteral(" NOT INDEXED")
                         : owed            ? QStringLiteral(" INDEXED BY idx_docs_owing")
                                           : QString();
    SqlFilter where{QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM documents") + from
                        + QStringLiteral(" WHERE business_id = ? AND deleted_at IS NULL"),
                    {businessId}};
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
    if (query.payStatus)
        addPayStatus(where, *query.payStatus, query.today);
    const QString pattern = repo_sql::containsPattern(query.search);
    if (!pattern.isEmpty()) {
        where.sql += u" AND (number LIKE ? ESCAPE '\\' OR party_name LIKE ? ESCAPE '\\' OR party_phone LIKE ? ESCAPE '\\')";
        where.args << pattern << pattern << pattern;
        // The index narrows the documents read to those holding the text's three-letter pieces (always
        // every one the patterns match); the patterns above still decide what matches.
        if (!phrase.isEmpty()) {
            where.sql += u" AND rowid IN (SELECT rowid FROM doc_search WHERE doc_search MATCH ?)";
            where.args << phrase;
        }
    }
    return where;
}

} // namespace

QList<Doc> Repo::docs(const QString& businessId, const DocQuery& query)
{
    SqlFilter where = docFilter(db_, QStringLiteral("*"), businessId, query);
    return docsOf(db_, where.sql + docOrder, where.args);
}

QList<Doc> Repo::docsPage(const QString& businessId, const DocQuery& query, int offset, int limit)
{
    if (limit <= 0)
        return {};
    offset = std::max(offset, 0);
    SqlFilter where = docFilter(db_, QStringLiteral("*"), businessId, query, Narrow::whenFew);
    where.args << qlonglong(limit) << qlonglong(offset);
    return docsOf(db_, where.sql + docOrder + QStringLiteral(" LIMIT ? OFFSET ?"), where.args);
}

int Repo::docsCount(const QString& businessId, const DocQuery& query)
{
    SqlFilter where = docFilter(db_, QStringLiteral("COUNT(*)"), businessId, query);
    return int(db_.scalar(where.sql, where.args).toLongLong());
}

QList<DocTypeTotals> Repo::docsTotals(const QString& businessId, const DocQuery& query)
{
    std::array<DocTypeTotals, DocType::count> byType{};
    // One aggregate read, the pay-status filter judged in it: no row of the list is built.
    DocQuery live = query;
    live.includeCancelled = false;
    SqlFilter where = docFilter(db_, QStringLiteral("type, COUNT(*) AS n, SUM(total) AS total, SUM(paid) AS paid, "
                                               "SUM(") + balanceSql + QStringLiteral(") AS due"),
                                businessId, live);
    db_.each(where.sql + QStringLiteral(" GROUP BY type"), where.args, [&](const Row& row) {
        const DocType type = DocType::of(row.value(u"type").toString());
        DocTypeTotals& t = byType[std::size_t(type.index())];
        t.type = type;
        t.count = row.value(u"n").toInt();
        t.total = row.value(u"total").toDouble();
        t.paid = row.value(u"paid").toDouble();
        t.due = row.value(u"due").toDouble();
    });
    QList<DocTypeTotals> out;
    for (const DocTypeTotals& t : byType)
        if (t.count > 0)
            out.append(t);
    return out;
}

std::optional<Doc> Repo::doc(const QString& id)
{
    return posting::readDoc(db_, id);
}

QList<Doc> Repo::openDocs(const QString& partyId, const QString& direction)
{
    const bool in = direction == u"in";
    const DocType first = in ? DocType::sale : DocType::purchase;
    const DocType second = in ? DocType::purchaseReturn : DocType::saleReturn;
    return docsOf(db_,
                  QStringLiteral("SELECT * FROM documents WHERE party_id = ? AND deleted_at IS NULL "
                                 "AND status != 'cancelled' AND total - paid > 0.009 AND type IN (?, ?) "
                                 "ORDER BY date, seq"),
                  {partyId, first.code(), second.code()});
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
    // The series index answers the highest position of the business, type and year directly.
    const QVariant highest = db_.scalar(QStringLiteral("SELECT MAX(seq) FROM documents WHERE business_id = ? AND type = ? "
                                                       "AND fy = ?"),
                                        {businessId, type.code(), calc::finYear(date)});
    const qint64 seq = (models::isNull(highest) ? 0 : highest.toLongLong()) + 1;
    if (seq > std::numeric_limits<int>::max())
        throw ValidationError(QStringLiteral("The %1 series is full").arg(type.label()));
    return DocNumber{.number = posting::numbered(prefix, seq), .prefix = prefix, .seq = int(seq)};
}

bool Repo::numberExists(const QString& businessId, DocType type, const QString& number, const QString& fy,
                        const QString& editingId)
{
    return db_.one(QStringLiteral("SELECT 1 FROM documents WHERE business_id = ? AND type = ? AND fy = ? AND number = ? "
                                  "AND deleted_at IS NULL AND id IS NOT ?"),
                   {businessId, type.code(), fy, number, editingId})
        .has_value();
}

QString Repo::lastChargeHsn(const QString& businessId, const QString& chargeName)
{
    const QString name = chargeName.trimmed();
    if (name.isEmpty())
        return {};
    // Only rows whose charges carry a code are opened; most documents have no charges at all.
    const QVariant code = db_.scalar(
        QStringLiteral("SELECT TRIM(json_extract(c.value, '$.hsn')) FROM documents d, "
                       "json_each(CASE WHEN json_valid(d.charges) THEN d.charges ELSE '[]' END) c "
                       "WHERE d.business_id = ? AND d.deleted_at IS NULL AND d.charges LIKE '%\"hsn\"%' "
                       "AND LOWER(TRIM(json_extract(c.value, '$.name'))) = LOWER(?) "
                       "AND TRIM(IFNULL(json_extract(c.value, '$.hsn'), '')) <> '' "
                       "ORDER BY d.date DESC, d.updated_at DESC LIMIT 1"),
        {businessId, name});
    return models::isNull(code) ? QString() : code.toString();
}

void Repo::offerWhatIsLeft(const Doc& bill, Doc& back)
{
    posting::BillReturns earlier = posting::billReturns(db_, bill.id);
    const bool partReturned = !earlier.returns.isEmpty();
    if (partReturned) {
        posting::readTakenLines(db_, earlier);
        back.lines = posting::linesLeftToTakeBack(earlier, bill.lines);
        // A charge (delivery) goes back once, with whichever return takes it.
        back.charges = posting::chargesLeftToTakeBack(earlier, bill.charges);
        // A charge below zero left alone is no return: it went with goods that went back.
        const bool nothingBack = std::all_of(back.charges.cbegin(), back.charges.cend(),
                                             [](const Charge& c) { return c.amount < 0; });
        if (back.lines.isEmpty() && nothingBack)
            throw ValidationError(posting::allTakenBackMessage.toString().arg(bill.type.shortLabel(), bill.number));
    }
    // What is left can go back only as far as the shelf (where stock may not go below zero, or holds
    // some of it) and the serial numbers allow.
    const std::optional<Business> biz = business(bill.businessId);
    const QList<DocLine> canGoBack = posting::linesThatCanGoBack(*this, back.id, back.type, back.lines,
                                                                 !biz || biz->allowNegativeStock());
    if (canGoBack.isEmpty() && (!back.lines.isEmpty() || back.charges.isEmpty()))
        throw ValidationError(posting::nothingInStockMessage.toString().arg(bill.type.shortLabel(), bill.number));
    const bool cut = canGoBack.size() != back.lines.size()
        || !std::equal(canGoBack.cbegin(), canGoBack.cend(), back.lines.cbegin(), [](const DocLine& a, const DocLine& b) {
               return a.qty == b.qty && a.freeQty == b.freeQty && a.serials == b.serials;
           });
    if (!partReturned && !cut)
        return;
    // What is left goes back at what was charged for it: a bill discount in rupees offers the share of
    // the goods left (of those the shelf lets go back, when it cuts them), never more than the bill has
    // left (the difference a discount), and the return that takes the last of the bill is settled to
    // the paisa.
    const bool roundOff = biz && biz->roundOff();
    const bool gst = biz && biz->isGst() && !biz->isComposition();
    const std::optional<returns::Left> left = returns::leftBeside(db_, back, gst);
    if (bill.billDiscountPct <= 0 && bill.billDiscount > 0)
        back.billDiscount = left ? left->billDiscount : 0;
    const std::optional<returns::Offered> billShare = cut ? returns::offeredBill(back, gst) : std::nullopt;
    back.lines = canGoBack;
    if (billShare) {
        back.billDiscount = 0;
        back.recalc(roundOff, gst);
        back.billDiscount = returns::follow(*billShare, back.taxable);
    }
    back.recalc(roundOff, gst);
    if (left)
        returns::settle(back, *left, roundOff, gst);
    fitWithinTotal(db_, bill, back, left, roundOff, gst);
}

std::optional<returns::Left> Repo::returnLeft(const Doc& back)
{
    const std::optional<Business> biz = business(back.businessId);
    return returns::leftBeside(db_, back, biz && biz->isGst() && !biz->isComposition());
}

Doc Repo::deriveDoc(const QString& sourceId, const QString& mode, std::optional<DocType> target)
{
    const std::optional<Doc> source = doc(sourceId);
    if (!source)
        throw ValidationError(QStringLiteral("No document with id %1").arg(sourceId));
    posting::refuseInBin(db_, sourceId);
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
    if (mode == u"return")
        offerWhatIsLeft(*source, out);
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
