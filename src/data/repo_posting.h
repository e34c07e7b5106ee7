#pragma once

#include "core/db.h"
#include "core/doc.h"
#include "core/errors.h"
#include "core/models.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <optional>

class Db;
class Repo;

// Internals shared by the repository's sources that save, cancel and delete documents.
namespace posting {

// A documents.extra key that saves of older versions wrote (what a purchase's weighting changed); the
// average cost is weighed again from the live moves now, so every save drops it and copies never carry it.
inline constexpr QStringView basisKey = u"avg_cost_basis";

// The unit cost at which the stored version of a purchase receives each item (its last receiving line's).
[[nodiscard]] QMap<QString, double> storedCosts(Db& db, const QString& docId);
// Takes away the stored version's stock moves and loyalty lines; its lines go too unless keepLines.
// Its serial numbers are left to settleSerials, once the write knows what the document is now.
// Statements on the connection, for a caller's transaction.
void unpost(Db& db, const QString& docId, bool keepLines);

// Serial numbers by item id.
using Serials = QMap<QString, QSet<QString>>;
// The serial numbers on the lines that name an item.
[[nodiscard]] Serials serialsOn(const QList<DocLine>& lines);
// The serial numbers on the stored lines of the document.
[[nodiscard]] Serials storedSerials(Db& db, const QString& docId);
// The serial numbers that one item carries twice on the lines (on two lines, or twice on one), in the
// order their second appearance comes; each named once. The editor asks it too, to tell when a save
// refused for such a serial would no longer be.
[[nodiscard]] QStringList repeatedSerials(const QList<DocLine>& lines);
// Throws DocConflictError, carrying the serial number, when one serial number of an item is on the
// document twice (on two lines, or twice on one): the first of repeatedSerials.
void refuseRepeatedSerials(const Doc& doc);
// A document read as though it were already back from the recycle bin, by a check that runs before
// its restore writes anything: live, with the status it comes back with, and the document it was
// made from marked converted when the restore marks it. Empty texts: no such document.
struct Comeback {
    QString docId{};
    QString status{};
    QString markedSource{};
};

// Throws DocConflictError, naming the other document and carrying its id and the serial number, when
// a write on the document (of the type) leaves one of the serial numbers out of step with its live
// documents, whatever the order they were entered in: brought in more than once beyond what went out
// (one phone counted twice), or taken out more often than brought in once a purchase or a hand entry
// brought it in, or twice with none bringing it in (one phone on two bills). A kit that took the phone
// off the shelf counts as one taking it out. Only a write that made it
// so is refused: one whose document now moves it the way it is out of step, or one that took off the
// document a move the others needed. Every serial number refused alike is named in one refusal, in
// the words of the document (a return is no bill). A converted challan whose goods a live document
// made from it carries moves nothing of its own. Reads on the connection, after the write: inside its transaction;
// or before a restore writes, with the document to restore as its comeback.
void refuseSerialClash(Db& db, const QString& docId, DocType type, const Serials& serials,
                       const Comeback& comeback = {});
// The serial numbers of the item, of those given and in their order, that the document (its stored
// id, or empty for one not saved yet) of the type may move once more without refuseSerialClash
// refusing its save: what a screen or an offer may put on it. Only reads.
[[nodiscard]] QStringList serialsItMayMove(Db& db, const QString& docId, DocType type, const QString& itemId,
                                           const QStringList& serials);
// Sets the row of each serial number to where its live documents leave it, whatever the order they
// were entered in: in stock when they (and a hand entry, stock added with serial numbers and no bill)
// bring it in more often than they take it out, sold otherwise; the row names the last document made
// that brought it in and, when sold, the last that took it out. A serial that no live document brings
// in any more is marked deleted once nothing takes it out either; a hand entry stays in stock. A sale
// with nothing to bring its phone in marks nothing. A row used up in a kit stays so, counting as one
// out; the phone brought in again after it gets a row of its own.
// Statements on the connection, for a caller's transaction.
void settleSerials(Db& db, const QString& businessId, const Serials& serials);
// A line without an item or a charge, as the returns rule counts it: by key (extrasKey: what it is and
// its name), its rate (a charge's amount), its units (a line's quantity; none for a charge) and its
// value, what it charged before the bill's discount (quantity × rate less its own discount; a charge's
// amount, which may be below zero: an old battery taken in exchange).
struct Extra {
    QString key{};
    QString name{};
    double rate = 0;
    double units = 0;
    double value = 0;
    // Its GST rate: of two of one name and price, a return's stands on the one taxed alike.
    double taxRate = 0;
    // The tax it charged (GST and cess), and what it came to with that tax (a line: its taxable value,
    // after the bill's discount; a charge: its amount).
    double tax = 0;
    double amount = 0;
    // What settling a return to the paisa may move onto its value: on a document with a percent off
    // the bill, the paisa by which a part's share of that discount rounds away from the bill's.
    double slack = 0;

    // A line as computed (Doc::recalc) or stored, of a document with that percent off the bill.
    [[nodiscard]] static Extra of(const DocLine& line, double billDiscountPct = 0);
    // A charge of a document of the kind of supply, taxed or not as its business charges GST.
    [[nodiscard]] static Extra of(const Charge& charge, bool isIgst, bool taxed);
};
// What a bill (a sale, a purchase) holds and what the live, uncancelled returns made against it (credit
// notes against a sale, debit notes against a purchase, by their ref_doc_id) take back, by item, by item
// and batch number, and by serial number; read as the documents stand, or with one of them counted in
// or out whatever its row says (what a restore or a delete would make of it).
struct BillReturns {
    // One live return: its document, and what it takes back by key.
    struct Taken {
        QString docId;
        QString type;
        QString number;
        QMap<QString, double> units;
        QMap<QString, QSet<QString>> serials;
        // The part of units that came free with the bill, by the same keys.
        QMap<QString, double> free;
        // Its lines with an item, as stored; only once readTakenLines has read them.
        QList<DocLine> lines{};
        // Its lines without an item and its charges, in its order (charges first).
        QList<Extra> extras{};
        // What its lines with an item came to: their taxable value and tax.
        double goods = 0;
    };
    QString billId;
    // The bill's row (id, type, number, status, deleted_at); none once it was deleted forever.
    std::optional<Row> bill;
    // Live and not cancelled: only then does it hold anything.
    bool billLive = false;
    // What the live bill holds (qty and free qty), by key: the item id, or the item id and batch number.
    QMap<QString, double> holds;
    QMap<QString, QSet<QString>> serials;
    // The item's name for each key a return takes back.
    QHash<QString, QString> names;
    // The live bill's lines without an item (packing, labour) and its charges (delivery), in its order
    // (charges first): what its returns give back of them is counted by extrasBack; a return's line or
    // charge of a name the bill does not carry (a rate difference, an adjustment) is not counted
    // against the bill.
    QList<Extra> extras;
    // What the live bill's lines with an item came to: their taxable value and tax.
    double goods = 0;
    // In the order the returns were first saved.
    QList<Taken> returns;
};
// Counts the document live (as if restored) or not (as if deleted), whatever its row says now.
struct Counted {
    QString docId;
    bool live = true;
};
// The bill whose returns a write on the document changes: a stored sale or purchase itself, or the
// bill a return was made against (also one deleted forever since); none otherwise.
[[nodiscard]] std::optional<QString> billOf(Db& db, const QString& docId, DocType type, const std::optional<QString>& refDocId);
// The keys the rule counts a line's units by: the item's id, and with a batch number the item and batch.
[[nodiscard]] QStringList unitKeys(const QString& itemId, const QString& batchNo);
// The key a line without an item or a charge is counted by: what it is (line or charge) and its name,
// trimmed and in any case, whatever its amount. A line of another amount under the name of one of the
// bill's (₹5,000 off a sofa) gives back that much of it.
[[nodiscard]] QString extrasKey(bool charge, const QString& name);
// What the live returns give back of each of the bill's lines without an item and charges
// (BillReturns::extras, by position), in value and in units, and what each of theirs stands on. The
// returns are counted in the order they were saved, each line or charge on one of the bill's of its
// key: of those, the first with room for it at its rate and value a unit, else the first with room for
// it at its rate, else the first with room for it, else the first with anything left, else the first.
// Units count only where the return's line is at the bill's line's rate; a line at another rate (a rate
// difference) gives back its value alone. One of a key the bill does not carry stands on none.
struct ExtrasBack {
    QList<double> value{};
    QList<double> units{};
    // The tax given back of each, and what each came to with it.
    QList<double> tax{};
    QList<double> amount{};
    // What settling the parts that gave each back may have moved onto its value (Extra::slack).
    QList<double> slack{};
    // By return (BillReturns::returns) and by its extras: the bill's extra it stands on, or -1.
    QList<QList<qsizetype>> on{};

    // What is left of the bill's extra at: its value, its tax and its units. A value (or tax) is left
    // on the side of zero the bill charged it on and never goes past zero: a charge below zero has
    // what its returns did not give back of it left, below zero too.
    [[nodiscard]] double valueLeft(const BillReturns& returns, qsizetype at) const;
    [[nodiscard]] double taxLeft(const BillReturns& returns, qsizetype at) const;
    [[nodiscard]] double unitsLeft(const BillReturns& returns, qsizetype at) const;
};
// What is left of a figure the bill charged (billed) once given is given back of it: on the side of
// zero it was charged on, never past zero.
[[nodiscard]] double figureLeft(double billed, double given);
// How far what is given back of a figure goes past what the bill charged of it, the way it was charged
// (a charge below zero goes back below zero); 0 when within it.
[[nodiscard]] double figureBeyond(double billed, double given);
[[nodiscard]] ExtrasBack extrasBack(const BillReturns& returns);
// What a bill with a charge below zero has left to give back in all beside one of its live returns
// (docId; empty for a new one): its total less what the others give back; and what that one gives back.
// Each is what the returns rule sums: goods with their tax, and the lines without an item and charges
// that stand on the bill's, with theirs. The rule sums them only where a charge of the bill is below
// zero (summed); elsewhere it holds the returns figure by figure alone.
struct TotalBack {
    double left = 0;
    double mine = 0;
    bool summed = false;
};
[[nodiscard]] TotalBack totalBack(const BillReturns& returns, const QString& docId);
// Reads the bill and its returns on the connection.
[[nodiscard]] BillReturns billReturns(Db& db, const QString& billId, const std::optional<Counted>& counted = {});
// Reads the stored lines with an item of each return (Taken::lines), for what they paid back.
void readTakenLines(Db& db, BillReturns& returns);
// One document with its live lines in their order, read on the connection; none when it is not there.
[[nodiscard]] std::optional<Doc> readDoc(Db& db, const QString& id);
// The same as a save of the document as it stands would leave them, read before it writes anything:
// its stored version (if any) replaced by it, lines and status, a new return counted last. An empty
// billId when the document ties to no bill (billOf).
[[nodiscard]] BillReturns billReturns(Db& db, const Doc& doc);
// The lines a return made from the bill now offers: each of the bill's lines cut to what the live
// returns (as read) have not taken back yet, by item, batch number and serial number, the free
// quantity taken first, and in the bill's order; a line with nothing left is left out. A line without
// an item is offered for the units and the value the returns left of it (extrasBack): its quantity
// less the units given back, at its rate, less what makes it come to the value left; none once no unit
// or no value is left. With no live return, the bill's lines as they
// are. Saving a return of these lines as they stand keeps the rule. What each return took back is
// counted against the bill's lines it was charged on: each phone against the line that holds it, one
// unit each, then the lines at its price, of those the one whose unit cost the same after its own
// discount, then the dearest; so what is left goes back at what was charged for it, line by line, and
// a line's rupee discount is what the returns' lines (Taken::lines, when read) left of it: each took
// its share for its units, whatever discount the owner typed on it. The other amounts are the caller's
// to work out again. With discountShares, also gives that share for each line of each return.
[[nodiscard]] QList<DocLine> linesLeftToTakeBack(const BillReturns& returns, const QList<DocLine>& billLines,
                                                 QList<QList<double>>* discountShares = nullptr);
// The bill's charges at what the live returns (as read) left of each (extrasBack), in the bill's order;
// one with nothing left is left out. A charge below zero is offered with what is left of it, below zero,
// until a return gives it back: the goods it was given against go back with it.
[[nodiscard]] QList<Charge> chargesLeftToTakeBack(const BillReturns& returns, const QList<Charge>& billCharges);
// What deriving a return of a bill whose every line was taken back already says: "%1 %2" is the bill.
inline constexpr QStringView allTakenBackMessage = u"Everything on %1 %2 has already been taken back.";
// The lines a return of the type (its stored id, or empty for one not saved yet) can carry as they
// stand, from those given: each cut, in order, to what is in stock of its item and of its batch when
// the return takes stock out (a debit note), and to the serial numbers the serial rule lets it move;
// the units that came free stay first, a rupee discount follows the paid quantity, and a line with
// nothing left is left out. Where stock may go below zero (belowZero), an item or batch the shelf
// holds none of goes back as given, since its save takes it. A line without an item stays as it is.
// Only reads.
[[nodiscard]] QList<DocLine> linesThatCanGoBack(Repo& repo, const QString& docId, DocType type,
                                                const QList<DocLine>& lines, bool belowZero);
// What deriving a return of a bill says when nothing left on it is in stock any more: "%1 %2" is the bill.
inline constexpr QStringView nothingInStockMessage = u"Nothing left on %1 %2 is in stock to send back.";
// The write on a bill or a return that the rule is checked for; each says what to do in its own words.
enum class ReturnsWrite { save, takeOff, restore };
// The one rule between returns and their bills: the live returns against a bill take back no more of
// each item, batch and serial number than the live bill holds, and give back no more of each of its
// lines without an item and its charges than it charged, in value, in tax and in units (extrasBack; a
// charge below zero goes back with the tax it took off the bill), nor more than the bill came to in all
// where a charge of it is below zero (totalBack), each return coming to nothing at least; a bill
// keeps each of those its returns gave back some of at its rate and value a unit. Throws DocConflictError, naming the other
// document (the bill, or the return in the way) and carrying its id, when the write on the document
// makes it worse than it was (before: as the documents stood, after: as the write leaves them): a
// return above what is left of its bill, giving back again what another gave back, or against a bill
// deleted or cancelled, a bill below what its returns took back or taken off while they stand. Only
// reads.
void refuseReturnsBeyondBill(Db& db, const QString& docId, const BillReturns& before, const BillReturns& after,
                             ReturnsWrite write);
// The same rule for a cancel or delete (the document counted out) or a restore (counted in) of the
// stored document, asked before the write: only reads, so a screen may ask it outside any write.
void refuseReturnsBeyondBill(Db& db, const QString& docId, ReturnsWrite write);
// The same rule for a save of the document as it stands (new or stored, not yet written), asked
// before the write: throws what the save would, by plain reads, so a screen may ask it outside any write.
void refuseReturnsBeyondBill(Db& db, const Doc& doc);
// A bill edited while live returns stand on it (as read before the write) keeps what each of them took
// worth what it was when taken: the rate, the price-inclusive flag, the discount and the tax and cess
// rates of every line and charge they gave back, on at least as many units as they took; the share of
// the bill's discount each unit of some value they took carries (a rupee discount is spread over all the
// goods); and the kind of supply (IGST or not) where they gave back tax. Then the live returns together
// give back no more of any figure than the bill comes to, a line kept as it was counted at its stored
// figures. Throws DocConflictError naming the first return the edit would change; an edit that leaves
// what they took worth the same (the party's address, notes, another line, a quantity raised, goods at
// nothing under a rupee discount) passes. Only reads.
void refuseBillEditUnderReturns(Db& db, const Doc& stored, const Doc& edited, const BillReturns& returns);
// The documents.extra key under which a return put in the recycle bin keeps what its bill's lines and
// charges it could have taken were worth then (billAsTaken), so that its restore can tell whether the
// bill changed under it. A restore drops it; copies never carry it.
inline constexpr QStringView billAsTakenKey = u"bill_as_taken";
// What the live bill of the return (a live, uncancelled return) is worth where the return stands on it:
// its lines and charges of the return's items and names, its discount and its supply, as plain JSON
// values for the return's extra map. None for any other document. Only reads.
[[nodiscard]] std::optional<QVariantMap> billAsTaken(Db& db, const Doc& back);
// A return in the bin comes back only to a bill that still charges what it took at the worth it had when
// the return went into the bin, by the test a bill edit under a live return meets: throws
// DocConflictError naming the bill, and what of it changed (a line or charge at another rate, discount or
// tax, one no longer on it, or the bill's discount or place of supply), when it does not. Nothing for a
// return binned without its bill's worth, or whose bill is not live (other rules refuse those). Only reads.
void refuseBillChangedUnder(Db& db, const Doc& back);
// A return saved (the document as it will be written) or restored (as it stands in the bin) whose lines
// that stand on its bill would give back more of its taxable value, CGST, SGST, IGST or cess than the
// bill has left beside its other live returns, a paisa a line aside for rounding, is refused naming the
// bill. Nothing for a document that is no live return of a live bill, or for a takeOff. Only reads.
void refuseReturnBeyondLeft(Db& db, const Doc& back, ReturnsWrite write);
// Why the document in the recycle bin could not come back as far as its returns or its bill go:
// throws as its restore would. Only reads, inside the restore's write or outside any.
inline void refuseReturnRestore(Db& db, const QString& docId)
{
    refuseReturnsBeyondBill(db, docId, ReturnsWrite::restore);
}
// What refusing a write on a document in the recycle bin says.
inline constexpr QStringView inBinMessage = u"This document is in the recycle bin";
// Throws ValidationError(inBinMessage) when the document is marked deleted.
void refuseInBin(Db& db, const QString& docId);

// The documents.extra key under which a sale to a party keeps the points its posting gave the party:
// {"earned": points earned, "redeemed": points redeemed (positive)}. A save that keeps the document's
// figures (a restore) posts these again, whatever the earn rate and point value are now; an ordinary
// save works them out afresh. Copies of a document never carry it.
inline constexpr QStringView pointsKey = u"loyalty_points";

// The live document other than `self`, made from the challan and not a return, that carries its
// goods: its id, type and number; none when no such document is left.
[[nodiscard]] std::optional<Row> carrierOf(Db& db, const QString& challanId, const QString& self);
// The write that would make a second document carry one challan's goods: a save (a new conversion
// or an edit) or a restore, which tells the owner how to make room for it.
enum class Carrying { save, restore };
// Throws DocConflictError, naming the other document, when the document is made from a delivery
// challan and would carry its goods (not a return, not cancelled) while another live document made
// from that challan carries them. Reads the challan's documents on the connection: inside the
// write's own transaction, so that a conversion saved in another window since counts.
void refuseReconverted(Db& db, const Doc& doc, Carrying write);

// The type of the document a save of this one marks converted (the quotation, order or challan it
// was made from, live and convertible, and not a challan when this one is cancelled); none when it
// marks none.
[[nodiscard]] std::optional<DocType> sourceToMark(Db& db, const Doc& doc);
// The status a deleted document comes back from the recycle bin with: a challan not cancelled is
// converted while a live document made from it carries its goods, open otherwise; any other keeps
// its own.
[[nodiscard]] QString comebackStatus(Db& db, const Doc& doc);
// Throws what refuseSerialClash would throw once the deleted document (as stored) were restored, by
// plain reads of the data before the restore writes anything.
void refuseComebackSerials(Db& db, const Doc& doc);

// A refusal of a write to the stored document that names it ("Challan DC-3: <why>"), where the
// document refused is not the one the owner acted on, or is one of several. Built in the language
// on screen: the name and the reason are two messages.
[[nodiscard]] ValidationError refusalOf(const Doc& doc, const QString& why);

// Inserts the lines of the document in their order (sort = position), each with a new id that is
// put into the line.
void insertLines(Db& db, const QString& docId, QList<DocLine>& lines);

// Keeps the payments of a stored document true to its party before it is saved under another one
// (Repo::partyChange): releases the allocations of another party's payments recorded apart (an
// advance of that party, as cancelling does), gives the payments taken with the document and the
// walk-in's payments the new party (none for a walk-in bill) and recomputes the paid amount. Reads the
// stored party itself, so call it before the document's row is rewritten, inside the save's
// transaction. Throws ValidationError, writing nothing, when such a following payment settles other
// bills too.
void followParty(Repo& repo, const Doc& doc);

// Gives back what the document's live allocations hold beyond its total (a bill edited below what was
// paid on it), the latest payments first; the money freed stays with its payment, as an advance of its
// payer. Recomputes the paid amount. For a caller's transaction.
void trimAllocations(Repo& repo, const QString& docId, double total);

// Settles a walk-in's bill from the walk-in payments taken with it, as far as their money not settling
// anything reaches (the bill restored, or edited up after it was trimmed): they have no other bill to go
// to. Recomputes the paid amount. For a caller's transaction.
void settleFromOwnPayments(Repo& repo, const QString& docId, double total);

// A number as its series writes it: the prefix, a hyphen and the position, or the position alone.
[[nodiscard]] QString numbered(const QString& prefix, qint64 seq);

} // namespace posting
