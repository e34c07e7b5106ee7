/*
 * Holds the SQL helpers shared by the repository: cleaning search text, building LIKE and
 * full-text search terms, reading one text column, saving a row as an insert or an update, and
 * numbering a document series. The Repo constructor tunes the connection and installs a hook that
 * settles average costs before every commit. The business functions list, read, create and update
 * businesses and their settings, and each creation writes an audit entry that auditLog reads back
 * newest first.
 */
#include "data/repo.h"

#include "core/errors.h"
#include "core/schema.h"
#include "data/repo_checks.h"
#include "data/repo_sql.h"

namespace repo_sql {

QString searchText(const QString& text)
{
    QString t = text;
    // NUL characters are removed before trimming, so a string made only of NULs and spaces ends up
    // empty.
    t.remove(QChar(u'\0'));
    t = t.trimmed();
    if (t.size() > maxSearchLength) {
        qsizetype end = maxSearchLength;
        // If the cut would split a surrogate pair, its high half is dropped as well, so the result
        // never ends in half a character.
        if (t.at(end - 1).isHighSurrogate())
            --end;
        t.truncate(end);
        t = t.trimmed();
    }
    return t;
}

QString containsPattern(const QString& text)
{
    const QString t = searchText(text);
    // An empty search gives an empty pattern, not "%%", which would match every row.
    if (t.isEmpty())
        return {};
    QString out;
    out.reserve(t.size() + 8);
    out += QLatin1Char('%');
    for (const QChar c : t) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

QString indexPhrase(const QString& text)
{
    const QString t = searchText(text);
    // The index is built of three-letter pieces counted in whole characters, not UTF-16 units.
    if (t.toUcs4().size() < 3)
        return {};
    // The text is quoted as one phrase, with each inner quote doubled: say "hi" becomes "say
    // ""hi""" in quotes.
    return QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QStringList texts(Db& db, const QString& sql, const QVariantList& args)
{
    QStringList out;
    for (const Row& r : db.query(sql, args))
        out << r.columns().front().second.toString();
    return out;
}

QString save(Db& db, const QString& table, const QString& id, const Row& values)
{
    // An empty id means a new row: the insert's id is returned, while an update returns the id it
    // was given.
    if (id.isEmpty())
        return db.insert(table, values);
    db.update(table, id, values);
    return id;
}

QString nextInSeries(Db& db, const QString& table, const QString& businessId, const QString& prefix)
{
    // Written as the series indexes hold the number, so that the highest comes from the index's last
    // entry instead of a look at every row of the business.
    static const QString key = schema::seriesKeyOf(u"number");
    static const QString place = schema::seriesPlaceOf(u"number");
    // With no numbered rows under the prefix, MAX gives NULL, which reads as 0, so the first
    // number is prefix-1; if the highest is 41, the next is INV-42.
    const qint64 highest =
        db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE business_id = ? AND %3 = ?").arg(place, table, key),
                  QVariantList{businessId, QString(prefix + u'-')})
            .toLongLong();
    return prefix + u'-' + QString::number(highest + 1);
}

} // namespace repo_sql

namespace {

const QStringList& defaultExpenseCategories()
{
    // These twelve categories are copied into every new business by createBusiness.
    static const QStringList names = {
        QStringLiteral("Rent"),         QStringLiteral("Salary"),          QStringLiteral("Electricity"),
        QStringLiteral("Internet & Phone"), QStringLiteral("Transport"),   QStringLiteral("Packaging"),
        QStringLiteral("Repairs"),      QStringLiteral("Marketing"),       QStringLiteral("Office supplies"),
        QStringLiteral("Bank charges"), QStringLiteral("Tea & Snacks"),    QStringLiteral("Other"),
    };
    return names;
}

bool hasText(const std::optional<QString>& text)
{
    // An absent text and an empty one both count as no text.
    return text && !text->isEmpty();
}

} // namespace

Repo::Repo(Db& db) : db_(db)
{
    db_.tune();
    // Whichever write changed a move, the average costs it moved are weighed again before it commits.
    // The hook holds only the connection, so that it outlives any one repository object.
    db_.beforeCommit = [&db] { settleAvgCosts(db); };
}

QList<Business> Repo::businesses()
{
    QList<Business> out;
    // Soft-deleted businesses are left out, oldest first.
    for (const Row& r : db_.query(QStringLiteral("SELECT * FROM businesses WHERE deleted_at IS NULL ORDER BY created_at")))
        out.append(Business::fromRow(r));
    return out;
}

std::optional<Business> Repo::business(const QString& id)
{
    // Unlike businesses(), this lookup does not filter on deleted_at, so a soft-deleted business
    // is still returned.
    const auto r = db_.one(QStringLiteral("SELECT * FROM businesses WHERE id = ?"), {id});
    if (!r)
        return std::nullopt;
    return Business::fromRow(*r);
}

QString Repo::createBusiness(const Business& business)
{
    // Validation runs before the transaction, so an invalid business writes nothing.
    checks::business(business);
    // Every row below, the audit entry included, is written in one transaction, so a failure
    // leaves no half-made business.
    return db_.tx([&] {
        Row row = business.toMap();
        // The id is removed so that the insert assigns a new one.
        row.remove(u"id");
        const QString id = db_.insert(QStringLiteral("businesses"), row);
        // Every business gets a default cash account and a default godown.
        db_.insert(QStringLiteral("accounts"), {{QStringLiteral("business_id"), id},
                                                {QStringLiteral("name"), QStringLiteral("Cash in hand")},
                                                {QStringLiteral("kind"), QStringLiteral("cash")},
                                                {QStringLiteral("is_default"), 1}});
        db_.insert(QStringLiteral("godowns"), {{QStringLiteral("business_id"), id},
                                               {QStringLiteral("name"), QStringLiteral("Main store")},
                                               {QStringLiteral("is_default"), 1}});
        for (const QString& name : defaultExpenseCategories())
            db_.insert(QStringLiteral("expense_categories"),
                       {{QStringLiteral("business_id"), id}, {QStringLiteral("name"), name}});
        // A UPI account is opened only when a UPI id is given, and a bank account only when an
        // account number is given; it is named after the bank, or "Bank" without one.
        if (hasText(business.upiId))
            db_.insert(QStringLiteral("accounts"), {{QStringLiteral("business_id"), id},
                                                    {QStringLiteral("name"), QStringLiteral("UPI")},
                                                    {QStringLiteral("kind"), QStringLiteral("upi")},
                                                    {QStringLiteral("upi_id"), *business.upiId}});
        if (hasText(business.bankAccount))
            db_.insert(QStringLiteral("accounts"),
                       {{QStringLiteral("business_id"), id},
                        {QStringLiteral("name"), business.bankName.value_or(QStringLiteral("Bank"))},
                        {QStringLiteral("kind"), QStringLiteral("bank")},
                        {QStringLiteral("bank_name"), models::nullable(business.bankName)},
                        {QStringLiteral("account_no"), *business.bankAccount},
                        {QStringLiteral("ifsc"), models::nullable(business.bankIfsc)}});
        audit(id, QStringLiteral("business"), id, QStringLiteral("create"),
              QStringLiteral("Business ") + business.name + QStringLiteral(" created"));
        return id;
    });
}

void Repo::saveBusiness(const Business& business)
{
    checks::business(business);
    // A plain update of the whole row, with no transaction or audit entry.
    db_.update(QStringLiteral("businesses"), business.id, business.toMap());
}

void Repo::updateSettings(const QString& businessId, const JsonMap& settings)
{
    std::optional<Business> b = business(businessId);
    if (!b)
        throw ValidationError(QStringLiteral("No business with id %1").arg(businessId));
    // Keys in settings overwrite or add to the stored ones, and stored keys that settings does not
    // name are kept.
    for (const auto& [key, value] : settings.entries())
        b->settings.insert(key, value);
    saveBusiness(*b);
}

void Repo::audit(const QString& businessId, const QString& entity, const QString& entityId, const QString& action,
                 const QString& summary)
{
    db_.insert(QStringLiteral("audit_log"), {{QStringLiteral("business_id"), businessId},
                                             {QStringLiteral("entity"), entity},
                                             {QStringLiteral("entity_id"), entityId},
                                             {QStringLiteral("action"), action},
                                             {QStringLiteral("summary"), summary}},
               false);
}

Rows Repo::auditLog(const QString& businessId)
{
    // Newest first, with rowid breaking ties between entries of the same time, and at most 1,000
    // rows.
    return db_.query(QStringLiteral("SELECT * FROM audit_log WHERE business_id = ? "
                                    "ORDER BY created_at DESC, rowid DESC LIMIT 1000"),
                     {businessId});
}
