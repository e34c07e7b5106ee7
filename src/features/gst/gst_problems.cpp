#include "features/gst/gst_problems.h"

#include "core/constants.h"
#include "core/db.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo.h"

namespace gst_problems {

namespace {

const QString separator = QStringLiteral(": ");

// The word a line opens with: a document number names the bill the line is about ("INV-9 is written
// as …"), whatever follows it.
QString firstWord(const QString& line)
{
    const qsizetype end = line.indexOf(u' ');
    QString word = end < 0 ? line : line.left(end);
    if (word.endsWith(u':'))
        word.chop(1);
    return word;
}

// The number a line names: the one before its ": ", else its first word.
QString namedNumber(const QString& line)
{
    const QString number = numberOf(line);
    return number.isEmpty() ? firstWord(line) : number;
}

} // namespace

QString numberOf(const QString& line)
{
    const qsizetype at = line.indexOf(separator);
    if (at <= 0)
        return {};
    const QString head = line.left(at);
    for (const QChar c : head)
        if (c.isSpace())
            return {};
    return head;
}

QString shown(const QString& english)
{
    if (i18n::currentLang() != u"hi")
        return english;
    // The number is the user's own text: only what follows it is translated, so that no pattern of
    // the table takes the number for a value of its own.
    if (const QString number = numberOf(english); !number.isEmpty()) {
        const QString problem = english.mid(number.size() + separator.size());
        const QString translated = i18n::trMessage(problem);
        if (translated != problem)
            return number + separator + translated;
    }
    return i18n::trMessage(english);
}

QString fixLocation(const QString& problem, const QString& docId, const std::optional<QString>& partyId)
{
    if (problem.startsWith(u"Business "))
        return QStringLiteral("/settings/business");
    const bool partys = problem.startsWith(u"Party ") || problem.startsWith(u"Buyer ") || problem.startsWith(u"GSTIN ")
                        || problem.startsWith(u"supplier GSTIN");
    if (partys && partyId && !partyId->isEmpty())
        return QStringLiteral("/parties/") + *partyId + QStringLiteral("/edit");
    return QStringLiteral("/doc/") + docId + QStringLiteral("/edit");
}

QStringList fixLocations(const QStringList& lines, const QHash<QString, Named>& docs)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        if (line.startsWith(u"Business ")) {
            out << fixLocation(line, {}, std::nullopt);
            continue;
        }
        const QString number = namedNumber(line);
        const auto it = docs.constFind(number);
        if (number.isEmpty() || it == docs.cend()) {
            out << QString();
            continue;
        }
        const QString problem = numberOf(line) == number ? line.mid(number.size() + separator.size()) : line;
        out << fixLocation(problem, it->docId, it->partyId);
    }
    return out;
}

QStringList fixLocations(Repo& repo, const QString& businessId, const QList<DocType>& types, const QDate& first,
                         const QDate& last, const QStringList& lines)
{
    QStringList numbers;
    for (const QString& line : lines)
        if (const QString n = namedNumber(line); !n.isEmpty())
            numbers << n;
    numbers.removeDuplicates();
    QHash<QString, Named> docs;
    if (!numbers.isEmpty() && !types.isEmpty()) {
        QStringList typeMarks;
        QVariantList typeArgs;
        for (const DocType type : types) {
            typeMarks << QStringLiteral("?");
            typeArgs << type.code();
        }
        // Only the named numbers are read; a number repeats across financial years, so the date picks
        // the period's document. SQLite takes a bounded number of values per statement.
        constexpr qsizetype batch = 400;
        for (qsizetype at = 0; at < numbers.size(); at += batch) {
            const QStringList part = numbers.mid(at, batch);
            QVariantList args{businessId};
            args << typeArgs;
            for (const QString& n : part)
                args << n;
            repo.db().each(QStringLiteral("SELECT id, number, party_id, date FROM documents WHERE business_id = ? "
                                          "AND deleted_at IS NULL AND type IN (")
                               + typeMarks.join(u',') + QStringLiteral(") AND number IN (")
                               + QStringList(part.size(), QStringLiteral("?")).join(u',') + u')',
                           args, [&](const Row& row) {
                               const QString number = row.value(u"number").toString();
                               const QDate date = QDate::fromString(row.value(u"date").toString().left(10), Qt::ISODate);
                               if (docs.contains(number) || (first.isValid() && date < first) || (last.isValid() && date > last))
                                   return;
                               const QVariant party = row.value(u"party_id");
                               docs.insert(number, Named{row.value(u"id").toString(),
                                                         party.isNull() ? std::nullopt : std::optional<QString>(party.toString())});
                           });
        }
    }
    return fixLocations(lines, docs);
}

} // namespace gst_problems
