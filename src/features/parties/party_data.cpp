#include "features/parties/party_data.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "ui/theme.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    return text && !text->trimmed().isEmpty();
}

// The open bills of every party of the book, aged in one pass. ?2 maps each party's id to its balance;
// a party's side is its balance's sign (sales invoices and purchase returns are open to collect,
// purchase bills and sales returns to pay). Credit beyond the balance (an advance, a payment not
// allocated, an open return) clears the oldest bills first, so a bill keeps what the balance leaves
// after every newer bill: the balance less what is open after it, within the bill's own amount. Ages
// are whole days from the bill's date to ?3, truncated toward zero.
const QString dueSql = QStringLiteral(
    "WITH owed(pid, balance) AS (SELECT key, value FROM json_each(?2)), "
    "o AS (SELECT d.party_id AS pid, d.date AS date, ROUND(d.total - d.paid, 2) AS unpaid, ABS(w.balance) AS owed, "
    " SUM(ROUND(d.total - d.paid, 2)) OVER (PARTITION BY d.party_id ORDER BY d.date DESC, d.seq DESC "
    "  ROWS UNBOUNDED PRECEDING) AS upto, "
    " SUM(ROUND(d.total - d.paid, 2)) OVER (PARTITION BY d.party_id) AS open "
    " FROM owed w JOIN documents d ON d.party_id = w.pid "
    " WHERE d.business_id = ?1 AND d.deleted_at IS NULL AND d.status != 'cancelled' AND d.total - d.paid > 0.009 "
    " AND d.type IN (CASE WHEN w.balance > 0 THEN 'sale' ELSE 'purchase' END, "
    "  CASE WHEN w.balance > 0 THEN 'purchase_return' ELSE 'sale_return' END)), "
    "k AS (SELECT pid, date, open, CAST(julianday(?3) - julianday(date) AS INTEGER) AS age, "
    " CASE WHEN ROUND(owed - open, 2) < -0.009 THEN ROUND(MAX(0, MIN(unpaid, owed - (upto - unpaid))), 2) "
    "  ELSE unpaid END AS kept FROM o) "
    "SELECT pid, MAX(open) AS open, MIN(date) AS first_open, MIN(CASE WHEN kept > 0.009 THEN date END) AS oldest, "
    " SUM(CASE WHEN kept > 0.009 AND age <= 30 THEN kept ELSE 0 END) AS b0, "
    " SUM(CASE WHEN kept > 0.009 AND age > 30 AND age <= 60 THEN kept ELSE 0 END) AS b1, "
    " SUM(CASE WHEN kept > 0.009 AND age > 60 AND age <= 90 THEN kept ELSE 0 END) AS b2, "
    " SUM(CASE WHEN kept > 0.009 AND age > 90 THEN kept ELSE 0 END) AS b3 "
    "FROM k GROUP BY pid");

// What the open bills of one party add up to in the book.
struct OpenBills {
    double open = 0;       // everything still unpaid on the party's side
    QString firstOpen;     // the date of the oldest of them
    QString oldest;        // the date of the oldest that still carries an amount after the credit
    std::array<double, 4> buckets{};
};

} // namespace

QString balanceWord(double balance)
{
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
    if (std::abs(amount) < 0.005)
        return calc::inr(0);
    return calc::inr(std::abs(amount)) + u' ' + (amount > 0 ? tx("Dr") : tx("Cr"));
}

QString initialOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QHash<QString, QDate> partyLastActivity(Repo& repo, const QString& businessId)
{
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
        if (day.isValid())
            out.insert(r[u"pid"].toString(), day);
    }
    return out;
}

double DueRow::total() const
{
    return std::abs(party.balance);
}

int DueRow::oldestDays(const QDateTime& now) const
{
    return oldest ? int(daysBetween(*oldest, now)) : 0;
}

QString bucketLabel(int bucket)
{
    static const std::array<QString, bucketCount> labels{QStringLiteral("0\u201330"), QStringLiteral("31\u201360"),
                                                         QStringLiteral("61\u201390"), QStringLiteral("90+")};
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
    return from.msecsTo(to) / msPerDay;
}

DueBook readDueBook(Repo& repo, const QString& businessId, const QDateTime& now)
{
    QList<Party> owing;
    QJsonObject balances;
    for (Party& party : repo.parties(businessId)) {
        if (std::abs(party.balance) <= settledBand)
            continue;
        balances.insert(party.id, party.balance);
        owing.append(std::move(party));
    }
    QHash<QString, OpenBills> bills;
    if (!owing.isEmpty()) {
        bills.reserve(owing.size());
        repo.db().each(dueSql,
                       {businessId, QString::fromUtf8(QJsonDocument(balances).toJson(QJsonDocument::Compact)),
                        now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
                       [&](const Row& r) {
                           const auto& c = r.columns();
                           OpenBills b{.open = models::d(c[1].second), .firstOpen = c[2].second.toString(),
                                       .oldest = c[3].second.toString()};
                           for (std::size_t i = 0; i < b.buckets.size(); ++i)
                               b.buckets[i] = models::d(c[4 + i].second);
                           bills.insert(c[0].second.toString(), std::move(b));
                       });
    }

    DueBook book;
    for (Party& party : owing) {
        const OpenBills open = bills.value(party.id);
        DueRow row{.party = std::move(party), .buckets = open.buckets};
        if (!open.oldest.isEmpty())
            row.oldest = calc::parseDate(open.oldest);
        const double remainder = calc::round2(row.total() - open.open);
        if (remainder > settledBand) {
            // More is owed than the open bills explain: the opening balance, dated by its opening date
            // (else the oldest bill, else now). Nothing is cleared then, so it simply joins its bucket.
            QDateTime date = now;
            if (hasText(row.party.openingDate))
                date = calc::parseDate(*row.party.openingDate);
            else if (!open.firstOpen.isEmpty())
                date = calc::parseDate(open.firstOpen);
            row.buckets.at(std::size_t(bucketOfAge(daysBetween(date, now)))) += remainder;
            if (!row.oldest || date < *row.oldest)
                row.oldest = date;
        }
        (row.party.balance > 0 ? book.collect : book.pay).append(std::move(row));
    }
    for (QList<DueRow>* side : {&book.collect, &book.pay})
        std::stable_sort(side->begin(), side->end(), [](const DueRow& a, const DueRow& b) { return a.total() > b.total(); });
    return book;
}

QList<DueRow> dueBook(Repo& repo, const QString& businessId, bool receivable, const QDateTime& now)
{
    DueBook book = readDueBook(repo, businessId, now);
    return receivable ? std::move(book.collect) : std::move(book.pay);
}

std::optional<QDateTime> oldestDueDate(Repo& repo, const Party& party)
{
    const QList<Doc> open = repo.openDocs(party.id, QStringLiteral("in"));
    if (!open.isEmpty())
        return open.first().dueDate.value_or(open.first().date);
    if (party.openingBalance > 0 && hasText(party.openingDate))
        return calc::parseDate(*party.openingDate);
    return std::nullopt;
}

QString reminderText(const Business& business, const Party& party, const std::optional<QDateTime>& oldest,
                     double amount)
{
    QString text = tx("Dear {name},").replace(QStringLiteral("{name}"), party.name) + u'\n';
    text += tx("A payment of {amount} is pending with {business}.")
                .replace(QStringLiteral("{amount}"), calc::inr(amount))
                .replace(QStringLiteral("{business}"), business.name);
    if (oldest)
        text += u' ' + tx("Due since {date}.").replace(QStringLiteral("{date}"), calc::dateStr(oldest->date()));
    text += u'\n' + tx("Kindly pay at the earliest.");

    const QString upi = business.upiId.value_or(QString()).trimmed();
    const bool sample = business.get(QStringLiteral("is_demo"), false);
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
    repo.db().insert(QStringLiteral("reminders"), {{QStringLiteral("business_id"), businessId},
                                                   {QStringLiteral("party_id"), partyId},
                                                   {QStringLiteral("date"), calc::ymd(QDate::currentDate())},
                                                   {QStringLiteral("amount"), calc::round2(amount)},
                                                   {QStringLiteral("channel"), channel}});
}

Rows partyReminders(Repo& repo, const QString& businessId, const QString& partyId, int offset, int limit)
{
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
    const QString open = ledgerTypes + QStringLiteral(" AND status NOT IN ('cancelled', 'converted')");
    if (filter == u"unpaid")
        sql += QStringLiteral(" AND ") + open + QStringLiteral(" AND ") + leftToPay + QStringLiteral(" > 0.009");
    else if (filter == u"paid")
        // Other documents carry their own status, which may read "paid".
        sql += QStringLiteral(" AND CASE WHEN ") + open + QStringLiteral(" THEN ") + leftToPay +
               QStringLiteral(" <= 0.009 ELSE status = 'paid' END");
    sql += QStringLiteral(" ORDER BY date DESC, seq DESC, rowid DESC LIMIT ? OFFSET ?");
    QList<Doc> out;
    repo.db().each(sql, {businessId, partyId, limit, std::max(0, offset)},
                   [&](const Row& r) { out.append(Doc::fromRow(r)); });
    return out;
}

double partyNetUnpaid(Repo& repo, const QString& businessId, const QString& partyId)
{
    return models::d(repo.db().scalar(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN type IN ('sale', 'purchase_return') THEN 1 ELSE -1 END * ") +
            leftToPay + QStringLiteral("), 0) FROM documents WHERE business_id = ? AND party_id = ? "
                                       "AND deleted_at IS NULL AND status != 'cancelled' AND ") + ledgerTypes,
        {businessId, partyId}));
}

QList<Payment> partyPayments(Repo& repo, const QString& businessId, const QString& partyId, int offset, int limit)
{
    QList<Payment> out;
    repo.db().each(QStringLiteral("SELECT * FROM payments WHERE business_id = ? AND party_id = ? AND deleted_at IS NULL "
                                  "ORDER BY date DESC, created_at DESC, rowid DESC LIMIT ? OFFSET ?"),
                   {businessId, partyId, limit, std::max(0, offset)},
                   [&](const Row& r) { out.append(Payment::fromRow(r)); });
    return out;
}

PaymentTotals partyPaymentTotals(Repo& repo, const QString& businessId, const QString& partyId)
{
    const std::optional<Row> r = repo.db().one(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN direction = 'in' THEN amount ELSE 0 END), 0) AS received, "
                       "COALESCE(SUM(CASE WHEN direction = 'in' THEN 0 ELSE amount END), 0) AS paid, COUNT(*) AS n "
                       "FROM payments WHERE business_id = ? AND party_id = ? AND deleted_at IS NULL"),
        {businessId, partyId});
    if (!r)
        return {};
    return {models::d((*r)[u"received"]), models::d((*r)[u"paid"]), int((*r)[u"n"].toLongLong())};
}

} // namespace parties
