#pragma once

// The copy of the program before the order of writing was kept with the rows, as far as a file sees it:
// how it readied a file when it opened one and when it restored into one (its own statements, in
// books/older_copy.sql), and the rows its writes added, without places, weighed before they committed
// as its repository weighed them.
#include <QString>

class Db;

namespace oldercopy {

// Readies the file as that copy did on opening it: nothing when every name it looks for is there, else
// its indexes and derived tables, each table refilled by its own rule when a trigger it names was missing.
void open(Db& db);
// What its restore left in a file: the triggers it names dropped, then the file readied again.
void restoreInto(Db& db);
// A file of this build turned into one that copy wrote: this build's order of writing taken out (its
// triggers, tables and places, and the weighing a repository hooked to the connection), then readied
// by that copy.
void makeOwn(Db& db);
// What a file of the build between holds: this build's triggers of the order of writing, named as that
// build named them (cost_order_ai and the rest), so that the older copy finds its own names missing.
void nameTriggersAsTheBuildBetween(Db& db);

// Its writes, each one write of its own. Stock added by hand at a cost; a document of one line of the
// item that moves stock (type "purchase" brings qty in at rate and makes it the purchase price, "sale"
// takes it out); a document deleted for good with its lines and moves.
void addByHand(Db& db, const QString& businessId, const QString& itemId, double qty, double rate);
QString saveDoc(Db& db, const QString& businessId, const QString& type, const QString& itemId, double qty, double rate);
void deleteForever(Db& db, const QString& docId);

} // namespace oldercopy
