// The recycle bin of deleted rows, and the point of sale's held bills.
#include "data/repo.h"
#include "data/repo_checks.h"
#include "data/repo_posting.h"

#include "core/calc.h"
#include "core/errors.h"

#include <QHash>

#include <algorithm>

namespace {

Row binEntry(const QString& table, const Row& row, const QString& title, const QString& subtitle)
{
    return Row{{QStringLiteral("table"), table},
               {QStringLiteral("id"), row.value(u"id")},
               {QStringLiteral("title"), title},
               {QStringLiteral("subtitle"), subtitle},
               {QStringLiteral("deleted_at"), row.value(u"deleted_at")}};
}

QString text(const Row& row, QStringView column)
{
    return row.value(column).toString();
}

QString amount(const Row& row, QStringView column)
{
    return calc::inr(models::d(row.value(column)));
}

// The tables whose deleted rows the bin holds, in the order it empties them.
constexpr QStringView purgedTables[] = {u"documents", u"parties", u"items", u"payments", u"expenses"};

// Bin entries carry their table as data: only the bin's own tables are ever put into a statement.
QStringView binTable(const QString& table)
{
    for (const QStringView known : purgedTables)
        if (known == table)
            return known;
    throw ValidationError(QStringLiteral("Not a table of the recycle bin: %1").arg(table));
}

// Removes what hangs on the deleted documents that match `where` before their rows go: their lines,
// and any stock move, loyalty line or allocation still naming them, so that nothing a document no
// longer shows keeps counting; payments taken with them stop naming them.
void forgetDocs(Db& db, const QString& where, const QVariantList& args)
{
    const QString ids = QStringLiteral("(SELECT id FROM documents WHERE ") + where + u')';
    db.exec(QStringLiteral("DELETE FROM document_lines WHERE document_id IN ") + ids, args);
    db.exec(QStringLiteral("DELETE FROM stock_moves WHERE doc_id IN ") + ids, args);
    db.exec(QStringLiteral("DELETE FROM loyalty_txns WHERE doc_id IN ") + ids, args);
    db.exec(QStringLiteral("DELETE FROM payment_allocations WHERE document_id IN ") + ids, args);
    // Money taken with a bill that is gone for good is its payer's own: no payment, live or in the bin,
    // may name a bill that no longer exists.
    db.exec(QStringLiteral("UPDATE payments SET doc_id = NULL WHERE doc_id IN ") + ids, args);
    // A phone sold after the bill that brought it in was deleted still names that bill; once the bill is
    // gone for good nothing brings it in, and the row must not pass for stock added by hand. A kit's
    // phone stays in its kit.
    db.exec(QStringLiteral("UPDATE serials SET deleted_at = ? WHERE deleted_at IS NULL AND status != 'used' AND in_doc_id IN ") + ids,
            QVariantList{db::nowIso()} + args);
}

// Why a deleted payment cannot come back, from its cheque's status and whether the cheque was deleted
// with it; empty when it can. A cheque that bounced or was cancelled took its payment away for good:
// bringing the payment back would settle the bills again with money that never arrived.
QString chequeRefusal(const QString& status, bool chequeDeleted)
{
    if (chequeDeleted)
        return {};
    if (status == u"bounced")
        return QStringLiteral("This payment's cheque bounced. Record a new payment if it is presented again.");
    if (status == u"cancelled")
        return QStringLiteral("This payment's cheque was cancelled. Record a new payment if it is presented again.");
    return {};
}

// A cheque deleted together with its payment is stored "cancelled"; the status it had before is the
// last one a status change gave it (every change writes the cheque's audit line with the new status
// as its action), and "pending" when it never changed. Returns that status and the line's time.
std::pair<QString, QString> statusBeforeDelete(Db& db, const QString& chequeId)
{
    const std::optional<Row> last =
        db.one(QStringLiteral("SELECT action, created_at FROM audit_log WHERE entity = 'cheque' AND entity_id = ? "
                              "ORDER BY created_at DESC, rowid DESC LIMIT 1"),
               {chequeId});
    if (!last)
        return {QStringLiteral("pending"), QString()};
    return {last->value(u"action").toString(), last->value(u"created_at").toString()};
}

// Brings back the cheque that was deleted with its payment, as it was: its status, and for a cleared
// cheque the clearing entry that put its money into the account. Throws ValidationError, before
// anything is written, when that earlier status was closed.
void restoreCheque(Repo& repo, const Row& cheque)
{
    Db& db = repo.db();
    const QString id = cheque.value(u"id").toString();
    const auto [status, changedAt] = statusBeforeDelete(db, id);
    if (const QString why = chequeRefusal(status, false); !why.isEmpty())
        throw ValidationError(why);
    db.update(QStringLiteral("cheques"), id,
              Row{{QStringLiteral("status"), status}, {QStringLiteral("deleted_at"), QVariant()}}, false);
    if (status != u"cleared")
        return;
    const std::optional<Row> entry =
        db.one(QStringLiteral("SELECT id FROM account_txns WHERE ref_id = ? AND kind = 'cheque_clear' "
                              "AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, rowid DESC LIMIT 1"),
               {id});
    if (entry) {
        db.update(QStringLiteral("account_txns"), entry->value(u"id").toString(),
                  Row{{QStringLiteral("deleted_at"), QVariant()}}, false);
        return;
    }
    // Deleted before clearing entries were kept: clear it again into its account on the day it cleared.
    const QVariant account = cheque.value(u"account_id");
    if (models::isNull(account) || account.toString().isEmpty())
        return;
    const bool in = cheque.value(u"direction").toString() == u"in";
    const double amount = models::d(cheque.value(u"amount"));
    const QDate day = changedAt.isEmpty() ? QDate::currentDate() : calc::parseDate(changedAt).date();
    db.insert(QStringLiteral("account_txns"),
              Row{{QStringLiteral("business_id"), cheque.value(u"business_id")},
                  {QStringLiteral("account_id"), account},
                  {QStringLiteral("date"), calc::ymd(day)},
                  {QStringLiteral("amount"), in ? amount : -amount},
                  {QStringLiteral("kind"), QStringLiteral("cheque_clear")},
                  {QStringLiteral("ref_id"), id},
                  {QStringLiteral("note"), QString(QStringLiteral("Cheque ") + cheque.value(u"number").toString() + u' ' +
                                                   cheque.value(u"party_name").toString())
                                               .trimmed()}},
              false);
}

// The binned payments and expenses that put money into an account when restored, one row per entry
// ("tbl", "id") with that account ("account_id", "account_name"), narrowed by `where` over them
// (m the entry, a the account). The account is the one the restore writes to: a payment's own, unless it waits
// for its cheque; the account its cheque cleared into, when the cheque comes back cleared (as
// restoreCheque brings it back); an expense's own, unless it was on credit. An entry without an
// account gets a live one at its restore and is not listed.
Rows moneyOnRestore(Db& db, const QString& businessId, const QString& where, QVariantList args)
{
    static const QString landings = QStringLiteral(
        "SELECT 'payments' AS tbl, p.id, p.account_id FROM payments p WHERE p.business_id = ? "
        "AND p.deleted_at IS NOT NULL AND NOT (p.mode = 'cheque' AND p.cheque_id IS NOT NULL) "
        "UNION ALL SELECT 'payments', p.id, COALESCE((SELECT t.account_id FROM account_txns t WHERE t.ref_id = c.id "
        "AND t.kind = 'cheque_clear' AND t.deleted_at IS NOT NULL ORDER BY t.deleted_at DESC, t.rowid DESC LIMIT 1), "
        "c.account_id) FROM payments p JOIN cheques c ON c.id = p.cheque_id WHERE p.business_id = ? "
        "AND p.deleted_at IS NOT NULL AND c.deleted_at IS NOT NULL AND (SELECT l.action FROM audit_log l "
        "WHERE l.entity = 'cheque' AND l.entity_id = c.id ORDER BY l.created_at DESC, l.rowid DESC LIMIT 1) = 'cleared' "
        "UNION ALL SELECT 'expenses', e.id, e.account_id FROM expenses e WHERE e.business_id = ? "
        "AND e.deleted_at IS NOT NULL AND e.mode != 'credit'");
    args.prepend(businessId);
    args.prepend(businessId);
    args.prepend(businessId);
    return db.query(QStringLiteral("SELECT m.tbl, m.id, m.account_id, a.name AS account_name FROM (") +
                        landings + QStringLiteral(") m JOIN accounts a ON a.id = m.account_id WHERE ") + where,
                    args);
}

// Why an entry cannot come back onto its account, which was deleted: no balance counts a deleted
// account's entries, so its money would drop out of the books.
QString deletedAccountRefusal(const QString& account)
{
    return QStringLiteral("Account %1 was deleted, so no balance would count this entry. Record it again on another account.")
        .arg(account);
}

// Refuses, before anything is written back, an entry whose money would go onto a deleted account.
void refuseDeletedAccount(Db& db, const QString& businessId, const QString& id)
{
    const Rows onDeleted = moneyOnRestore(db, businessId, QStringLiteral("m.id = ? AND a.deleted_at IS NOT NULL"), {id});
    if (!onDeleted.isEmpty())
        throw ValidationError(deletedAccountRefusal(text(onDeleted.front(), u"account_name")));
}

// A payment taken with a bill comes back as the payment of that bill's party, where the bill is still
// open (live, not cancelled), as it would be had it stayed through a change of the bill's party. A walk-in's
// settles that bill, up to what is left on it; a party's goes to the party's oldest open bills. None when
// there is nothing given to settle.
std::optional<Allocations> billTakenWith(Db& db, Payment& payment)
{
    if (!payment.docId)
        return std::nullopt;
    const std::optional<Row> bill =
        db.one(QStringLiteral("SELECT party_id, party_name, total, paid FROM documents WHERE id = ? "
                              "AND business_id = ? AND deleted_at IS NULL AND status != 'cancelled'"),
               {*payment.docId, payment.businessId});
    if (!bill)
        return std::nullopt;
    const bool walkIn = !payment.partyId;
    const QVariant party = bill->value(u"party_id");
    const std::optional<QString> billParty = models::isNull(party) ? std::nullopt : std::optional<QString>(party.toString());
    if (billParty != payment.partyId) {
        payment.partyId = billParty;
        const QVariant name = bill->value(u"party_name");
        payment.partyName = models::isNull(name) ? std::nullopt : std::optional<QString>(name.toString());
    }
    if (!walkIn)
        return std::nullopt;
    const double due = calc::round2(models::d(bill->value(u"total")) - models::d(bill->value(u"paid")));
    if (due <= 0.009)
        return std::nullopt;
    return Allocations{{*payment.docId, std::min(payment.amount, due)}};
}

// Where the bin's entry stands now: still in the bin, restored since (back), or deleted for good (gone).
RestoreOutlook::Standing binStanding(Db& db, QStringView table, const QString& id)
{
    const std::optional<Row> row = db.one(u"SELECT deleted_at IS NOT NULL AS binned FROM " + table + u" WHERE id = ?", {id});
    if (!row)
        return RestoreOutlook::Standing::gone;
    return row->value(u"binned").toBool() ? RestoreOutlook::Standing::binned : RestoreOutlook::Standing::back;
}

// Refuses, inside the write, an entry that left the bin after the screen listed it: restored in another
// window (a restore would write over the live record, a delete forever would remove it), or deleted for
// good there (nothing is left to restore).
void refuseLeftBin(Db& db, QStringView table, const QString& id, bool restoring)
{
    const RestoreOutlook::Standing standing = binStanding(db, table, id);
    if (standing == RestoreOutlook::Standing::binned)
        return;
    if (standing == RestoreOutlook::Standing::gone) {
        if (restoring)
            throw ValidationError(QStringLiteral("This entry was deleted forever, so there is nothing to restore."));
        return;
    }
    throw ValidationError(restoring ? QStringLiteral("This entry is already back: it was restored after the bin was shown. "
                                                     "Nothing was changed.")
                                    : QStringLiteral("This entry was restored after the bin was shown, so it was not "
                                                     "deleted."));
}

// The checks of a deleted document's restore, in the order its write meets them, by plain reads of the
// data before anything is written: its number, its challan, its status and business, and the serial
// numbers it and its challan move once it stands among the live documents again.
void refuseDocComeback(Repo& repo, const QString& id)
{
    Db& db = repo.db();
    std::optional<Doc> doc = repo.doc(id);
    if (!doc)
        throw ValidationError(QStringLiteral("No document with id %1").arg(id));
    // Its number was free while it sat in the bin: two live documents of one series must not share it.
    const QString fy = calc::finYear(doc->date.date());
    if (repo.numberExists(doc->businessId, doc->type, doc->number, fy, id)) {
        const QString other =
            db.scalar(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND type = ? AND fy = ? "
                                     "AND number = ? AND deleted_at IS NULL AND id != ? LIMIT 1"),
                      {doc->businessId, doc->type.code(), fy, doc->number, id})
                .toString();
        throw DocConflictError(QStringLiteral("%1 %2 already uses this number. Renumber it, then restore this one.")
                                   .arg(doc->type.shortLabel(), doc->number),
                               other);
    }
    // Its challan was opened again when it was deleted, and may have been converted anew since.
    posting::refuseReconverted(db, *doc, posting::Carrying::restore);
    doc->status = posting::comebackStatus(db, *doc);
    checks::docStatus(doc->status);
    if (!repo.business(doc->businessId))
        throw ValidationError(QStringLiteral("No business with id %1").arg(doc->businessId));
    posting::refuseComebackSerials(db, *doc);
    // A return comes back only to a live bill with enough left on it, that charges what it took as it did
    // when the return went into the bin.
    posting::refuseReturnRestore(db, id);
    posting::refuseBillChangedUnder(db, *doc);
}

// The checks of a deleted payment's restore: its account, and its cheque, which comes back with the
// status it had before it was deleted with the payment (restoreCheque).
void refusePaymentComeback(Repo& repo, const QString& id)
{
    Db& db = repo.db();
    const std::optional<Payment> payment = repo.payment(id);
    if (!payment)
        throw ValidationError(QStringLiteral("No payment with id %1").arg(id));
    refuseDeletedAccount(db, payment->businessId, id);
    if (!payment->chequeId)
        return;
    const std::optional<Row> cheque =
        db.one(QStringLiteral("SELECT status, deleted_at FROM cheques WHERE id = ?"), {*payment->chequeId});
    if (!cheque)
        return;
    const bool chequeDeleted = !models::isNull(cheque->value(u"deleted_at"));
    const QString status = chequeDeleted ? statusBeforeDelete(db, *payment->chequeId).first : text(*cheque, u"status");
    if (const QString why = chequeRefusal(status, false); !why.isEmpty())
        throw ValidationError(why);
}

void refuseExpenseComeback(Db& db, const QString& id)
{
    const std::optional<Row> expense = db.one(QStringLiteral("SELECT business_id FROM expenses WHERE id = ?"), {id});
    if (!expense)
        throw ValidationError(QStringLiteral("No expense with id %1").arg(id));
    refuseDeletedAccount(db, text(*expense, u"business_id"), id);
}

} // namespace

int Repo::binnedEntriesOn(const QString& businessId, const QString& accountId)
{
    return int(moneyOnRestore(db_, businessId, QStringLiteral("m.account_id = ?"), {accountId}).size());
}

Rows Repo::recycleBin(const QString& businessId)
{
    const auto deleted = [&](const char* columns, QStringView table) {
        return db_.query(u"SELECT " + QLatin1StringView(columns) + u" FROM " + table +
                             u" WHERE business_id = ? AND deleted_at IS NOT NULL",
                         {businessId});
    };
    // Kept in English like every other reason; the bin shows it in the language on screen.
    QHash<QString, QString> onDeletedAccount;
    for (const Row& row : moneyOnRestore(db_, businessId, QStringLiteral("a.deleted_at IS NOT NULL"), {}))
        onDeletedAccount.insert(text(row, u"id"), deletedAccountRefusal(text(row, u"account_name")));
    Rows out;
    for (const Row& row : deleted("id, type, number, party_name, total, deleted_at", u"documents")) {
        const QString party = text(row, u"party_name");
        out.append(binEntry(QStringLiteral("documents"), row,
                            DocType::of(text(row, u"type")).shortLabel() + u' ' + text(row, u"number"),
                            (party.isEmpty() ? QStringLiteral("Cash sale") : party) + u" · " + amount(row, u"total")));
    }
    for (const Row& row : deleted("id, name, phone, deleted_at", u"parties"))
        out.append(binEntry(QStringLiteral("parties"), row, text(row, u"name"), u"Party " + text(row, u"phone")));
    for (const Row& row : deleted("id, name, deleted_at", u"items"))
        out.append(binEntry(QStringLiteral("items"), row, text(row, u"name"), QStringLiteral("Item")));
    for (const Row& row : db_.query(QStringLiteral("SELECT p.id, p.number, p.amount, p.party_name, p.deleted_at, "
                                                   "c.status AS cheque_status, c.deleted_at IS NOT NULL AS cheque_deleted "
                                                   "FROM payments p LEFT JOIN cheques c ON c.id = p.cheque_id "
                                                   "WHERE p.business_id = ? AND p.deleted_at IS NOT NULL"),
                                    {businessId})) {
        Row entry = binEntry(QStringLiteral("payments"), row, u"Payment " + text(row, u"number"),
                             text(row, u"party_name") + u" · " + amount(row, u"amount"));
        QString why = chequeRefusal(text(row, u"cheque_status"), row.value(u"cheque_deleted").toBool());
        if (why.isEmpty())
            why = onDeletedAccount.value(text(row, u"id"));
        if (!why.isEmpty())
            entry.set(QStringLiteral("blocked"), why);
        out.append(entry);
    }
    for (const Row& row : deleted("id, number, amount, category, deleted_at", u"expenses")) {
        Row entry = binEntry(QStringLiteral("expenses"), row, u"Expense " + text(row, u"number"),
                             text(row, u"category") + u" · " + amount(row, u"amount"));
        if (const QString why = onDeletedAccount.value(text(row, u"id")); !why.isEmpty())
            entry.set(QStringLiteral("blocked"), why);
        out.append(entry);
    }
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) {
        return text(a, u"deleted_at") > text(b, u"deleted_at");
    });
    return out;
}

void Repo::restoreFromBin(const QString& table, const QString& id)
{
    db_.tx([&] {
        // Read inside the write, so that nothing another window commits slips in between.
        refuseRestore(table, id);
        restoreBinned(table, id);
    });
}

void Repo::refuseRestore(const QString& table, const QString& id)
{
    const QStringView known = binTable(table);
    refuseLeftBin(db_, known, id, true);
    if (known == u"documents")
        refuseDocComeback(*this, id);
    else if (known == u"payments")
        refusePaymentComeback(*this, id);
    else if (known == u"expenses")
        refuseExpenseComeback(db_, id);
}

RestoreOutlook Repo::restoreOutlook(const QString& table, const QString& id)
{
    const RestoreOutlook::Standing standing = binStanding(db_, binTable(table), id);
    if (standing != RestoreOutlook::Standing::binned)
        return RestoreOutlook{.standing = standing};
    try {
        refuseRestore(table, id);
    } catch (const ValidationError&) {
        return RestoreOutlook{.refusal = RestoreRefusal::of(std::current_exception())};
    }
    return {};
}

void Repo::restoreBinned(const QString& table, const QString& id)
{
    if (table == u"documents") {
        putBackDoc(id);
    } else if (table == u"payments") {
        db_.tx([&] {
            // Read inside the write: another window may have deleted the account meanwhile.
            std::optional<Payment> payment = this->payment(id);
            if (!payment)
                throw ValidationError(QStringLiteral("No payment with id %1").arg(id));
            // The checks come first: a refusal leaves the payment in the bin untouched.
            refuseDeletedAccount(db_, payment->businessId, id);
            if (payment->chequeId) {
                if (const std::optional<Row> cheque =
                        db_.one(QStringLiteral("SELECT * FROM cheques WHERE id = ?"), {*payment->chequeId})) {
                    const bool chequeDeleted = !models::isNull(cheque->value(u"deleted_at"));
                    if (const QString why = chequeRefusal(cheque->value(u"status").toString(), chequeDeleted); !why.isEmpty())
                        throw ValidationError(why);
                    if (chequeDeleted)
                        restoreCheque(*this, *cheque);
                }
            }
            db_.update(QStringLiteral("payments"), id, Row{{QStringLiteral("deleted_at"), QVariant()}}, false);
            // A party's payment goes to its oldest open bills; a walk-in's has only its own bill.
            const std::optional<Allocations> settles = billTakenWith(db_, *payment);
            recordPayment(*payment, settles);
        });
    } else if (table == u"expenses") {
        db_.tx([&] {
            const auto row = db_.one(QStringLiteral("SELECT * FROM expenses WHERE id = ?"), {id});
            if (!row)
                throw ValidationError(QStringLiteral("No expense with id %1").arg(id));
            Expense expense = Expense::fromRow(*row);
            refuseDeletedAccount(db_, expense.businessId, id);
            db_.update(QStringLiteral("expenses"), id, Row{{QStringLiteral("deleted_at"), QVariant()}}, false);
            saveExpense(expense);
        });
    } else {
        db_.restoreDeleted(table, id);
    }
}

std::optional<RestoreRefusal> RestoreRefusal::of(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DocConflictError& e) {
        return RestoreRefusal{e.message(), e.otherDocId(), e.otherDocIds().mid(1)};
    } catch (const ValidationError& e) {
        return RestoreRefusal{e.message(), {}};
    } catch (...) {
    }
    return std::nullopt;
}

void Repo::deleteFromBin(const QString& table, const QString& id)
{
    const QStringView known = binTable(table);
    db_.tx([&] {
        refuseLeftBin(db_, known, id, false);
        if (known == u"documents")
            forgetDocs(db_, QStringLiteral("id = ? AND deleted_at IS NOT NULL"), {id});
        db_.exec(u"DELETE FROM " + known + u" WHERE id = ? AND deleted_at IS NOT NULL", {id});
    });
}

void Repo::purgeBin(const QString& businessId)
{
    const QString now = db::nowIso();
    db_.tx([&] {
        forgetDocs(db_, QStringLiteral("business_id = ? AND deleted_at IS NOT NULL AND deleted_at <= ?"), {businessId, now});
        for (const QStringView table : purgedTables) {
            db_.exec(u"DELETE FROM " + table + u" WHERE business_id = ? AND deleted_at IS NOT NULL AND deleted_at <= ?",
                     {businessId, now});
        }
    });
}

Rows Repo::heldBills(const QString& businessId)
{
    return db_.query(QStringLiteral("SELECT * FROM held_bills WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at"),
                     {businessId});
}

QString Repo::holdBill(const QString& businessId, const QString& label, const JsonMap& data)
{
    return db_.insert(QStringLiteral("held_bills"), Row{{QStringLiteral("business_id"), businessId},
                                                        {QStringLiteral("label"), label},
                                                        {QStringLiteral("data"), data.toJsonText()}});
}

QString Repo::replaceHeldBill(const QString& businessId, const std::optional<QString>& previousId,
                              const QString& label, const JsonMap& data)
{
    return db_.tx([&] {
        if (previousId)
            dropHeldBill(*previousId);
        return holdBill(businessId, label, data);
    });
}

void Repo::dropHeldBill(const QString& id)
{
    db_.hardDelete(QStringLiteral("held_bills"), id);
}

std::optional<Row> Repo::heldBill(const QString& id)
{
    return db_.one(QStringLiteral("SELECT * FROM held_bills WHERE id = ? AND deleted_at IS NULL"), {id});
}
