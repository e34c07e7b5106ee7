#pragma once

// The copies of the program before this build, as far as a file sees them: how each readied a file when
// it opened one (its own statements: books/older_copy.sql for the copy before the order of writing was
// kept with the rows, books/between_copy.sql for the build between, which kept it by a counter under
// trigger names of its own), how the first restored into one, and the rows their writes added, placed
// or not as the file's triggers placed them, weighed before they committed as their repositories
// weighed them.
#include <QString>

class Db;

namespace oldercopy {

enum class Copy {
    beforeCounter, // the copy before the order of writing was kept with the rows
    between,       // the build between: the counter, its triggers named cost_order_ai and the rest
};

// Readies the file as that copy did on opening it: nothing when every name it looks for is there, else
// its added tables and columns, indexes and derived tables, each table refilled by its own rule when a
// trigger it names was missing, and then its retired triggers dropped.
void open(Db& db, Copy copy = Copy::beforeCounter);
// What the restore of the copy before the counter left in a file: the triggers it names dropped, then the
// file readied again.
void restoreInto(Db& db);
// A file of this build turned into one the copy before the counter wrote: this build's order of writing
// taken out (its triggers, tables and places, and the weighing a repository hooked to the connection),
// then readied by that copy.
void makeOwn(Db& db);
// What a file of the build between holds: this build's triggers of the order of writing, named as that
// build named them (cost_order_ai and the rest), so that the copy before the counter finds its own names
// missing.
void nameTriggersAsTheBuildBetween(Db& db);
// What a file this build wrote before its documents took places beside the build between's triggers
// holds: its trigger that places a new document as it then was, placing one only while this build's own
// cost_moves_ai stands (the build between drops that one as retired).
void placeDocumentsAsFirstReleased(Db& db);

// Their writes (the same rows in either copy), each one write of its own. Stock added by hand at a cost;
// a document of one line of the item that moves stock (type "purchase" brings qty in at rate and makes
// it the purchase price, "sale" takes it out); a document deleted for good with its lines and moves.
void addByHand(Db& db, const QString& businessId, const QString& itemId, double qty, double rate);
QString saveDoc(Db& db, const QString& businessId, const QString& type, const QString& itemId, double qty, double rate);
void deleteForever(Db& db, const QString& docId);

} // namespace oldercopy
