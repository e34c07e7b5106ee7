// Payments: recording with number, account line and allocation; deleting; reading.
#include "data/repo.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo_checks.h"
#include "data/repo_filter.h"
#include "data/repo_sql.h"
#include "data/repo_posting.h"

#include <algorithm>

namespace {

// Removes the payment's allocations and account lines and recomputes the paid amounts of the
// documents it settled.
void clearPaymentEffects(Repo& repo, const QString& paymentId)
{
    Db& db = repo.db();
    const Rows settled =
        db.query(QStringLiteral("SELECT document_id FROM payment_allocations WHERE payment_id = ?"), {paymentId});
    db.exec(QStringLiteral("DELETE FROM payment_allocations WHERE payment_id = ?"), {paymentId});
    db.exec(QStringLiteral("DELETE FROM account_txns WHERE ref_id = ?"), {paymentId});
    for (const Row& row : settled)
        repo.recomputePaid(row.value(u"document_id").toString());
}

// The party's open documents settled oldest first until the amount runs out; what is left over
// stays an advance.
Allocations allocateOldestFirst(Repo& repo, const Payment& payment)
{
    Allocations out;
    // A walk-in's money has no bills but its own to go to: the payment's write settles that one.
    if (!payment.partyId)
        return out;
    double remaining = payment.amount;
    for (const Doc& doc : repo.openDocs(*payment.partyId, payment.direction)) {
        if (remaining <= 0.009)
            break;
        const double due = calc::round2(doc.total - doc.paid);
        const double take = calc::round2(remaining >= due ? due : remaining);
        out.emplace_back(doc.id, take);
        remaining = calc::round2(remaining - take);
    }
    return out;
}

// Refuses an allocation that the bill cannot take as it stands now, read inside the payment's write
// transaction: a bill of another business or party, a cancelled one, or more than is left on it (a
// second window may have settled it since this payment's form read it).
void refuseUnsettleable(Db& db, const Payment& payment, const QString& docId, double amount)
{
    posting::refuseInBin(db, docId);
    const auto row = db.one(QStringLiteral("SELECT business_id, party_id, number, status, total, paid "
                                           "FROM documents WHERE id = ?"),
                            {docId});
    if (!row || row->value(u"business_id").toString() != payment.businessId)
        throw ValidationError(QStringLiteral("No document with id %1").arg(docId));
    const QString number = row->value(u"number").toString();
    const QVariant party = row->value(u"party_id");
    const std::optional<QString> partyId = models::isNull(party) ? std::nullopt : std::optional<QString>(party.toString());
    if (partyId != payment.partyId)
        throw ValidationError(i18n::tr(QStringLiteral("{bill} is not a bill of this party"))
                                  .replace(QStringLiteral("{bill}"), number));
    if (row->value(u"status").toString() == u"cancelled")
        throw ValidationError(i18n::tr(QStringLiteral("{bill} is cancelled")).replace(QStringLiteral("{bill}"), number));
    const double total = models::d(row->value(u"total"));
    const double paid = models::d(row->value(u"paid"));
    const double left = calc::round2(total - paid);
    // Within 0.009 counts as settled, as a bill's status does.
    if (amount <= left + 0.009)
        return;
    // No more than the whole bill but more than is left: the forms offer at most what was due when they
    // read the bill, so another payment came in between.
    const bool paidMeanwhile = paid > 0.009 && amount <= total + 0.009;
    throw ValidationError(
        i18n::tr(paidMeanwhile ? QStringLiteral("{bill} was paid meanwhile: {left} left")
                               : QStringLiteral("The amount allocated to {bill} is more than its balance: {left} left"))
            .replace(QStringLiteral("{bill}"), number)
            .replace(QStringLiteral("{left}"), calc::inr(std::max(left, 0.0))));
}

// Money taken with a bill is the bill's party's: a payment saved under another party (changed in the
// payment form) is that party's own payment, no longer the bill's, so a later change of the bill's
// party leaves it where it is. So is one whose bill is gone for good. Read inside the payment's write.
void dropForeignBill(Db& db, Payment& payment)
{
    if (!payment.docId)
        return;
    const std::optional<Row> bill = db.one(QStringLiteral("SELECT party_id FROM documents WHERE id = ?"), {*payment.docId});
    const QVariant party = bill ? bill->value(u"party_id") : QVariant();
    const std::optional<QString> billParty = models::isNull(party) ? std::nullopt : std::optional<QString>(party.toString());
    if (!bill || billParty != payment.partyId)
        payment.docId.reset();
}

} // namespace

QString Repo::recordPayment(Payment& payment, const std::optional<Allocations>& allocations)
{
    checks::payment(payment);
    if (allocations) {
        double allocated = 0;
        for (const auto& [docId, amount] : *allocations) {
            checks::notNegative(amount, u"Amount allocated");
            allocated += amount;
        }
        if (allocated > payment.amount + 0.009)
            throw ValidationError(i18n::tr(QStringLiteral("The amounts allocated come to more than the payment")));
    }
    Payment work = payment;
    db_.tx([&] {
        dropForeignBill(db_, work);
        if (!work.number || work.number->isEmpty())
            work.number = nextPaymentNumber(work.businessId, work.direction);
        if (!work.accountId)
            work.accountId = accountForMode(work.businessId, work.mode);
        const bool isNew = work.id.isEmpty();
        if (isNew) {
            work.id = db_.insert(QStringLiteral("payments"), work.toMap(), false);
        } else {
            if (!db_.one(QStringLiteral("SELECT 1 FROM payments WHERE id = ?"), {work.id}))
                throw ValidationError(QStringLiteral("No payment with id %1").arg(work.id));
            db_.update(QStringLiteral("payments"), work.id, work.toMap(), false);
            clearPaymentEffects(*this, work.id);
        }

        // The cheque names who paid, as the payment does (a party changed in the form, or given back to
        // the payment restored under its bill's new party).
        if (work.chequeId)
            db_.exec(QStringLiteral("UPDATE cheques SET party_id = ?1, party_name = ?2 WHERE id = ?3 "
                                    "AND (party_id IS NOT ?1 OR party_name IS NOT ?2)"),
                     {models::nullable(work.partyId), models::nullable(work.partyName), *work.chequeId});

        const bool in = work.direction == u"in";
        const bool chequeLater = work.mode == u"cheque" && work.chequeId;
        if (work.accountId && !chequeLater) {
            db_.insert(QStringLiteral("account_txns"),
                       Row{{QStringLiteral("business_id"), work.businessId},
                           {QStringLiteral("account_id"), *work.accountId},
                           {QStringLiteral("date"), calc::ymd(work.date.date())},
                           {QStringLiteral("amount"), in ? work.amount : -work.amount},
                           {QStringLiteral("kind"), in ? QStringLiteral("payment_in") : QStringLiteral("payment_out")},
                           {QStringLiteral("ref_id"), work.id},
                           {QStringLiteral("note"), models::nullable(work.partyName ? work.partyName : work.note)}},
                       false);
        }

        const Allocations parts = allocations ? *allocations : allocateOldestFirst(*this, work);
        for (const auto& [docId, amount] : parts) {
            if (amount <= 0)
                continue;
            if (allocations)
                refuseUnsettleable(db_, work, docId, amount);
            db_.insert(QStringLiteral("payment_allocations"),
                       Row{{QStringLiteral("payment_id"), work.id},
                           {QStringLiteral("document_id"), docId},
                           {QStringLiteral("amount"), amount}},
                       false);
            recomputePaid(docId);
        }
        // A walk-in has no advance to keep: what the allocations leave of a payment taken with a walk-in's
        // bill goes to that bill while it is open.
        if (!work.partyId && work.docId) {
            if (const auto bill = db_.one(QStringLiteral("SELECT total FROM documents WHERE id = ? AND business_id = ? "
                                                         "AND party_id IS NULL AND deleted_at IS NULL "
                                                         "AND status != 'cancelled'"),
                                          {*work.docId, work.businessId}))
                posting::settleFromOwnPayments(*this, *work.docId, models::d(bill->value(u"total")));
        }

        if (isNew) {
            audit(work.businessId, QStringLiteral("payment"), work.id, QStringLiteral("create"),
                  (in ? QStringLiteral("Received ") : QStringLiteral("Paid ")) + calc::inr(work.amount) + u' ' + work.partyName.value_or(QString()));
        }
    });
    payment = std::move(work);
    return payment.id;
}

void Repo::deletePayment(const QString& id)
{
    const auto row = db_.one(QStringLiteral("SELECT business_id, number, amount FROM payments WHERE id = ?"), {id});
    if (!row)
        return;
    db_.tx([&] {
        clearPaymentEffects(*this, id);
        db_.update(QStringLiteral("payments"), id, Row{{QStringLiteral("deleted_at"), db::nowIso()}}, false);
        audit(row->value(u"business_id").toString(), QStringLiteral("payment"), id, QStringLiteral("delete"),
              row->value(u"number").toString() + u' ' + calc::inr(models::d(row->value(u"amount"))));
    });
}

QString Repo::nextPaymentNumber(const QString& businessId, const QString& direction)
{
    return repo_sql::nextInSeries(db_, QStringLiteral("payments"), businessId,
                                  direction == u"in" ? QStringLiteral("RCPT") : QStringLiteral("PAY"));
}

QList<Payment> Repo::payments(const QString& businessId, const PaymentQuery& query)
{
    SqlFilter where{QStringLiteral("SELECT * FROM payments WHERE business_id = ? AND deleted_at IS NULL"), {businessId}};
    where.equals(u"party_id", query.partyId);
    where.equals(u"direction", query.direction);
    where.dates(query.from, query.to);
    if (query.docId) {
        where.add(u"id IN (SELECT payment_id FROM payment_allocations WHERE document_id = ? AND deleted_at IS NULL)",
                  *query.docId);
    }
    where.sql += u" ORDER BY date DESC, created_at DESC";
    QList<Payment> out;
    for (const Row& row : db_.query(where.sql, where.args))
        out.append(Payment::fromRow(row));
    return out;
}

std::optional<Payment> Repo::payment(const QString& id)
{
    const auto row = db_.one(QStringLiteral("SELECT * FROM payments WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return Payment::fromRow(*row);
}

Rows Repo::paymentAllocations(const QString& paymentId)
{
    return db_.query(QStringLiteral("SELECT a.*, d.number, d.type, d.date, d.total FROM payment_allocations a "
                                    "JOIN documents d ON d.id = a.document_id AND d.deleted_at IS NULL "
                                    "WHERE a.payment_id = ? AND a.deleted_at IS NULL ORDER BY d.date, d.seq"),
                     {paymentId});
}

PartyChange Repo::partyChange(const QString& docId, const std::optional<QString>& partyId)
{
    PartyChange out;
    if (docId.isEmpty())
        return out;
    const auto stored = db_.one(QStringLiteral("SELECT party_id FROM documents WHERE id = ?"), {docId});
    if (!stored)
        return out;
    const QVariant storedParty = stored->value(u"party_id");
    if ((models::isNull(storedParty) ? std::nullopt : std::optional<QString>(storedParty.toString())) == partyId)
        return out;
    // The payments that settle the bill, and those taken with it that settle it no more (made an advance,
    // or the bill deleted and restored): money taken with a bill is its payer's whatever it settles now.
    const Rows parts = db_.query(
        QStringLiteral("SELECT p.id AS payment_id, "
                       "(SELECT COALESCE(SUM(a.amount), 0) FROM payment_allocations a WHERE a.payment_id = p.id "
                       "AND a.document_id = ?1 AND a.deleted_at IS NULL) AS amount, "
                       "p.number, p.party_id, p.party_name, p.direction, p.doc_id, "
                       "EXISTS (SELECT 1 FROM payment_allocations o WHERE o.payment_id = p.id "
                       "AND o.document_id != ?1 AND o.deleted_at IS NULL AND o.amount > 0) AS elsewhere "
                       "FROM payments p WHERE p.deleted_at IS NULL AND (p.doc_id = ?1 OR p.id IN "
                       "(SELECT payment_id FROM payment_allocations WHERE document_id = ?1 AND deleted_at IS NULL)) "
                       "ORDER BY p.date, p.created_at"),
        {docId});
    for (const Row& row : parts) {
        const QVariant party = row.value(u"party_id");
        const QVariant name = row.value(u"party_name");
        const std::optional<QString> payer = models::isNull(party) ? std::nullopt : std::optional<QString>(party.toString());
        if (payer == partyId)
            continue;
        // A walk-in's payment may carry the name typed on its bill; it is still nobody's.
        const PartyChange::Part part{
            .paymentId = row.value(u"payment_id").toString(),
            .number = row.value(u"number").toString(),
            .partyName = !payer || models::isNull(name) ? std::nullopt : std::optional<QString>(name.toString()),
            .direction = row.value(u"direction").toString(),
            .amount = models::d(row.value(u"amount")),
        };
        // Money taken with the bill (at the counter, or as its "Received") was paid by whoever the bill is
        // for, so it follows every correction of the party; so does a walk-in's, which has no payer to stay
        // with. A payment recorded apart stays with its payer.
        const bool follows = !payer || row.value(u"doc_id").toString() == docId;
        if (!follows)
            out.released.append(part);
        else
            (models::b(row.value(u"elsewhere")) ? out.refused : out.moved).append(part);
    }
    return out;
}

void posting::followParty(Repo& repo, const Doc& doc)
{
    const PartyChange change = repo.partyChange(doc.id, doc.partyId);
    if (!change.refused.isEmpty()) {
        const PartyChange::Part& first = change.refused.first();
        if (!first.partyName)
            throw ValidationError(QStringLiteral("Payment %1 also settles other bills without a party. Take it off "
                                                 "those bills first, then change the party.")
                                      .arg(first.number));
        throw ValidationError(QStringLiteral("Payment %1 also settles other bills of %2. Take it off those bills "
                                             "first, then change the party.")
                                  .arg(first.number, *first.partyName));
    }
    Db& db = repo.db();
    for (const PartyChange::Part& part : change.released)
        db.exec(QStringLiteral("DELETE FROM payment_allocations WHERE document_id = ? AND payment_id = ?"),
                {doc.id, part.paymentId});
    // The payment reads as one taken with the bill under its new party (none: the walk-in) would.
    const QVariant partyId = models::nullable(doc.partyId);
    const QVariant partyName = models::nullable(doc.partyName);
    for (const PartyChange::Part& part : change.moved) {
        db.update(QStringLiteral("payments"), part.paymentId,
                  Row{{QStringLiteral("party_id"), partyId}, {QStringLiteral("party_name"), partyName}}, false);
        // The cheque and the account line name who paid, as they do for a payment recorded with a party.
        db.exec(QStringLiteral("UPDATE cheques SET party_id = ?, party_name = ? "
                               "WHERE id = (SELECT cheque_id FROM payments WHERE id = ?)"),
                {partyId, partyName, part.paymentId});
        db.exec(QStringLiteral("UPDATE account_txns SET note = COALESCE(?, (SELECT note FROM payments WHERE id = ?), note) "
                               "WHERE ref_id = ? AND kind IN ('payment_in', 'payment_out')"),
                {partyName, part.paymentId, part.paymentId});
    }
    if (!change.released.isEmpty())
        repo.recomputePaid(doc.id);
}
