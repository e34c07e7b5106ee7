#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;
class Row;

// SQL pieces shared by the repository's source files.
namespace repo_sql {

// The longest search text used: a search box has no use for more, and SQLite refuses LIKE patterns
// past 50,000 bytes.
inline constexpr qsizetype maxSearchLength = 200;

// The text a search looks for: NUL characters dropped, trimmed, and cut to maxSearchLength.
[[nodiscard]] QString searchText(const QString& text);

// The argument of "LIKE ? ESCAPE '\'" that finds the text anywhere in a column: searchText with its
// own "%", "_" and "\" escaped so that they match themselves, between two "%". Empty when that is
// empty (no search).
[[nodiscard]] QString containsPattern(const QString& text);

// The search text (as searchText gives it) as a phrase for the document search index: one FTS string
// literal, so that nothing typed can act as query syntax. Empty when the text has fewer than three
// characters, which the index cannot look up. The index folds case at least as widely as LIKE does, so
// every document the contains pattern matches is among those the phrase finds.
[[nodiscard]] QString indexPhrase(const QString& text);

// The first column of every row of the query, as texts.
[[nodiscard]] QStringList texts(Db& db, const QString& sql, const QVariantList& args);

// Updates the row under a non-empty id, inserts it otherwise (with notification); returns its id.
QString save(Db& db, const QString& table, const QString& id, const Row& values);

// The next number of a "PREFIX-n" series in a table's number column: prefix + "-" + one past the
// highest n stored for the business, rows marked deleted included (1 when none is), so that a number
// never repeats while an older row still carries it. Numbers typed in another form are not part of
// the series. The prefix holds no hyphen. One index look-up on a table with a series index
// (payments, expenses: schema::lookupIndexes), whatever the number of rows.
[[nodiscard]] QString nextInSeries(Db& db, const QString& table, const QString& businessId, const QString& prefix);

} // namespace repo_sql
