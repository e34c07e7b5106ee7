/*
 * Matches and normalises locations and applies the lock and onboarding redirects. A location is
 * split into path and query, run through redirect until it stays or loops too often, and its path
 * is then matched against route patterns.
 */
#include "ui/route.h"

#include <QUrl>

std::optional<QString> RouteMatch::queryValue(const QString& name) const
{
    // Checked first so that an item present with an empty value gives empty text instead of
    // nullopt.
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

namespace routing {

std::optional<QHash<QString, QString>> matchPattern(const QString& pattern, const QString& path)
{
    // SkipEmptyParts makes "/a//b/" and "a/b" give the same segments. For example, pattern
    // "/doc/:id" against "/doc/a%20b" gives id "a b".
    const QStringList want = pattern.split(u'/', Qt::SkipEmptyParts);
    const QStringList have = path.split(u'/', Qt::SkipEmptyParts);
    if (want.size() != have.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(u':'))
            params.insert(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        else if (want[i] != have[i])
            return std::nullopt;
    }
    return params;
}

std::pair<QString, QUrlQuery> splitLocation(const QString& location)
{
    const qsizetype q = location.indexOf(u'?');
    // For example, "doc/new/?type=sale" gives path "/doc/new" and query "type=sale", and "" gives
    // "/".
    QString path = q < 0 ? location : location.left(q);
    const QString query = q < 0 ? QString() : location.mid(q + 1);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return {path, QUrlQuery(query)};
}

std::optional<QString> redirect(const QString& path, const QUrlQuery& query, bool unlocked, bool hasBusiness)
{
    const QString lock = QStringLiteral("/lock");
    const QString onboarding = QStringLiteral("/onboarding");
    // The lock rule is checked before the business rule, so a locked start never reaches
    // onboarding.
    if (!unlocked)
        return path == lock ? std::nullopt : std::optional<QString>(lock);
    if (!hasBusiness)
        return path == onboarding ? std::nullopt : std::optional<QString>(onboarding);
    if (path == lock)
        return QStringLiteral("/");
    if (path == onboarding && query.queryItemValue(QStringLiteral("add")) != u"1")
        return QStringLiteral("/");
    return std::nullopt;
}

std::optional<QString> followRedirects(const QString& location, const RedirectRule& rule)
{
    QString current = location;
    // hops counts the redirects already taken. Five are followed; a sixth gives nullopt. A rule
    // that says stay on the sixth check still returns the location.
    for (int hops = 0;; ++hops) {
        const auto [path, query] = splitLocation(current);
        const auto next = rule(path, query);
        if (!next)
            return current;
        if (hops == kMaxRedirects)
            return std::nullopt;
        current = *next;
    }
}

} // namespace routing
