/*
 * Derives the party figures the screens show: balance words and colors, labels, initials,
 * last-activity days, the aged dues book, reminder text and its log, and paged reads of one
 * party's bills and payments. The dues book is built in three steps: readDueBook loads every open
 * bill through one grouped query into a map of encoded strings; for each unsettled party ageParty
 * decodes its string with openEntries, clears credit against the oldest bills and spreads the rest
 * over four age buckets; then each side is sorted by total, largest first. The shared days cache
 * is keyed by views into those bill strings, so the map holding them must outlive it. The paged
 * readers clamp a negative offset to zero.
 */
#include "features/parties/party_data.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "ui/theme.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace parties {

namespace {

// The English text in the current language (a bare tr would be QObject::tr inside the widgets).
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

bool hasText(const std::optional<QString>& text)
{
    // True only for a value with something other than whitespace.
    return text && !text->trimmed().isEmpty();
}

// Every open bill of the business, one row per party: "<side><date>|<unpaid in paise>" joined by ";",
// side 1 for bills to collect (sales invoices, purchase returns) and 0 for bills to pay (purchase bills,
// sales returns). Read from the open-bills index alone, in party order, without sorting.
const QString openBillsSql = QStringLiteral(
    "SELECT party_id, group_concat((type IN ('sale', 'purchase_return')) || date || '|' || "
    "CAST(ROUND((total - paid) * 100) AS INTEGER), ';') FROM documents "
    "WHERE business_id = ? AND deleted_at IS NULL AND status != 'cancelled' AND total - paid > 0.009 "
    "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') AND party_id IS NOT NULL GROUP BY party_id");

// One amount of the dues book with the day it became due (the date text as stored, which sorts as
// the dates do).
struct AgedEntry {
    // A view into the bill text held in readDueBook's map; it is valid only while that map lives.
    QStringView date;
    double amount = 0;
};

// The party's open bills on its side, oldest first, from its row of openBillsSql; adds their sum.
QList<AgedEntry> openEntries(QStringView bills, bool receivable, double& sum)
{
    QList<AgedEntry> entries;
    // The first character of each bill is its side flag, so a receivable party keeps its "1" bills
    // and a payable party its "0" bills.
    const QChar side = receivable ? u'1' : u'0';
    for (const QStringView bill : bills.tokenize(u';')) {
        // E.g. bill "12024-04-01|25050": bar is 11, the date is the ten characters after the flag,
        // "2024-04-01", and the amount is 25050 / 100 = 250.50.
        const qsizetype bar = bill.lastIndexOf(u'|');
        // A bill without a separator, or with the separator first, is skipped, as is any bill on
        // the other side.
        if (bar < 1 || bill.front() != side)
            continue;
        const double amount = calc::round2(bill.mid(bar + 1).toLongLong() / 100.0);
        entries.append({bill.mid(1, bar - 1), amount});
        sum += amount;
    }
    // stable_sort keeps query order among bills of the same date.
    std::stable_sort(entries.begin(), entries.end(), [](const AgedEntry& a, const AgedEntry& b) { return a.date < b.date; });
    return entries;
}

// A day of the book: the date of a bill as a date and time, and the bucket of its age.
struct Day {
    QDateTime date;
    int bucket = 0;
};

// Ages one party's dues: its open bills, and what the balance holds beyond them (the opening balance,
// dated by its opening date, else by the oldest bill, else now); credit beyond the balance (an advance,
// a payment not allocated, an open return) clears the oldest first. `days` keeps each date text parsed
// and aged once for the whole book.
DueRow ageParty(Party party, QStringView bills, const QDateTime& now, QHash<QStringView, Day>& days)
{
    // The party is taken by value and moved in, so the caller's std::move hands it over without a
    // copy.
    DueRow row{.party = std::move(party)};
    double sum = 0;
    QList<AgedEntry> entries = openEntries(bills, row.party.balance > 0, sum);
    // dayOf parses a date text once and stores it with its bucket; callers copy from the returned
    // reference at once, since a later insert into the hash may move its entries.
    const auto dayOf = [&](QStringView text) -> const Day& {
        auto found = days.find(text);
        if (found == days.end()) {
            const QDateTime date = calc::parseDate(text.toString());
            found = days.insert(text, Day{date, bucketOfAge(daysBetween(date, now))});
        }
        return *found;
    };

    // remainder is the balance beyond this side's open bills: balance 1000 with bills of 700 and
    // 500 gives sum 1200 and remainder -200, so 200 of credit clears the 700 bill down to 500 and
    // leaves the 500 bill whole.
    const double remainder = calc::round2(row.total() - sum);
    double credit = remainder < -settledBand ? -remainder : 0;
    const AgedEntry* oldest = nullptr;
    for (AgedEntry& entry : entries) {
        // Credit is spent only while above settledBand, so a leftover of that size or less is
        // ignored.
        if (credit > settledBand) {
            const double taken = std::min(entry.amount, credit);
            entry.amount = calc::round2(entry.amount - taken);
            credit = calc::round2(credit - taken);
        }
        // A bill cleared to settledBand or less is left out of the buckets and cannot become the
        // oldest.
        if (entry.amount <= settledBand)
            continue;
        // Entries run oldest first, so the first bill still open is the oldest.
        if (!oldest)
            oldest = &entry;
        row.buckets.at(std::size_t(dayOf(entry.date).bucket)) += entry.amount;
    }
    if (oldest)
        row.oldest = dayOf(oldest->date).date;
    // Nothing is cleared when the balance holds more than the bills, so the rest simply joins its bucket.
    if (remainder > settledBand) {
        // With balance 1000 and one bill of 700, the extra 300 is dated by the opening date when
        // one is set, else by the oldest bill on this side, else now, which puts it in bucket 0.
        const QDateTime date = hasText(row.party.openingDate) ? calc::parseDate(*row.party.openingDate)
                               : entries.isEmpty()             ? now
                                                               : dayOf(entries.first().date).date;
        row.buckets.at(std::size_t(bucketOfAge(daysBetween(date, now)))) += remainder;
        // The extra can predate every bill, so it may replace the oldest date.
        if (!row.oldest || date < *row.oldest)
            row.oldest = date;
    }
    return row;
}

} // namespace

QString balanceWord(double balance)
{
    // Same three-way split by settledBand as balanceColor, so a word and its color always agree.
    if (balance > settledBand)
        return tx("To collect");
    if (balance < -settledBand)
        return tx("To pay");
    return tx("Settled");
}

QColor balanceColor(double balance)
{
    if (balance > settledBand)
        return theme::argb(theme::fixed::green);
    if (balance < -settledBand)
        return theme::argb(theme::fixed::red);
    return theme::argb(theme::fixed::grey);
}

QString partyTypeLabel(const QString& type)
{
    if (type == u"supplier")
        return tx("Supplier");
    if (type == u"both")
        return tx("Customer & supplier");
    return tx("Customer");
}

QString drCr(double amount)
{
    // Uses a half-paisa cut: within 0.005 of zero shows a bare zero with no mark; a positive
    // amount is Dr and a negative one Cr, e.g. -120 shows 120 followed by Cr.
    if (std::abs(amount) < 0.005)
        return calc::inr(0);
    return calc::inr(std::abs(amount)) + u' ' + (amount > 0 ? tx("Dr") : tx("Cr"));
}

QString initialOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // The first grapheme cluster is taken so a letter with combining marks is not split; if no
    // boundary is found, one character is used.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QHash<QString, QDate> partyLastActivity(Repo& repo, const QString& businessId)
{
    // Last activity is the latest day among the party's documents, its payments and its own
    // creation, each cut to its first ten characters; the creation row gives a party without
    // documents or payments its creation day.
    const Rows rows = repo.db().query(
        QStringLiteral("SELECT pid, MAX(day) AS day FROM ("
                       " SELECT party_id AS pid, substr(date, 1, 10) AS day FROM documents"
                       "  WHERE business_id = ? AND deleted_at IS NULL AND party_id IS NOT NULL"
                       " UNION ALL SELECT party_id, substr(date, 1, 10) FROM payments"
                       "  WHERE business_id = ? AND deleted_at IS NULL AND party_id IS NOT NULL"
                       " UNION ALL SELECT id, substr(created_at, 1, 10) FROM parties"
                       "  WHERE business_id = ? AND deleted_at IS NULL"
                       ") GROUP BY pid"),
        {businessId, businessId, businessId});
    QHash<QString, QDate> out;
    for (const Row& r : rows) {
        const QDate day = QDate::fromString(r[u"day"].toString(), Qt::ISODate);
        // Rows whose day does not parse as an ISO date are left out of the map.
        if (day.isValid())
            out.insert(r[u"pid"].toString(), day);
    }
    return out;
}

double DueRow::total() const
{
    // The total is the balance's size; which side it is on comes from the list that holds the row.
    return std::abs(party.balance);
}

int DueRow::oldestDays(const QDateTime& now) const
{
    // A row without an oldest date is 0 days old.
    return oldest ? int(daysBetween(*oldest, now)) : 0;
}

QString bucketLabel(int bucket)
{
    static const std::array<QString, bucketCount> labels{QStringLiteral("0\u201330"), QStringLiteral("31\u201360"),
                                                         QStringLiteral("61\u201390"), QStringLiteral("90+")};
    // at() throws std::out_of_range for a bucket outside the four labels.
    return labels.at(std::size_t(bucket));
}

QColor bucketColor(int bucket)
{
    static const std::array<QRgb, bucketCount> colors{theme::fixed::green, theme::fixed::amber, 0xFFF97316,
                                                      theme::fixed::red};
    return theme::argb(colors.at(std::size_t(bucket)));
}

int bucketOfAge(qint64 days)
{
    // Ages are whole days: 30 is still bucket 0, 31 is bucket 1, 90 is bucket 2 and 91 is bucket
    // 3; a negative age falls in bucket 0.
    if (days <= 30)
        return 0;
    if (days <= 60)
        return 1;
    if (days <= 90)
        return 2;
    return 3;
}

qint64 daysBetween(const QDateTime& from, const QDateTime& to)
{
    constexpr qint64 msPerDay = 86'400'000;
    // Integer division truncates toward zero, so 47 hours count as 1 day and a date in the future
    // gives zero or a negative count.
    return from.msecsTo(to) / msPerDay;
}

DueBook readDueBook(Repo& repo, const QString& businessId, const QDateTime& now)
{
    QHash<QString, QString> bills;
    repo.db().each(openBillsSql, {businessId}, [&](const Row& r) {
        const auto& c = r.columns();
        // Columns are read by position: the party id, then its joined bill string.
        bills.insert(c[0].second.toString(), c[1].second.toString());
    });
    // The texts of the bills stay in `bills` while the book is aged, so dates are parsed once per day.
    QHash<QStringView, Day> days;
    DueBook book;
    for (Party& party : repo.parties(businessId)) {
        // Parties within settledBand of zero are left out of the book.
        if (std::abs(party.balance) <= settledBand)
            continue;
        const bool receivable = party.balance > 0;
        const auto found = bills.constFind(party.id);
        // A party with no open bills gets an empty view, so its whole balance is aged as the
        // remainder.
        DueRow row = ageParty(std::move(party), found == bills.cend() ? QStringView() : QStringView(*found), now, days);
        (receivable ? book.collect : book.pay).append(std::move(row));
    }
    // stable_sort keeps the repository's party order among equal totals.
    for (QList<DueRow>* side : {&book.collect, &book.pay})
        std::stable_sort(side->begin(), side->end(), [](const DueRow& a, const DueRow& b) { return a.total() > b.total(); });
    return book;
}

QList<DueRow> dueBook(Repo& repo, const QString& businessId, bool receivable, const QDateTime& now)
{
    // Both sides are read and aged; only the one asked for is returned.
    DueBook book = readDueBook(repo, businessId, now);
    return receivable ? std::move(book.collect) : std::move(book.pay);
}

std::optional<QDateTime> oldestDueDate(Repo& repo, const Party& party)
{
    const QList<Doc> open = repo.openDocs(party.id, QStringLiteral("in"));
    // The first open "in" document from openDocs is used, with its due date when set, else its own
    // date.
    if (!open.isEmpty())
        return open.first().dueDate.value_or(open.first().date);
    // Without open documents, a positive opening balance with a date counts as due from that date.
    if (party.openingBalance > 0 && hasText(party.openingDate))
        return calc::parseDate(*party.openingDate);
    return std::nullopt;
}

QString reminderText(const Business& business, const Party& party, const std::optional<QDateTime>& oldest,
                     double amount)
{
    // Placeholders are replaced after translation, so each translated text must keep {name},
    // {amount}, {business} and {date}.
    QString text = tx("Dear {name},").replace(QStringLiteral("{name}"), party.name) + u'\n';
    text += tx("A payment of {amount} is pending with {business}.")
                .replace(QStringLiteral("{amount}"), calc::inr(amount))
                .replace(QStringLiteral("{business}"), business.name);
    if (oldest)
        text += u' ' + tx("Due since {date}.").replace(QStringLiteral("{date}"), calc::dateStr(oldest->date()));
    text += u'\n' + tx("Kindly pay at the earliest.");

    const QString upi = business.upiId.value_or(QString()).trimmed();
    const bool sample = business.get(QStringLiteral("is_demo"), false);
    // The UPI lines are left out when no UPI id is set and for a business flagged is_demo.
    if (!upi.isEmpty() && !sample) {
        text += QStringLiteral("\n\n") + tx("Pay by UPI") + QStringLiteral(": ")
            + calc::upiLink(business.name, QStringLiteral("Dues ") + party.name, upi, amount)
            + QStringLiteral("\nUPI ID: ") + upi;
    }
    text += QStringLiteral("\n\n") + tx("Thank you") + u'\n' + business.name;
    if (business.phone && !business.phone->isEmpty())
        text += QStringLiteral(" · ") + *business.phone;
    return text;
}

void logReminder(Repo& repo, const QString& businessId, const QString& partyId, const QString& channel,
                 double amount)
{
    // The stored date is today in ymd form and the amount is rounded to two places.
    repo.db().insert(QStringLiteral("reminders"), {{QStringLiteral("business_id"), businessId},
                                                   {QStringLiteral("party_id"), partyId},
                                                   {QStringLiteral("date"), calc::ymd(QDate::currentDate())},
                                                   {QStringLiteral("amount"), calc::round2(amount)},
                                                   {QStringLiteral("channel"), channel}});
}

Rows partyReminders(Repo& repo, const QString& businessId, const QString& partyId, int offset, int limit)
{
    // Newest reminders first by created_at, a page at a time.
    return repo.db().query(QStringLiteral("SELECT * FROM reminders WHERE business_id = ? AND party_id = ? "
                                          "AND deleted_at IS NULL ORDER BY created_at DESC LIMIT ? OFFSET ?"),
                           {businessId, partyId, limit, std::max(0, offset)});
}

QString channelLabel(const std::optional<QString>& channel)
{
    if (!channel)
        return {};
    if (*channel == u"whatsapp")
        return tx("WhatsApp");
    if (*channel == u"sms")
        return tx("SMS");
    if (*channel == u"email")
        return tx("Email");
    return *channel;
}

namespace {

const QString ledgerTypes = QStringLiteral("type IN ('sale', 'sale_return', 'purchase', 'purchase_return')");
// What a ledger document leaves to pay, as its pay status rounds it.
const QString leftToPay = QStringLiteral("ROUND(COALESCE(total, 0) - COALESCE(paid, 0), 2)");

} // namespace

QList<Doc> partyBills(Repo& repo, const QString& businessId, const QString& partyId, const QString& filter,
                      int offset, int limit)
{
    QString sql = QStringLiteral("SELECT * FROM documents WHERE business_id = ? AND party_id = ? AND deleted_at IS NULL");
    // Cancelled and converted documents never count as open, so they take neither the unpaid nor
    // the amount-based paid test.
    const QString open = ledgerTypes + QStringLiteral(" AND status NOT IN ('cancelled', 'converted')");
    if (filter == u"unpaid")
        sql += QStringLiteral(" AND ") + open + QStringLiteral(" AND ") + leftToPay + QStringLiteral(" > 0.009");
    else if (filter == u"paid")
        // Other documents carry their own status, which may read "paid".
        sql += QStringLiteral(" AND CASE WHEN ") + open + QStringLiteral(" THEN ") + leftToPay +
               QStringLiteral(" <= 0.009 ELSE status = 'paid' END");
    // rowid breaks ties between rows with the same date and seq, which keeps successive pages from
    // overlapping or skipping rows.
    sql += QStringLiteral(" ORDER BY date DESC, seq DESC, rowid DESC LIMIT ? OFFSET ?");
    QList<Doc> out;
    repo.db().each(sql, {businessId, partyId, limit, std::max(0, offset)},
                   [&](const Row& r) { out.append(Doc::fromRow(r)); });
    return out;
}

double partyNetUnpaid(Repo& repo, const QString& businessId, const QString& partyId)
{
    // Bills to collect add what is left and bills to pay subtract it; a sale with 300 left and a
    // purchase with 100 left give 200, and no matching documents give 0 through COALESCE.
    return models::d(repo.db().scalar(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN type IN ('sale', 'purchase_return') THEN 1 ELSE -1 END * ") +
            leftToPay + QStringLiteral("), 0) FROM documents WHERE business_id = ? AND party_id = ? "
                                       "AND deleted_at IS NULL AND status != 'cancelled' AND ") + ledgerTypes,
        {businessId, partyId}));
}

QList<Payment> partyPayments(Repo& repo, const QString& businessId, const QString& partyId, int offset, int limit)
{
    QList<Payment> out;
    // rowid settles ties on date and created_at so pages keep a stable order.
    repo.db().each(QStringLiteral("SELECT * FROM payments WHERE business_id = ? AND party_id = ? AND deleted_at IS NULL "
                                  "ORDER BY date DESC, created_at DESC, rowid DESC LIMIT ? OFFSET ?"),
                   {businessId, partyId, limit, std::max(0, offset)},
                   [&](const Row& r) { out.append(Payment::fromRow(r)); });
    return out;
}

PaymentTotals partyPaymentTotals(Repo& repo, const QString& businessId, const QString& partyId)
{
    // Any direction other than "in" counts as paid; with no matching payments the aggregate still
    // returns one row, with zero sums and n of 0.
    const std::optional<Row> r = repo.db().one(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN direction = 'in' THEN amount ELSE 0 END), 0) AS received, "
                       "COALESCE(SUM(CASE WHEN direction = 'in' THEN 0 ELSE amount END), 0) AS paid, COUNT(*) AS n "
                       "FROM payments WHERE business_id = ? AND party_id = ? AND deleted_at IS NULL"),
        {businessId, partyId});
    // A missing row gives the default-built totals.
    if (!r)
        return {};
    return {models::d((*r)[u"received"]), models::d((*r)[u"paid"]), int((*r)[u"n"].toLongLong())};
}

} // namespace parties
