#pragma once

#include <QString>
#include <QStringList>

class Db;
class Repo;
struct Godown;

// The writes of the godown and category settings that go beyond one row: each runs in one
// transaction and notifies once at its commit. None writes an audit line.
namespace shopsetup {

// Stock left in a godown below this (either way) counts as none: rounding of fractional moves.
inline constexpr double stockTolerance = 0.0001;

// True when every item and every batch held in the godown nets to zero there (live moves only). A
// total over all items would let +5 of one item and -5 of another pass as empty.
[[nodiscard]] bool godownIsEmpty(Db& db, const QString& godownId);

// Marks the godown deleted; its moves, documents and lines keep its id.
void deleteGodown(Db& db, const QString& godownId);

// Makes the godown the only default of its business: every other godown of the business (deleted
// ones included) loses the flag.
void makeDefaultGodown(Repo& repo, const Godown& godown);

enum class CategoryKind { items, expenses };

// The names offered for the kind: item categories with the items' own texts, or expense categories.
[[nodiscard]] QStringList categories(Repo& repo, const QString& businessId, CategoryKind kind);

// How many live items, or live expense and income rows, carry exactly that name.
[[nodiscard]] int categoryUsage(Db& db, const QString& businessId, CategoryKind kind, const QString& name);

// Whether a name of the kind equals the text ignoring case.
[[nodiscard]] bool categoryExists(Repo& repo, const QString& businessId, CategoryKind kind, const QString& name);

// Inserts a category row; returns its id.
QString addCategory(Db& db, const QString& businessId, CategoryKind kind, const QString& name);

// Renames the live category rows (or, for a name that exists only on items, adds a row with the new
// name) and moves every item or expense of the business with the old name, deleted ones included.
void renameCategory(Db& db, const QString& businessId, CategoryKind kind, const QString& oldName,
                    const QString& newName);

// Marks the live category rows of that name deleted; items lose the category (deleted ones too),
// expenses keep their text.
void deleteCategory(Db& db, const QString& businessId, CategoryKind kind, const QString& name);

} // namespace shopsetup
