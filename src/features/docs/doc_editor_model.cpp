/*
 * Holds the editing state of one business document on the editor screen. load() must run first: it
 * reads the document as an edit of a stored one, as a document derived from another, or as a fresh
 * one, then prices it. Each user change goes through update(), which runs the change, realigns the
 * line keys, marks the state dirty, reprices, refreshes the pay lines, drops a save refusal that
 * no longer stands and emits changed(). keys_ runs parallel to doc_->lines, and fixedRate_,
 * lineShares_ and the line refusal are tied to those keys, so each line keeps its bookkeeping when
 * lines above it are added or removed. storedQty_, storedTotal_ and the stored loyalty figures let
 * stock, balance and points count what the stored version already did.
 */
#include "features/docs/doc_editor_model.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/i18n_messages.h"
#include "core/models.h"
#include "core/storedfigures.h"
#include "data/repo.h"
#include "data/repo_posting.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_text.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace docs {

namespace {

using text::tx;

// The default pay mode: a split whose mode is set empty falls back to it.
const QString kCash = QStringLiteral("cash");
// The recurring frequency kept when the frequency is set empty.
const QString kNone = QStringLiteral("none");

// The type of a route's code, or none for an absent or unknown code.
std::optional<DocType> typeFromCode(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    // A code DocType::of rejects is treated as absent instead of failing the load.
    try {
        return DocType::of(*code);
    } catch (const TypeError&) {
        return std::nullopt;
    }
}

// Blank or whitespace-only text becomes none; otherwise the trimmed text, e.g. "  ABC " gives
// "ABC".
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// An empty string counts as absent, the same as no value.
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// A documents.extra value as the fields show it: absent or null is empty.
QString extraText(const JsonMap& extra, QStringView key)
{
    const QVariant v = extra.value(key);
    return models::isNull(v) ? QString() : v.toString();
}

std::optional<QDate> dateOf(const QString& text)
{
    // Only ISO text parses; empty or other formats give none.
    const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QDateTime plusDays(const QDateTime& date, int days)
{
    // Adds whole 24-hour spans as seconds, e.g. 30 days is 2,592,000 seconds.
    return date.addSecs(qint64(days) * 24 * 3600);
}

} // namespace

// The transport keys of documents.extra: loadDoc gives texts_.transport one entry per key, in this
// order.
const QStringList& DocEditorScreenState::transportKeys()
{
    static const QStringList keys{
        QStringLiteral("vehicle_no"),     QStringLiteral("transporter"),    QStringLiteral("transporter_id"),
        QStringLiteral("distance_km"),    QStringLiteral("eway_bill_no"),   QStringLiteral("eway_bill_date"),
        QStringLiteral("trans_doc_no"),   QStringLiteral("irn"),            QStringLiteral("ack_no"),
        QStringLiteral("ack_date"),
    };
    return keys;
}

const QStringList& DocEditorScreenState::payModes()
{
    // The first mode, cash, is the one an emptied split mode falls back to.
    static const QStringList modes{kCash, QStringLiteral("upi"), QStringLiteral("card"), QStringLiteral("bank"),
                                   QStringLiteral("cheque")};
    return modes;
}

// repo and business are held by reference, so both must outlive this object.
DocEditorScreenState::DocEditorScreenState(Repo& repo, const Business& business, QObject* parent)
    : QObject(parent), repo_(repo), business_(business)
{
}

// Empty unless the document is derived, and then the route's derive mode, such as "convert" or
// "duplicate".
QString DocEditorScreenState::deriveMode() const
{
    return derived() ? route_.mode.value_or(QString()) : QString();
}

// Loading

void DocEditorScreenState::load(const EditorRoute& route)
{
    // An id always means edit; derived needs both a source and a mode, so a route with a source
    // but no mode opens a fresh document.
    route_ = route;
    if (route.id)
        mode_ = EditorMode::edit;
    else if (route.from && route.mode)
        mode_ = EditorMode::derived;
    else
        mode_ = EditorMode::fresh;
    // loadDoc reports a missing or binned document by setting loadError_ and returning early, and
    // other failures by throwing; both paths end below with no document, so the screen shows the
    // error and never a half-loaded one.
    loadError_.reset();
    try {
        loadDoc(route);
    } catch (const std::exception& e) {
        doc_.reset();
        loadError_ = i18n::trMessage(QString::fromUtf8(e.what()));
    }
    if (loadError_)
        doc_.reset();
    Q_EMIT textsChanged();
    Q_EMIT changed();
}

void DocEditorScreenState::loadDoc(const EditorRoute& route)
{
    // 1-2: the document of the mode.
    stored_.reset();
    if (mode_ == EditorMode::edit) {
        // The stored copy goes to stored_ as the reference price() compares inputs against, and to
        // doc_ as the working copy.
        std::optional<Doc> stored = repo_.doc(*route.id);
        if (!stored) {
            loadError_ = tx("Document not found");
            return;
        }
        // A deleted document is only looked at, and restored from its page; it is not edited.
        if (repo_.docInBin(stored->id)) {
            loadError_ = tx("This document is in the recycle bin");
            return;
        }
        stored_ = *stored;
        doc_ = std::move(*stored);
    } else if (mode_ == EditorMode::derived) {
        if (repo_.docInBin(*route.from)) {
            loadError_ = tx("This document is in the recycle bin");
            return;
        }
        // A return takes its type from the derive step; other modes ask for the route's type, and
        // an unknown code lets deriveDoc choose.
        const std::optional<DocType> target = *route.mode == u"return" ? std::nullopt : typeFromCode(route.type);
        Doc d = repo_.deriveDoc(*route.from, *route.mode, target);
        // A derived document is dated now and drops the source's recurring link and e-invoice and
        // e-way fields; a duplicate also drops the supplier's invoice number and date.
        d.date = QDateTime::currentDateTime();
        for (const QStringView key : {u"recurring_from", u"irn", u"ack_no", u"ack_date", u"eway_bill_no", u"eway_bill_date"})
            d.extra.remove(key);
        if (*route.mode == u"duplicate") {
            d.extra.remove(u"supplier_invoice_no");
            d.extra.remove(u"supplier_invoice_date");
        }
        doc_ = std::move(d);
    } else {
        // A fresh document with no type code, or one DocType::of rejects, is a sale.
        doc_ = repo_.newDoc(business_.id, typeFromCode(route.type).value_or(DocType::sale));
    }
    Doc& d = *doc_;

    // 3: the items of the lines, every line at a fixed rate.
    keys_.clear();
    fixedRate_.clear();
    for (const DocLine& line : std::as_const(d.lines)) {
        // Only uncached items are fetched; an item the repository no longer has is left out of the
        // cache.
        if (present(line.itemId) && !items_.contains(*line.itemId)) {
            if (std::optional<Item> item = repo_.item(*line.itemId))
                items_.insert(item->id, *item);
        }
        keys_ << nextKey_;
        fixedRate_.insert(nextKey_++);
    }

    // 4: the party with its balance and points.
    if (present(d.partyId))
        party_ = repo_.party(*d.partyId);

    // 5: what the stored version holds.
    if (mode_ == EditorMode::edit) {
        // The stored total and paid amount are the base projectedBalance() subtracts from.
        storedTotal_ = d.total;
        storedPaid_ = d.paid;
        // Only types that take stock out count, and a challan only when the business says challans
        // reduce stock.
        const bool takesOut = d.type.stockEffect() < 0 &&
                              (d.type != DocType::challan || business_.challanReducesStock());
        // A cancelled document took nothing out, so it adds nothing to the stock counted as
        // available.
        if (!d.isCancelled() && takesOut) {
            for (const DocLine& line : std::as_const(d.lines)) {
                if (present(line.itemId))
                    storedQty_[*line.itemId] += line.qty + line.freeQty;
            }
        }
        if (d.type == DocType::sale) {
            if (pointValue() > 0) {
                // Points are the redeemed amount over the point value, e.g. 50 redeemed at 0.5 a
                // point is 100 points.
                storedRedeemed_ = d.loyaltyRedeemed / pointValue();
                pointsToRedeem_ = storedRedeemed_;
            }
            // Points this sale earned, e.g. total 1000 at 1% earns 10; availPts() takes them back
            // off the party's points.
            storedEarned_ = calc::round2(d.total * business_.loyaltyEarnPct() / 100);
        }
        if (const std::optional<Row> schedule = repo_.recurringFor(d.id)) {
            const QVariant frequency = schedule->value(u"frequency");
            // A schedule with a null or empty frequency reads as monthly.
            frequency_ = models::isNull(frequency) || frequency.toString().isEmpty() ? QStringLiteral("monthly")
                                                                                       : frequency.toString();
            const QVariant end = schedule->value(u"end_date");
            const QString endText = models::isNull(end) ? QString() : end.toString();
            recurringEnd_ = dateOf(endText);
            // The stored frequency and end date are kept beside the editable ones.
            storedFrequency_ = frequency_;
            storedEndDate_ = models::isNull(end) ? std::nullopt : std::optional<QString>(endText);
        }
        // A stored document keeps its number, its due date and its IGST flag, so later type, date
        // or party changes neither renumber it nor move its due date.
        numberTyped_ = true;
        dueFollows_ = false;
        igstByHand_ = true;
    }

    // A challan converted into a document that moves stock gives its goods back when that document is
    // saved: what the challan took out counts as available, as a stored document's own quantities do.
    if (mode_ == EditorMode::derived && *route.mode == u"convert" && d.type.stockEffect() != 0
        && business_.challanReducesStock()) {
        const std::optional<Doc> source = repo_.doc(*route.from);
        // Only an open challan's quantities are counted back.
        if (source && source->type == DocType::challan && source->status == u"open") {
            for (const DocLine& line : source->lines) {
                if (present(line.itemId))
                    storedQty_[*line.itemId] += line.qty + line.freeQty;
            }
        }
    }

    // 6: a derived document keeps its source's IGST decision; its due date follows the party.
    if (mode_ == EditorMode::derived) {
        igstByHand_ = true;
        // Due date is the new date plus credit days, e.g. 30 credit days puts it 30 days after
        // now; zero credit days or a non-ledger type leave no due date.
        if (party_ && party_->creditDays >= 1 && d.type.isLedger())
            d.dueDate = plusDays(d.date, party_->creditDays);
        else
            d.dueDate.reset();
    }

    // 10 (the texts the party step reads first).
    texts_ = EditorTexts{};
    texts_.number = d.number;
    texts_.notes = d.notes.value_or(QString());
    texts_.terms = d.terms.value_or(QString());
    texts_.billingAddress = d.billingAddress.value_or(QString());
    texts_.shippingAddress = d.shippingAddress.value_or(QString());
    if (!present(d.partyId)) {
        texts_.walkName = d.partyName.value_or(QString());
        texts_.walkPhone = d.partyPhone.value_or(QString());
    }
    texts_.supplierInvoiceNo = extraText(d.extra, u"supplier_invoice_no");
    // An unparsable supplier invoice date becomes none.
    supplierInvoiceDate_ = dateOf(extraText(d.extra, u"supplier_invoice_date"));
    for (const QString& key : transportKeys())
        texts_.transport.insert(key, extraText(d.extra, key));
    const QString mode = extraText(d.extra, u"transport_mode");
    // An empty transport mode shows as Road.
    transportMode_ = mode.isEmpty() ? QStringLiteral("Road") : mode;

    // 7: a new document for a party; an unknown party is ignored.
    if (mode_ == EditorMode::fresh && route.party) {
        if (const std::optional<Party> p = repo_.party(*route.party))
            setParty(*p, true);
    }

    // 8-9.
    discountInRupees_ = d.billDiscountPct == 0 && d.billDiscount > 0;
    showShipping_ = present(d.shippingAddress);

    // 11: the walk-in sale's cash line follows the bill.
    paidInFull_ = !route.id && d.type == DocType::sale && !present(d.partyId);

    // A return made from a bill, as offered or as stored: its rupee discounts go with its goods.
    lineShares_.clear();
    billShare_.reset();
    left_.reset();
    // A return counts as made from a bill only when it carries the bill's id.
    madeFromBill_ = (d.type == DocType::saleReturn || d.type == DocType::purchaseReturn) && present(d.refDocId);
    if (madeFromBill_) {
        const QList<std::optional<returns::Offered>> offered = returns::offeredLines(d);
        // Offered shares are matched to lines by position, through the keys just built in step 3.
        for (qsizetype i = 0; i < offered.size(); ++i)
            if (offered[i])
                lineShares_.insert(keys_[i], *offered[i]);
        billShare_ = returns::offeredBill(d, gstOn());
        left_ = repo_.returnLeft(d);
    }

    // 12.
    recalc();
    syncPay();
}

// Reads only the cache: no id, or an item never cached, gives none.
std::optional<Item> DocEditorScreenState::cachedItem(const std::optional<QString>& itemId) const
{
    if (!itemId)
        return std::nullopt;
    const auto it = items_.constFind(*itemId);
    return it == items_.cend() ? std::nullopt : std::optional<Item>(*it);
}

// Flags and texts

void DocEditorScreenState::markDirty()
{
    // dirtyChanged fires only on the change from clean to dirty.
    if (dirty_)
        return;
    dirty_ = true;
    Q_EMIT dirtyChanged(true);
}

void DocEditorScreenState::setDirty(bool dirty)
{
    if (dirty_ == dirty)
        return;
    dirty_ = dirty;
    Q_EMIT dirtyChanged(dirty);
}

void DocEditorScreenState::setSaving(bool saving)
{
    if (saving_ == saving)
        return;
    saving_ = saving;
    Q_EMIT savingChanged(saving);
}

// Only the screen texts change: no repricing and no changed() signal, just the dirty flag.
void DocEditorScreenState::setText(TextField field, const QString& text)
{
    switch (field) {
    case TextField::notes: texts_.notes = text; break;
    case TextField::terms: texts_.terms = text; break;
    case TextField::billingAddress: texts_.billingAddress = text; break;
    case TextField::shippingAddress: texts_.shippingAddress = text; break;
    case TextField::walkName: texts_.walkName = text; break;
    case TextField::walkPhone: texts_.walkPhone = text; break;
    case TextField::supplierInvoiceNo: texts_.supplierInvoiceNo = text; break;
    }
    markDirty();
}

void DocEditorScreenState::setTransportText(const QString& key, const QString& text)
{
    texts_.transport.insert(key, text);
    markDirty();
}

void DocEditorScreenState::setNumber(const QString& text)
{
    update([&] {
        texts_.number = text;
        // The document gets the trimmed number while the field keeps what was typed; seq is
        // cleared to 0 and numberTyped_ stops automatic renumbering.
        doc_->number = text.trimmed();
        doc_->seq = 0;
        numberTyped_ = true;
    });
}

// The common change step

void DocEditorScreenState::update(const std::function<void()>& change)
{
    // With no document loaded, the change is not run at all.
    if (!doc_)
        return;
    change();
    // Keys are realigned before pricing so price() sees one key per line.
    syncKeys();
    const bool was = dirty_;
    // The flag is set before repricing, but the signal waits until the state is consistent.
    dirty_ = true;
    recalc();
    syncPay();
    // Runs after repricing, so the refusal checks see the current lines.
    dropMendedRefusal();
    if (!was)
        Q_EMIT dirtyChanged(true);
    Q_EMIT changed();
}

void DocEditorScreenState::recalc()
{
    if (!doc_)
        return;
    // The bill may have shrunk under an earlier redemption: the points follow the amount recalc
    // allowed.
    price(*doc_, keys_);
    // The bill may have shrunk under an earlier redemption: the points follow the amount recalc allowed.
    if (pointsToRedeem_ > 0 && pointValue() > 0 && pointsToRedeem_ * pointValue() > doc_->loyaltyRedeemed + 0.0001)
        pointsToRedeem_ = doc_->loyaltyRedeemed / pointValue();
}

void DocEditorScreenState::price(Doc& doc, const QList<quint64>& keys) const
{
    // An edit whose inputs still match the stored version keeps the stored figures; a return made
    // from a bill prices with its shares; anything else is recalculated plainly.
    if (stored_ && storedfigures::sameInputs(doc, *stored_)) {
        storedfigures::keep(doc, *stored_);
    } else if (madeFromBill_) {
        QList<std::optional<returns::Offered>> lineShares;
        // Shares are looked up by key into a list parallel to the lines; lines without a share get
        // none.
        for (const quint64 key : keys) {
            const auto it = lineShares_.constFind(key);
            lineShares << (it == lineShares_.cend() ? std::nullopt : std::optional<returns::Offered>(*it));
        }
        returns::price(doc, lineShares, billShare_, left_, business_.roundOff(), gstOn());
    } else {
        doc.recalc(business_.roundOff(), gstOn());
    }
}

bool DocEditorScreenState::leftOutAtSave(int index) const
{
    // Only return lines are ever left out; any other type keeps lines at 0.
    if (!validIndex(index) || (doc_->type != DocType::saleReturn && doc_->type != DocType::purchaseReturn))
        return false;
    const DocLine& line = doc_->lines[index];
    // A line is left out only when both its quantity and its free quantity are 0.
    return line.qty == 0 && line.freeQty == 0;
}

Doc DocEditorScreenState::toSave() const
{
    // When nothing is left out, the copy goes back unchanged and unpriced.
    Doc out = *doc_;
    QList<DocLine> lines;
    QList<quint64> keys;
    for (int i = 0; i < doc_->lines.size(); ++i) {
        if (leftOutAtSave(i))
            continue;
        lines << doc_->lines[i];
        keys << lineKey(i);
    }
    if (lines.size() == doc_->lines.size())
        return out;
    out.lines = lines;
    // A line at 0 adds nothing to any figure, so the rest come to what the screen shows; priced again,
    // they are what the save recalculates from.
    price(out, keys);
    return out;
}

void DocEditorScreenState::tookSaved(const Doc& saved)
{
    if (!doc_)
        return;
    // Erased back to front so lower indexes stay valid while higher ones go.
    for (int i = int(doc_->lines.size()) - 1; i >= 0; --i)
        if (leftOutAtSave(i))
            eraseLine(i);
    *doc_ = saved;
    // The saved copy becomes the reference as well, so the next price() keeps the saved figures
    // until an input changes.
    stored_ = saved;
    syncKeys();
    Q_EMIT changed();
}

bool DocEditorScreenState::gstOn() const
{
    // Tax is applied only for a GST business outside the composition scheme.
    return business_.isGst() && !business_.isComposition();
}

bool DocEditorScreenState::sellSide() const
{
    return doc_ && isSellSide(doc_->type);
}

double DocEditorScreenState::pointValue() const
{
    return business_.loyaltyPointValue();
}

// Type, number and dates

void DocEditorScreenState::changeType(DocType type)
{
    // A typed number survives a type change; otherwise the number follows the new type.
    update([&] {
        doc_->type = type;
        if (!numberTyped_)
            renumber();
        // Sales types take the business's terms only when the document has none.
        if (type.isSales() && !present(doc_->terms)) {
            doc_->terms = business_.terms();
            texts_.terms = *doc_->terms;
            Q_EMIT textsChanged();
        }
        // Non-ledger types take no payment, so the paid-in-full link ends.
        if (!type.isLedger())
            paidInFull_ = false;
        // Only a sale redeems points; any other type drops the redemption.
        if (type != DocType::sale) {
            pointsToRedeem_ = 0;
            doc_->loyaltyRedeemed = 0;
        }
    });
}

void DocEditorScreenState::renumber()
{
    if (!doc_)
        return;
    // The next number depends on the type and on the document's date, and the financial year is
    // taken from that same date.
    const DocNumber next = repo_.nextNumber(business_.id, doc_->type, doc_->date.date());
    doc_->number = next.number;
    doc_->prefix = next.prefix;
    doc_->seq = next.seq;
    doc_->fy = calc::finYear(doc_->date.date());
    texts_.number = next.number;
    Q_EMIT textsChanged();
}

void DocEditorScreenState::setDate(const QDateTime& date)
{
    update([&] {
        const QDateTime old = doc_->date;
        // A following due date keeps its distance from the document date, e.g. moving the date 2
        // days later moves the due date 2 days later.
        if (doc_->dueDate && dueFollows_)
            doc_->dueDate = date.addSecs(old.secsTo(*doc_->dueDate));
        doc_->date = date;
        // Only an unsaved document with an automatic number is renumbered, and only when the
        // financial year changes.
        if (!editing() && !numberTyped_ && calc::finYear(date.date()) != calc::finYear(old.date()))
            renumber();
    });
}

void DocEditorScreenState::setDueDate(const std::optional<QDateTime>& due)
{
    update([&] {
        doc_->dueDate = due;
        // A due date set by hand no longer follows the date or the party.
        dueFollows_ = false;
    });
}

void DocEditorScreenState::setGodown(const std::optional<QString>& godownId)
{
    update([&] { doc_->godownId = godownId; });
}

void DocEditorScreenState::setShowShipping(bool show)
{
    // Display only: showing or hiding the shipping field does not mark the document dirty.
    if (showShipping_ == show)
        return;
    showShipping_ = show;
    Q_EMIT changed();
}

// Party, place of supply and IGST

void DocEditorScreenState::chooseParty(const Party& picked)
{
    // The party is read again so the balance and points are current; if it cannot be read, the
    // picked copy is used.
    const Party fresh = repo_.party(picked.id).value_or(picked);
    update([&] { setParty(fresh); });
}

void DocEditorScreenState::clearParty()
{
    update([&] { setParty(std::nullopt); });
}

void DocEditorScreenState::setParty(const std::optional<Party>& party, bool init)
{
    if (!doc_)
        return;
    Doc& d = *doc_;
    party_ = party;
    // Any party change drops the redemption, since points belong to the old party.
    pointsToRedeem_ = 0;
    d.loyaltyRedeemed = 0;

    if (!party) {
        d.partyId.reset();
        // Without a party, the walk-in texts become the name and phone, addresses go, IGST returns
        // to automatic and the place of supply is the business's own state.
        d.partyName = trimmedOrNone(texts_.walkName);
        d.partyPhone = trimmedOrNone(texts_.walkPhone);
        d.partyGstin.reset();
        d.partyState.reset();
        d.billingAddress.reset();
        d.shippingAddress.reset();
        texts_.billingAddress.clear();
        texts_.shippingAddress.clear();
        igstByHand_ = false;
        setPos(business_.stateCode);
        // A due date that was following the party is removed with it.
        if (dueFollows_)
            d.dueDate.reset();
        Q_EMIT textsChanged();
        return;
    }

    // The party's state code wins; otherwise the state is read from its GSTIN.
    std::optional<QString> state = present(party->stateCode) ? party->stateCode : constants::stateFromGstin(party->gstin);
    d.partyId = party->id;
    d.partyName = party->name;
    d.partyPhone = party->phone;
    d.partyGstin = party->gstin;
    d.partyState = state;

    QStringList billing;
    // Non-blank parts are trimmed and joined, e.g. "A", blank, "C" gives "A, C"; all blank gives
    // no address.
    for (const std::optional<QString>& part : {party->billingAddress, party->city, party->pincode}) {
        if (part && !part->trimmed().isEmpty())
            billing << part->trimmed();
    }
    d.billingAddress = billing.isEmpty() ? std::nullopt : std::optional<QString>(billing.join(u", "));
    d.shippingAddress = party->shippingAddress ? trimmedOrNone(*party->shippingAddress) : std::nullopt;
    texts_.billingAddress = d.billingAddress.value_or(QString());
    texts_.shippingAddress = d.shippingAddress.value_or(QString());
    showShipping_ = d.shippingAddress.has_value();

    igstByHand_ = false;
    // A party with no known state gets the business's state, so IGST is off.
    setPos(state ? state : business_.stateCode);

    if (dueFollows_ && d.type.isLedger())
        d.dueDate = party->creditDays >= 1 ? std::optional<QDateTime>(plusDays(d.date, party->creditDays)) : std::nullopt;

    for (int i = 0; i < d.lines.size(); ++i)
        reprice(i);

    // Choosing a party on a walk-in sale paid in full ends the cash link and leaves one empty pay
    // line; the load's own call passes init and skips this.
    if (!init && paidInFull_ && d.type == DocType::sale) {
        paidInFull_ = false;
        splits_ = {PayLine{}};
    }
    Q_EMIT textsChanged();
}

void DocEditorScreenState::setPos(const std::optional<QString>& stateCode)
{
    if (!doc_)
        return;
    // The place of supply is always stored, even when IGST is set by hand.
    doc_->placeOfSupply = stateCode;
    if (igstByHand_)
        return;
    // Automatic IGST needs a GST business, both states known and the two differing; equal states
    // or a missing one mean no IGST.
    doc_->isIgst = business_.isGst() && present(stateCode) && present(business_.stateCode) &&
                   *stateCode != *business_.stateCode;
}

void DocEditorScreenState::choosePos(const QString& stateCode)
{
    update([&] {
        // Choosing a place of supply returns IGST to automatic.
        igstByHand_ = false;
        setPos(stateCode);
    });
}

void DocEditorScreenState::setIgstByHand(bool igst)
{
    update([&] {
        // Pins IGST so party and place-of-supply changes leave it alone.
        igstByHand_ = true;
        doc_->isIgst = igst;
    });
}

// Prices and lines

QList<Item> DocEditorScreenState::suggestions(const QString& search) const
{
    // Blank search gives nothing; otherwise the first page of at most suggestionCount items.
    if (search.trimmed().isEmpty())
        return {};
    return repo_.itemsPage(business_.id, ItemQuery{.search = search}, 0, suggestionCount);
}

double DocEditorScreenState::tierPrice(const Item& item, double qty) const
{
    // Without a party the tier is "sale".
    const QString tier = party_ ? party_->priceTier : QStringLiteral("sale");
    if (business_.enableWholesale())
        return item.priceFor(tier, qty);
    return tier == u"mrp" && item.mrp > 0 ? item.mrp : item.salePrice;
}

void DocEditorScreenState::reprice(int index)
{
    // Skips bad indexes, buy-side documents and lines with a fixed rate; a line whose item is not
    // cached keeps its rate.
    if (!validIndex(index) || !sellSide() || isFixedRate(index))
        return;
    DocLine& line = doc_->lines[index];
    if (const std::optional<Item> item = cachedItem(line.itemId))
        line.rate = tierPrice(*item, line.qty);
}

DocLine DocEditorScreenState::lineFrom(const Item& item) const
{
    // With no document a line is priced as a sale; purchases take the purchase price, and cost is
    // set only on sales.
    const bool sales = !doc_ || doc_->type.isSales();
    return DocLine{
        .itemId = item.id,
        .name = item.name,
        .hsn = item.hsn,
        .qty = 1,
        .freeQty = 0,
        .unit = item.unit,
        .rate = sales ? tierPrice(item, 1) : item.purchasePrice,
        .mrp = item.mrp,
        .priceInclTax = sales ? item.priceInclTax : item.purchaseInclTax,
        .taxRate = business_.isGst() ? item.taxRate : 0.0,
        .cessRate = business_.isGst() ? item.cessRate : 0.0,
        .cost = sales ? Repo::unitCost(item) : 0.0,
    };
}

AddedLine DocEditorScreenState::addItem(const Item& item)
{
    if (!doc_)
        return {};
    // Cached so reprice() and available() can find the item later.
    items_.insert(item.id, item);
    // Untracked items merge into the first line of the same item that has no serials, adding 1
    // rounded to 3 decimals, e.g. 2.5 becomes 3.5.
    if (!item.trackBatch && !item.trackSerial) {
        for (int i = 0; i < doc_->lines.size(); ++i) {
            DocLine& line = doc_->lines[i];
            if (line.itemId == item.id && line.serialList().isEmpty()) {
                update([&] {
                    doc_->lines[i].qty = calc::round2(doc_->lines[i].qty + 1, 3);
                    reprice(i);
                });
                return {i, keys_.value(i), false};
            }
        }
    }
    // Batch- or serial-tracked items always get a line of their own, at a repriceable rate.
    update([&] { addLine(lineFrom(item), false); });
    const int index = int(doc_->lines.size()) - 1;
    // The flag is true only for tracked items, whose new line still needs a batch or serial.
    return {index, keys_.value(index), item.trackBatch || item.trackSerial};
}

std::optional<Item> DocEditorScreenState::findByCode(const QString& code) const
{
    // An exact code match wins; otherwise the first search result; blank input gives none.
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    if (std::optional<Item> item = repo_.itemByCode(business_.id, c))
        return item;
    const QList<Item> found = repo_.itemsPage(business_.id, ItemQuery{.search = c}, 0, 1);
    return found.isEmpty() ? std::nullopt : std::optional<Item>(found.first());
}

void DocEditorScreenState::attachScannedSerial(const Item& item, const QString& code)
{
    const QString c = code.trimmed();
    if (!doc_ || !item.trackSerial || c.isEmpty())
        return;
    // The serial goes on the last line of the item.
    int last = -1;
    for (int i = 0; i < doc_->lines.size(); ++i) {
        if (doc_->lines[i].itemId == item.id)
            last = i;
    }
    // Ignored when the item has no line or the line already carries the serial.
    if (last < 0 || doc_->lines[last].serialList().contains(c))
        return;
    const Rows inStock = repo_.serials(item.id, QStringLiteral("in_stock"));
    const bool known = std::any_of(inStock.cbegin(), inStock.cend(),
                                   [&](const Row& row) { return row.value(u"serial").toString() == c; });
    // Only a serial the repository lists as in stock is attached.
    if (!known)
        return;
    update([&] {
        DocLine& line = doc_->lines[last];
        // Serials are kept as one comma-joined text.
        line.serials = present(line.serials) ? *line.serials + u',' + c : c;
    });
}

DocLine DocEditorScreenState::customLine() const
{
    // A custom line defaults to one NOS at rate 0, taxed at 18% for a GST business.
    return DocLine{
        .name = QStringLiteral("Item"),
        .qty = 1,
        .freeQty = 0,
        .unit = QStringLiteral("NOS"),
        .rate = 0,
        .mrp = 0,
        .priceInclTax = business_.defaultInclusive(),
        .taxRate = business_.isGst() ? 18.0 : 0.0,
        .cessRate = 0,
    };
}

void DocEditorScreenState::addCustomLine(const DocLine& line)
{
    // Custom lines are fixed rate, since no item price can replace theirs.
    update([&] { addLine(line, true); });
}

LineEditFor DocEditorScreenState::lineEditFor(int index) const
{
    LineEditFor target;
    // With no document, an empty target is returned.
    if (!doc_)
        return target;
    target.type = doc_->type;
    target.partyId = doc_->partyId;
    target.isIgst = doc_->isIgst;
    if (validIndex(index)) {
        const DocLine& line = doc_->lines[index];
        target.item = cachedItem(line.itemId);
        target.available = available(line.itemId);
        // A return made from a bill picks its phones from those the bill can take back, less those its
        // other lines carry already.
        if (target.item && target.item->trackSerial && doc_->type.isReturn() && doc_->refDocId) {
            // A return made from a bill picks its phones from those the bill can take back, less
            // those its other lines carry already.
            QStringList left = repo_.serialsToTakeBack(*doc_, target.item->id);
            for (int i = 0; i < doc_->lines.size(); ++i)
                if (i != index && doc_->lines[i].itemId == line.itemId)
                    for (const QString& serial : doc_->lines[i].serialList())
                        left.removeAll(serial);
            target.serialsFromBill = left;
        }
    }
    return target;
}

bool DocEditorScreenState::applyLineEdit(quint64 key, const LineEditResult& result)
{
    const int index = indexOfKey(key);
    // An unknown key, or a result that neither removes the line nor gives one, is refused.
    if (index < 0 || (!result.removed && !result.line))
        return false;
    if (result.removed) {
        update([&] { eraseLine(index); });
        return true;
    }
    update([&] {
        // A rate stays fixed once fixed and becomes fixed when the edit changes it; a
        // quantity-only edit leaves a repriceable line repriceable.
        const bool fixed = fixedRate_.contains(key) || result.line->rate != doc_->lines[index].rate;
        // A discount typed in the line editor is the owner's own from then on.
        if (result.line->discountAmt != doc_->lines[index].discountAmt
            || result.line->discountPct != doc_->lines[index].discountPct)
            lineShares_.remove(key);
        doc_->lines[index] = *result.line;
        if (fixed)
            fixedRate_.insert(key);
        else
            fixedRate_.remove(key);
    });
    return true;
}

quint64 DocEditorScreenState::lineKey(int index) const
{
    // Out of range gives key 0, which indexOfKey maps back to -1.
    return index >= 0 && index < keys_.size() ? keys_[index] : 0;
}

int DocEditorScreenState::indexOfKey(quint64 key) const
{
    return key == 0 ? -1 : int(keys_.indexOf(key));
}

bool DocEditorScreenState::isFixedRate(int index) const
{
    return fixedRate_.contains(lineKey(index));
}

void DocEditorScreenState::setLineQty(int index, double qty)
{
    if (!validIndex(index))
        return;
    update([&] {
        // The rate follows the new quantity, for tiered prices.
        doc_->lines[index].qty = qty;
        reprice(index);
    });
}

void DocEditorScreenState::setLineRate(int index, double rate)
{
    if (!validIndex(index))
        return;
    update([&] {
        doc_->lines[index].rate = rate;
        // A typed rate pins the line against repricing.
        fixedRate_.insert(lineKey(index));
    });
}

void DocEditorScreenState::setLineDiscountPct(int index, double pct)
{
    if (!validIndex(index))
        return;
    update([&] {
        // Percent is clamped to 0–100 and replaces any rupee discount and any share from the bill.
        doc_->lines[index].discountPct = std::clamp(pct, 0.0, 100.0);
        doc_->lines[index].discountAmt = 0;
        lineShares_.remove(lineKey(index));
    });
}

void DocEditorScreenState::stepLine(int index, int step)
{
    if (!validIndex(index))
        return;
    update([&] {
        // Stepping to 0 or below removes the line, e.g. 1 stepped by -1; 0.5 stepped by 1 becomes
        // 1.5.
        const double qty = doc_->lines[index].qty + step;
        if (qty > 0) {
            doc_->lines[index].qty = calc::round2(qty, 3);
            reprice(index);
        } else {
            eraseLine(index);
        }
    });
}

void DocEditorScreenState::removeLine(int index)
{
    if (!validIndex(index))
        return;
    update([&] { eraseLine(index); });
}

void DocEditorScreenState::addLine(const DocLine& line, bool fixedRate)
{
    // The new key is appended in step with the line, so both lists stay parallel.
    doc_->lines << line;
    keys_ << nextKey_;
    if (fixedRate)
        fixedRate_.insert(nextKey_);
    ++nextKey_;
}

void DocEditorScreenState::eraseLine(int index)
{
    // The caller must pass a valid index; the key's fixed rate and share go with it.
    doc_->lines.removeAt(index);
    const quint64 key = keys_.takeAt(index);
    fixedRate_.remove(key);
    lineShares_.remove(key);
}

void DocEditorScreenState::syncKeys()
{
    // Lines put on the document directly (through doc()) get keys of their own, at a typed rate.
    while (keys_.size() < doc_->lines.size()) {
        keys_ << nextKey_;
        fixedRate_.insert(nextKey_++);
    }
    // Surplus keys are dropped from the end with their bookkeeping.
    while (keys_.size() > doc_->lines.size()) {
        lineShares_.remove(keys_.last());
        fixedRate_.remove(keys_.takeLast());
    }
}

bool DocEditorScreenState::validIndex(int index) const
{
    return doc_ && index >= 0 && index < doc_->lines.size();
}

// Discount and charges

void DocEditorScreenState::setBillDiscount(double value)
{
    update([&] {
        // A typed discount replaces any share taken from the bill.
        billShare_.reset();
        if (discountInRupees_) {
            // Rupees cannot go below 0 and percent stays in 0–100; the other form is zeroed so
            // only one applies.
            doc_->billDiscount = std::max(0.0, value);
            doc_->billDiscountPct = 0;
        } else {
            doc_->billDiscountPct = std::clamp(value, 0.0, 100.0);
            doc_->billDiscount = 0;
        }
    });
}

void DocEditorScreenState::setDiscountInRupees(bool rupees)
{
    update([&] {
        billShare_.reset();
        discountInRupees_ = rupees;
        // Switching modes zeroes the form being left.
        if (rupees)
            doc_->billDiscountPct = 0;
        else
            doc_->billDiscount = 0;
    });
}

void DocEditorScreenState::addCharge(const QString& name)
{
    const QString hsn = chargeHsnFor(name);
    // New charges start at 0, taxed at 18% only when GST applies, with the HSN last used for a
    // charge of that name.
    update([&] { doc_->charges << Charge{.name = name, .amount = 0, .taxRate = gstOn() ? 18.0 : 0.0, .hsn = hsn}; });
}

QString DocEditorScreenState::chargeHsnFor(const QString& name) const
{
    // Without GST there is no HSN to suggest.
    if (!business_.isGst())
        return {};
    return repo_.lastChargeHsn(business_.id, name);
}

void DocEditorScreenState::setCharge(int index, const Charge& charge)
{
    // An index outside the charges is ignored.
    if (!doc_ || index < 0 || index >= doc_->charges.size())
        return;
    update([&] { doc_->charges[index] = charge; });
}

void DocEditorScreenState::removeCharge(int index)
{
    if (!doc_ || index < 0 || index >= doc_->charges.size())
        return;
    update([&] { doc_->charges.removeAt(index); });
}

// Loyalty

double DocEditorScreenState::availPts() const
{
    if (!party_ || !doc_ || doc_->type != DocType::sale)
        return 0;
    // The party's points plus what this sale redeemed, minus what it earned, e.g. 200 + 50 − 10
    // gives 240; a negative result gives 0.
    const double points = calc::round2(party_->loyaltyPoints + storedRedeemed_ - storedEarned_);
    return points > 0 ? points : 0;
}

bool DocEditorScreenState::canRedeem() const
{
    return doc_ && doc_->type == DocType::sale && party_ && availPts() > 0 && pointValue() > 0;
}

double DocEditorScreenState::maxRedeemablePoints() const
{
    if (!canRedeem())
        return 0;
    const double bill = std::max(0.0, doc_->amountBeforeRedemption());
    // Capped by the bill before redemption, e.g. 240 points, a bill of 100 and 0.5 a point allow
    // 200.
    return std::min(availPts(), bill / pointValue());
}

void DocEditorScreenState::setPointsToRedeem(double points)
{
    if (!doc_)
        return;
    update([&] {
        // The clamp runs inside update, so the cap uses the current bill.
        pointsToRedeem_ = std::clamp(points, 0.0, maxRedeemablePoints());
        doc_->loyaltyRedeemed = calc::round2(pointsToRedeem_ * pointValue());
    });
}

// Payment at saving

double DocEditorScreenState::due() const
{
    if (!doc_)
        return 0;
    // Total minus paid, never below 0.
    const double left = calc::round2(doc_->total - doc_->paid);
    return left > 0 ? left : 0;
}

double DocEditorScreenState::payNowTotal() const
{
    double sum = 0;
    for (const PayLine& split : splits_)
        sum += split.amount;
    return sum;
}

double DocEditorScreenState::balance() const
{
    // May be negative when the pay lines exceed what is due.
    return calc::round2(due() - payNowTotal());
}

void DocEditorScreenState::setSplitMode(int index, const QString& mode)
{
    if (index < 0 || index >= splits_.size())
        return;
    // An empty mode falls back to cash.
    update([&] { splits_[index].mode = mode.isEmpty() ? kCash : mode; });
}

void DocEditorScreenState::setSplitAmount(int index, double amount)
{
    if (index < 0 || index >= splits_.size())
        return;
    update([&] {
        splits_[index].amount = std::max(0.0, amount);
        // A typed amount ends the paid-in-full link, so syncPay stops overwriting it.
        paidInFull_ = false;
    });
}

void DocEditorScreenState::setSplitReference(int index, const QString& reference)
{
    // Only the reference changes: no dirty mark and no signal.
    if (index >= 0 && index < splits_.size())
        splits_[index].reference = reference;
}

void DocEditorScreenState::removeSplit(int index)
{
    // The last remaining pay line cannot be removed.
    if (splits_.size() < 2 || index < 0 || index >= splits_.size())
        return;
    update([&] { splits_.removeAt(index); });
}

void DocEditorScreenState::splitPayment()
{
    update([&] {
        paidInFull_ = false;
        // The new line is UPI unless one already is, then card, and takes what is still owed, e.g.
        // due 500 with 300 cash gives 200.
        const bool hasUpi = std::any_of(splits_.cbegin(), splits_.cend(),
                                        [](const PayLine& s) { return s.mode == u"upi"; });
        const double left = balance();
        splits_ << PayLine{hasUpi ? QStringLiteral("card") : QStringLiteral("upi"), left > 0 ? left : 0.0, {}};
    });
}

void DocEditorScreenState::markFullyPaid()
{
    update([&] {
        // One pay line becomes the whole due and stays linked to it.
        if (splits_.size() == 1) {
            paidInFull_ = true;
            splits_[0].amount = due();
            return;
        }
        double others = 0;
        for (int i = 0; i + 1 < splits_.size(); ++i)
            others += splits_[i].amount;
        // With several lines, the last takes what the others leave, e.g. due 1000 with 300 and 200
        // gives 500; never below 0.
        const double rest = calc::round2(due() - others);
        splits_.last().amount = rest > 0 ? rest : 0;
    });
}

void DocEditorScreenState::syncPay()
{
    // Only a single linked line follows the due amount.
    if (paidInFull_ && splits_.size() == 1)
        splits_[0].amount = due();
}

QList<PaySplit> DocEditorScreenState::payNow() const
{
    QList<PaySplit> out;
    // Non-ledger or cancelled documents take no payment.
    if (!doc_ || !doc_->type.isLedger() || doc_->isCancelled())
        return out;
    double remaining = due();
    for (const PayLine& split : splits_) {
        // Lines are capped at what is still due, in order, e.g. due 500 with 300 and 400 gives 300
        // and 200; once less than 0.01 is left, the rest are skipped.
        if (split.amount <= 0 || remaining <= 0.009)
            continue;
        const double take = calc::round2(std::min(split.amount, remaining));
        remaining = calc::round2(remaining - take);
        out << PaySplit{split.mode, take, trimmedOrNone(split.reference)};
    }
    return out;
}

// Recurring, supplier invoice date and transport mode

void DocEditorScreenState::setRecurringFrequency(const QString& frequency)
{
    // Clearing the frequency means none.
    update([&] { frequency_ = frequency.isEmpty() ? kNone : frequency; });
}

void DocEditorScreenState::setRecurringEnd(const std::optional<QDate>& end)
{
    update([&] { recurringEnd_ = end; });
}

void DocEditorScreenState::setSupplierInvoiceDate(const std::optional<QDate>& date)
{
    update([&] { supplierInvoiceDate_ = date; });
}

void DocEditorScreenState::setTransportMode(const QString& mode)
{
    // An empty mode falls back to Road.
    update([&] { transportMode_ = mode.isEmpty() ? QStringLiteral("Road") : mode; });
}

// Stock and balance

std::optional<double> DocEditorScreenState::available(const std::optional<QString>& itemId) const
{
    const std::optional<Item> item = cachedItem(itemId);
    // Services, untracked items and uncached items have no stock limit.
    if (!item || item->type == u"service" || !item->trackStock)
        return std::nullopt;
    // Stock plus what the stored version or the converted challan took out, rounded to 3 decimals.
    return calc::round2(item->stock + storedQty_.value(item->id, 0), 3);
}

QList<std::pair<QString, QString>> DocEditorScreenState::stockWarnings() const
{
    QList<std::pair<QString, QString>> out;
    // Only types that warnOnStock are checked.
    if (!doc_ || !warnsOnStock(doc_->type))
        return out;
    QStringList order;
    QHash<QString, double> wanted;
    // Quantities are summed per item over all lines, and warnings come in the order items first
    // appear.
    for (const DocLine& line : std::as_const(doc_->lines)) {
        if (!present(line.itemId))
            continue;
        if (!wanted.contains(*line.itemId))
            order << *line.itemId;
        wanted[*line.itemId] += line.qty + line.freeQty;
    }
    for (const QString& id : std::as_const(order)) {
        const std::optional<double> avail = available(id);
        if (avail && beyondStock(wanted.value(id), *avail))
            out << std::pair{id, stockWarningText(*avail, items_.value(id).unit)};
    }
    return out;
}

std::optional<QString> DocEditorScreenState::stockWarning(const std::optional<QString>& itemId) const
{
    if (!itemId)
        return std::nullopt;
    // The whole list is rebuilt for each item asked about.
    for (const auto& [id, text] : stockWarnings()) {
        if (id == *itemId)
            return text;
    }
    return std::nullopt;
}

namespace {

// The lines a save would write: a return's lines at 0 left out.
QList<DocLine> keptLines(const DocEditorScreenState& model)
{
    // The lines a save would write: a return's lines at 0 left out.
    QList<DocLine> out;
    const QList<DocLine>& lines = model.doc().lines;
    for (int i = 0; i < lines.size(); ++i) {
        if (!model.leftOutAtSave(i))
            out << lines[i];
    }
    return out;
}

} // namespace

bool DocEditorScreenState::markSerialRefused(const QString& serial, const QString& reason)
{
    const QString wanted = serial.trimmed();
    // A serial on two lines is a refusal of the document: mending either line ends it, whichever is marked.
    RefusalStands twice;
    // A serial on two lines is a refusal of the document: mending either line ends it, whichever
    // is marked.
    if (posting::repeatedSerials(keptLines(*this)).contains(wanted))
        twice = [wanted](const DocEditorScreenState& model, int) {
            return posting::repeatedSerials(keptLines(model)).contains(wanted);
        };
    // Without that closure, the refusal ends once the marked line's item, quantity or serials
    // change.
    return markFirstRefused([&](const DocLine& line) { return line.serialList().contains(wanted); }, reason,
                            RefusedField::line, twice);
}

bool DocEditorScreenState::markItemRefused(const QString& itemId, const QString& batchNo, const QString& reason)
{
    const QString batch = batchNo.trimmed();
    // A blank batch matches every line of the item.
    const auto ofItem = [itemId, batch](const DocLine& line) {
        return line.itemId.value_or(QString()) == itemId
            && (batch.isEmpty() || line.batchNo.value_or(QString()).trimmed() == batch);
    };
    // What the lines of the item take, line by line; the refusal depends on nothing else of them.
    const auto taken = [ofItem](const DocEditorScreenState& model) {
        QStringList out;
        for (const DocLine& line : keptLines(model)) {
            if (ofItem(line))
                out << QString::number(line.qty + line.freeQty, 'g', 12) + QLatin1Char('|') + line.batchNo.value_or(QString());
        }
        return out;
    };
    // Several lines of the item are refused for what they take together, so lowering any of them may end
    // it. Only the repository can tell: it is asked again when what those lines take changes, not at every
    // change of the document.
    RefusalStands together;
    if (taken(*this).size() > 1) {
        struct Asked {
            QStringList taken;
            bool refused = true;
        };
        // The closure is stored in RefusalStands and called through a const reference; the shared
        // cache lets it record its last answer, and the repository is asked again only when the
        // lines' quantities or batches change.
        together = [taken, asked = std::make_shared<Asked>(Asked{taken(*this)})](const DocEditorScreenState& model, int) {
            QStringList now = taken(model);
            if (now != asked->taken) {
                asked->taken = std::move(now);
                asked->refused = model.saveRefused();
            }
            return asked->refused;
        };
    }
    return markFirstRefused(ofItem, reason, RefusedField::quantity, together);
}

bool DocEditorScreenState::saveRefused() const
{
    try {
        // Any exception counts as refused, whatever the reason.
        repo_.refuseDocSave(toSave());
    } catch (const std::exception&) {
        // Refused (for this or another reason), or not known: the save would not go through as it stands.
        return true;
    }
    return false;
}

bool DocEditorScreenState::markFirstRefused(const std::function<bool(const DocLine&)>& carries, const QString& reason,
                                            RefusedField field, const RefusalStands& stands)
{
    if (!doc_)
        return false;
    // A line saving leaves out was not what the save was refused for.
    for (int i = 0; i < doc_->lines.size(); ++i) {
        // A line saving leaves out was not what the save was refused for.
        if (leftOutAtSave(i) || !carries(doc_->lines[i]))
            continue;
        markLineRefused(i, reason, field, stands);
        return true;
    }
    return false;
}

void DocEditorScreenState::markLineRefused(int index, const QString& reason, RefusedField field, RefusalStands stands)
{
    if (!validIndex(index))
        return;
    const DocLine& line = doc_->lines[index];
    // Snapshots the line so lineRefusal can tell when it has been mended.
    lineRefusal_ = LineRefusal{.key = lineKey(index), .itemId = line.itemId.value_or(QString()),
                               .qty = line.qty + line.freeQty, .serials = line.serialList(), .reason = reason,
                               .field = field, .stands = std::move(stands)};
    Q_EMIT changed();
}

void DocEditorScreenState::dropMendedRefusal()
{
    // Called by update(); a refusal whose line is gone or mended is dropped without a separate
    // signal.
    if (lineRefusal_ && !lineRefusal(indexOfKey(lineRefusal_->key)))
        lineRefusal_.reset();
}

void DocEditorScreenState::forgetLineRefusal()
{
    if (!lineRefusal_)
        return;
    // changed() fires only when there was a refusal to forget.
    lineRefusal_.reset();
    Q_EMIT changed();
}

std::optional<QString> DocEditorScreenState::lineRefusal(int index) const
{
    // Only the marked line's key shows the refusal.
    if (!lineRefusal_ || !validIndex(index) || lineKey(index) != lineRefusal_->key)
        return std::nullopt;
    // About the document: the line only shows it, and any line may mend it.
    if (lineRefusal_->stands)
        return lineRefusal_->stands(*this, index) ? std::optional(lineRefusal_->reason) : std::nullopt;
    const DocLine& line = doc_->lines[index];
    // Any change to the item, the total quantity or the serials ends the refusal; rate or discount
    // changes do not.
    if (line.itemId.value_or(QString()) != lineRefusal_->itemId || line.qty + line.freeQty != lineRefusal_->qty
        || line.serialList() != lineRefusal_->serials)
        return std::nullopt;
    return lineRefusal_->reason;
}

DocEditorScreenState::RefusedField DocEditorScreenState::refusedField(int index) const
{
    // With no refusal on the line, the line itself is the field.
    return lineRefusal(index) ? lineRefusal_->field : RefusedField::line;
}

bool DocEditorScreenState::blocksNegative() const
{
    // Only types that take stock out can block, and not when the business allows negative stock.
    if (!doc_ || doc_->type.stockEffect() >= 0 || business_.allowNegativeStock())
        return false;
    // A challan blocks only when challans reduce stock.
    return doc_->type != DocType::challan || business_.challanReducesStock();
}

std::optional<double> DocEditorScreenState::projectedBalance() const
{
    if (!doc_ || !party_ || !doc_->type.isLedger())
        return std::nullopt;
    // Sales and purchase returns raise the balance; other ledger types lower it.
    const double sign = doc_->type == DocType::sale || doc_->type == DocType::purchaseReturn ? 1.0 : -1.0;
    // Only the change from the stored total counts, then what is paid now, e.g. 1000 + (1200 −
    // 1000) − 150 gives 1050.
    return calc::round2(party_->balance + (doc_->total - storedTotal_) * sign - sign * payNowTotal());
}

} // namespace docs
