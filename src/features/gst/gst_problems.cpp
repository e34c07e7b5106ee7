/*
 * Turns the English problem lines of the GST screens into text to show and into routes to the
 * place each is mended. A line may open with a document number and the ": " separator, as in
 * "INV-4: HSN/SAC missing on some items."; numberOf splits that number off, shown translates only
 * what follows it, and fixLocation picks a route from the opening words of the problem.
 * fixLocations pairs each line with the document at the same index of its side list.
 */
#include "features/gst/gst_problems.h"

#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace gst_problems {

namespace {

// The single split point between a document number and its problem; numberOf, shown and
// fixLocations all skip number.size() plus this separator's size to reach the problem text.
const QString separator = QStringLiteral(": ");

} // namespace

QString numberOf(const QString& line)
{
    const qsizetype at = line.indexOf(separator);
    // No separator (-1) or one at the very start (0) means no number. "INV-4: …" gives "INV-4";
    // "Business GSTIN missing: …" has spaces before its ": ", so it gives "".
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
    // Only Hindi is translated; every other language gets the English line back as it is.
    if (i18n::currentLang() != u"hi")
        return english;
    // The number is the user's own text: only what follows it is translated, so that no pattern of
    // the table takes the number for a value of its own.
    if (const QString number = numberOf(english); !number.isEmpty()) {
        const QString problem = english.mid(number.size() + separator.size());
        const QString translated = i18n::trMessage(problem);
        // When the table has no entry for the tail, the whole line is tried next, which may match
        // a whole-line pattern.
        if (translated != problem)
            return number + separator + translated;
    }
    return i18n::trMessage(english);
}

QString fixLocation(const QString& problem, const QString& docId, const std::optional<QString>& partyId)
{
    // Lines about the business go to the settings whatever docId holds.
    if (problem.startsWith(u"Business "))
        return QStringLiteral("/settings/business");
    const bool partys = problem.startsWith(u"Party ") || problem.startsWith(u"Buyer ") || problem.startsWith(u"GSTIN ")
                        || problem.startsWith(u"supplier GSTIN");
    // With no party id, a party problem falls through to the bill editor with the focus on its
    // party field.
    if (partys && partyId && !partyId->isEmpty())
        return QStringLiteral("/parties/") + *partyId + QStringLiteral("/edit");
    // On the bill, the focus starts on what mends the problem rather than many Tabs away from it.
    QUrlQuery focus;
    // Captures the charge's name in front of " has no HSN/SAC code; "; the name is percent-encoded
    // before it goes into the query.
    static const QRegularExpression charge(QStringLiteral("^(.+) has no HSN/SAC code; "));
    if (const QRegularExpressionMatch m = charge.match(problem); m.hasMatch()) {
        focus.addQueryItem(QStringLiteral("focus"), QStringLiteral("charge_hsn"));
        focus.addQueryItem(QStringLiteral("charge"), QString::fromUtf8(QUrl::toPercentEncoding(m.captured(1))));
    } else if (problem.startsWith(u"HSN/SAC missing on some items") || problem.startsWith(u"HSN missing for ")) {
        focus.addQueryItem(QStringLiteral("focus"), QStringLiteral("line_hsn"));
    } else if (partys) {
        focus.addQueryItem(QStringLiteral("focus"), QStringLiteral("party"));
    }
    const QString editor = QStringLiteral("/doc/") + docId + QStringLiteral("/edit");
    // For example "/doc/7/edit?focus=line_hsn", or just "/doc/7/edit" when no focus applies.
    return focus.isEmpty() ? editor : editor + u'?' + focus.toString(QUrl::FullyEncoded);
}

QStringList fixLocations(const QStringList& lines, const QList<ProblemDoc>& docs)
{
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Checked before the bounds of docs, so a business line gets its route even past the end
        // of docs.
        if (line.startsWith(u"Business ")) {
            out << fixLocation(line, {}, std::nullopt);
            continue;
        }
        // A line beyond docs or from a document with no id gets "", which keeps out index-aligned
        // with lines.
        if (i >= docs.size() || docs[i].docId.isEmpty()) {
            out << QString();
            continue;
        }
        const QString number = numberOf(line);
        // The number is stripped so the opening-word checks see the problem itself: "INV-4:
        // supplier GSTIN missing…" is tested as "supplier GSTIN missing…".
        const QString problem = number.isEmpty() ? line : line.mid(number.size() + separator.size());
        out << fixLocation(problem, docs[i].docId, docs[i].partyId);
    }
    return out;
}

} // namespace gst_problems
