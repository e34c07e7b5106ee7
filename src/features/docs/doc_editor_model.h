#pragma once

#include "core/business.h"
#include "core/doc.h"
#include "core/item.h"
#include "core/party.h"
#include "data/repo_docs.h"
#include "data/return_share.h"
#include "features/docs/line_editor.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class Repo;

namespace docs {

// The query and path values the editor is opened with; each absent value is none.
struct EditorRoute {
    std::optional<QString> id{};     // the stored document to edit ("/doc/:id/edit")
    std::optional<QString> type{};   // a type code: the new type, or the target of a conversion or duplicate
    std::optional<QString> from{};   // the source of a derived document
    std::optional<QString> mode{};   // "convert", "return" or "duplicate"
    std::optional<QString> party{};  // a party to start a new document with
    // The control to take the focus on opening, where a problem of the document is mended: "party",
    // "line_hsn" (the first item line without a code) or "charge_hsn" (the code of the charge `charge`,
    // missing or not a valid code).
    std::optional<QString> focus{};
    std::optional<QString> charge{};
};

// How the editor was opened, decided once at loading.
enum class EditorMode {
    fresh,      // a new document (with or without a party)
    derived,    // converted, returned or duplicated from another document
    edit,       // a stored document
};

// One payment line of the payment card: mode "cash", "upi", "card", "bank" or "cheque".
struct PayLine {
    QString mode = QStringLiteral("cash");
    double amount = 0;
    QString reference{};
};

// The free texts of the editor that only mark it changed while typed; saving gathers them into the
// document. The model rewrites some of them itself (the number after renumbering, the addresses when a
// party is applied, the terms on a change of type) and then emits textsChanged().
struct EditorTexts {
    QString number{};
    QString notes{};
    QString terms{};
    QString billingAddress{};
    QString shippingAddress{};
    QString walkName{};
    QString walkPhone{};
    QString supplierInvoiceNo{};
    // The ten transport keys of documents.extra, by key; a missing key is an empty text.
    QMap<QString, QString> transport{};
};

// What adding an item did: the line it went to, and whether the line editor should now open on it
// (items tracked by batch or serial number, so that the batch or the serials can be chosen).
struct AddedLine {
    int index = -1;
    quint64 key = 0;
    bool openEditor = false;
};

// The state of the document editor without its widgets: the document being edited with its lines, how
// it was opened, the party, pricing by the party's tier, the IGST decision, discounts, charges, loyalty
// redemption and the payments to take when saving. Nothing is written to the database here; reads go
// through the repository (loading, parties, items by code, serial numbers, next numbers).
//
// Every change runs through update(): the change, the unsaved-changes flag, the recalculation and the
// payment sync, then changed(). Typing in free-text fields only marks the editor changed (markDirty).
// Lines are told apart by a key that stays with the line while it is on the document, so an answer of
// the line editor that comes back after the line was removed changes nothing.
class DocEditorScreenState : public QObject {
    Q_OBJECT
public:
    // The ten transport keys of documents.extra, in the order the transport card shows them.
    static const QStringList& transportKeys();
    // The payment modes of the payment card, in the order of its drop-down.
    static const QStringList& payModes();

    DocEditorScreenState(Repo& repo, const Business& business, QObject* parent = nullptr);

    // Builds the document and the fields for the route (new, derived, for a party, or stored). Any
    // failure becomes loadError() ("Document not found" for an unknown stored id); nothing is thrown.
    void load(const EditorRoute& route);

    // What was loaded

    [[nodiscard]] Repo& repo() const { return repo_; }
    [[nodiscard]] const Business& business() const { return business_; }
    [[nodiscard]] const QString& businessId() const { return business_.id; }
    [[nodiscard]] const EditorRoute& route() const { return route_; }
    [[nodiscard]] EditorMode mode() const { return mode_; }
    // The route gave an id: a stored document is edited.
    [[nodiscard]] bool editing() const { return mode_ == EditorMode::edit; }
    // The route gave both "from" and "mode".
    [[nodiscard]] bool derived() const { return mode_ == EditorMode::derived; }
    // The derivation mode ("convert", "return", "duplicate"), empty unless derived.
    [[nodiscard]] QString deriveMode() const;
    [[nodiscard]] const std::optional<QString>& loadError() const { return loadError_; }
    // A document is loaded (no load error).
    [[nodiscard]] bool hasDoc() const { return doc_.has_value(); }
    // The document being edited; only while hasDoc(). Saving writes into it (its id, number, totals);
    // a change made through this reference directly is not recalculated until the next update().
    [[nodiscard]] const Doc& doc() const { return *doc_; }
    [[nodiscard]] Doc& doc() { return *doc_; }
    // Whether the type can be changed: a new document that is not derived.
    [[nodiscard]] bool canChangeType() const { return mode_ == EditorMode::fresh; }

    // Flags and stored figures

    // The chosen party as read when loaded or chosen (with balance and points).
    [[nodiscard]] const std::optional<Party>& party() const { return party_; }
    [[nodiscard]] bool dirty() const { return dirty_; }
    // Turns the unsaved-changes flag on (free-text typing); emits dirtyChanged only when it was off.
    void markDirty();
    // Sets the flag as saving or discarding needs it.
    void setDirty(bool dirty);
    [[nodiscard]] bool saving() const { return saving_; }
    void setSaving(bool saving);
    [[nodiscard]] bool numberTyped() const { return numberTyped_; }
    [[nodiscard]] bool dueFollows() const { return dueFollows_; }
    [[nodiscard]] bool igstByHand() const { return igstByHand_; }
    [[nodiscard]] bool discountInRupees() const { return discountInRupees_; }
    [[nodiscard]] bool showShipping() const { return showShipping_; }
    [[nodiscard]] bool paidInFull() const { return paidInFull_; }
    [[nodiscard]] double storedTotal() const { return storedTotal_; }
    [[nodiscard]] double storedPaid() const { return storedPaid_; }
    [[nodiscard]] double storedRedeemedPoints() const { return storedRedeemed_; }
    [[nodiscard]] double storedEarnedPoints() const { return storedEarned_; }
    // Per item id, quantity plus free quantity that the stored version, or the challan being converted,
    // takes out of stock.
    [[nodiscard]] const QHash<QString, double>& storedQuantities() const { return storedQty_; }
    // The item records (with their stock as read) of the items on the document.
    [[nodiscard]] const QHash<QString, Item>& itemCache() const { return items_; }
    [[nodiscard]] std::optional<Item> cachedItem(const std::optional<QString>& itemId) const;

    // Texts

    [[nodiscard]] const EditorTexts& texts() const { return texts_; }
    // Free-text typing (notes, terms, addresses, walk-in name and phone, supplier invoice number):
    // stores the text and marks the editor changed, nothing else.
    enum class TextField { notes, terms, billingAddress, shippingAddress, walkName, walkPhone, supplierInvoiceNo };
    void setText(TextField field, const QString& text);
    void setTransportText(const QString& key, const QString& text);
    // The typed document number: number = trimmed text, sequence 0, never renumbered afterwards.
    void setNumber(const QString& text);

    // Common change step and tax

    // Runs the change, marks the editor changed, recalculates, syncs the payment and emits changed().
    void update(const std::function<void()>& change);
    // A stored document whose figures' inputs are as stored keeps the figures it was stored with, as
    // saving keeps them. Otherwise Doc::recalc with the business's round-off and gstOn; on a return made
    // from a bill, first each line's rupee discount follows its quantity and the bill's rupee discount
    // the goods' value, as loaded, until the owner types one of their own; the return that takes the
    // last of its bill then takes what the bill has left of each amount, as saving does.
    void recalc();
    // A return made from a bill: its discounts follow the goods, and the last part settles on the bill.
    [[nodiscard]] bool madeFromBill() const { return madeFromBill_; }
    // The line's rupee discount still follows its quantity.
    [[nodiscard]] bool lineDiscountFollows(int index) const { return lineShares_.contains(lineKey(index)); }
    // The bill's rupee discount still follows the goods.
    [[nodiscard]] bool billDiscountFollows() const { return billShare_.has_value(); }
    // A return gives back what its lines hold: a line the owner brought to 0 (no quantity and no free
    // goods) is what is not coming back, and saving leaves it out. Other documents save every line.
    [[nodiscard]] bool leftOutAtSave(int index) const;
    // The document as saving writes it: without the lines leftOutAtSave, the rest priced as this
    // editor prices them, so its figures are the ones shown.
    [[nodiscard]] Doc toSave() const;
    // After toSave() was written: the lines left out go, and the document takes what the save gave
    // it (its id, number and line ids), as if it had been saved in place.
    void tookSaved(const Doc& saved);
    // Tax is charged: the business is registered for regular GST.
    [[nodiscard]] bool gstOn() const;
    // sale, quotation, proforma, sales order, challan: prices follow the party's tier.
    [[nodiscard]] bool sellSide() const;

    // Type, number and dates

    // Changes the type of a new document: renumbers unless typed, business terms for the sales group
    // when there are none, paid-in-full off for non-ledger types, no redemption off sale.
    void changeType(DocType type);
    // The next number of the type in the financial year of the document's date.
    void renumber();
    // The date: a following due date keeps its distance; a new document with an untyped number that
    // moves into another financial year is renumbered.
    void setDate(const QDateTime& date);
    // Chosen or cleared by hand: the due date no longer follows.
    void setDueDate(const std::optional<QDateTime>& due);
    void setGodown(const std::optional<QString>& godownId);
    void setShowShipping(bool show);

    // Party, place of supply and IGST

    // Applies a chosen party read again from the database (the given record when it is gone).
    void chooseParty(const Party& picked);
    // "Make cash sale": no party.
    void clearParty();
    // The party application itself (init: when opening a document for a party; leaves the payment).
    // Runs inside update().
    void setParty(const std::optional<Party>& party, bool init = false);
    // Stores the place of supply and, unless IGST was set by hand, works the IGST flag out.
    void setPos(const std::optional<QString>& stateCode);
    // The place-of-supply selector: clears the by-hand flag, then setPos, through update().
    void choosePos(const QString& stateCode);
    // The "Inter-state (IGST)" switch: sets the flag by hand.
    void setIgstByHand(bool igst);

    // Prices and lines

    // The item's unit price for the chosen party's tier at the quantity.
    [[nodiscard]] double tierPrice(const Item& item, double qty) const;
    // The items the search box suggests for the text: the first suggestionCount of the business's
    // active items that match it, with their stock; none, without a read, for a blank text.
    static constexpr int suggestionCount = 6;
    [[nodiscard]] QList<Item> suggestions(const QString& search) const;
    // Gives the line at the index its tier price when it may be repriced (sell side, not fixed, cached item).
    void reprice(int index);
    // A new line of one unit of the item for this document.
    [[nodiscard]] DocLine lineFrom(const Item& item) const;
    // Adds one unit: a plain item raises its first line without serials, else a line is appended.
    AddedLine addItem(const Item& item);
    // The item of a typed or scanned code: by barcode, code or in-stock serial, else the first item
    // whose name, code, HSN or brand contains it; none for an empty code or no match.
    [[nodiscard]] std::optional<Item> findByCode(const QString& code) const;
    // After adding the item of a scanned code: attaches the code to the item's last line when it is
    // one of the item's in-stock serial numbers not yet on that line.
    void attachScannedSerial(const Item& item, const QString& code);
    // A new line without item ("Item", 1 NOS, the business's inclusive default, GST 18 or 0).
    [[nodiscard]] DocLine customLine() const;
    // Appends a line without item (a fixed-rate line).
    void addCustomLine(const DocLine& line);
    // What the line editor is opened with for the line.
    [[nodiscard]] LineEditFor lineEditFor(int index) const;
    // Applies the line editor's answer to the line with the key; false when the line is gone.
    bool applyLineEdit(quint64 key, const LineEditResult& result);

    [[nodiscard]] quint64 lineKey(int index) const;
    // -1 when no line has the key.
    [[nodiscard]] int indexOfKey(quint64 key) const;
    [[nodiscard]] bool isFixedRate(int index) const;

    // Line rows: quantity (then repriced), typed rate (fixed from then on), discount percent (0 to 100),
    // the stepper (at 0 or below the line goes), removal.
    void setLineQty(int index, double qty);
    void setLineRate(int index, double rate);
    void setLineDiscountPct(int index, double pct);
    void stepLine(int index, int step);
    void removeLine(int index);

    // Discount and charges

    // The typed bill discount: rupees, or a percentage limited to 0..100.
    void setBillDiscount(double value);
    // The %/₹ toggle: to rupees keeps the amount the percentage gave, to percent clears the discount.
    void setDiscountInRupees(bool rupees);
    // Appends a charge with the name, amount 0 and 18 % GST when gstOn, else 0, and the HSN/SAC code
    // of the last charge of that name (chargeHsnFor).
    void addCharge(const QString& name);
    // The HSN/SAC code the business last gave a charge of that name; empty outside GST or when none.
    [[nodiscard]] QString chargeHsnFor(const QString& name) const;
    void setCharge(int index, const Charge& charge);
    void removeCharge(int index);

    // Loyalty

    // The points the party can redeem here (sale with a party): points held, plus those this stored
    // invoice redeemed, less those it earned.
    [[nodiscard]] double availPts() const;
    // The redemption row is shown: sale, a party, points available, a point value above 0.
    [[nodiscard]] bool canRedeem() const;
    [[nodiscard]] double pointsToRedeem() const { return pointsToRedeem_; }
    // The most points worth redeeming on this bill: the available points, and no more than the bill's
    // amount before redemption is worth.
    [[nodiscard]] double maxRedeemablePoints() const;
    // Typed points, capped by maxRedeemablePoints; the document's amount redeemed follows.
    void setPointsToRedeem(double points);

    // Payment at saving

    [[nodiscard]] const QList<PayLine>& splits() const { return splits_; }
    // The total less what earlier payments settled; 0 when not above 0.
    [[nodiscard]] double due() const;
    [[nodiscard]] double payNowTotal() const;
    // due() less payNowTotal(), to paise; below −0.009 it is change to return.
    [[nodiscard]] double balance() const;
    // "Mark fully paid" is enabled.
    [[nodiscard]] bool canMarkFullyPaid() const { return due() > 0.009; }
    void setSplitMode(int index, const QString& mode);
    // A typed amount: the paid-in-full flag goes off.
    void setSplitAmount(int index, double amount);
    // Stores the reference as typed; no recalculation, the editor is not marked changed.
    void setSplitReference(int index, const QString& reference);
    void removeSplit(int index);
    // Appends "upi" (or "card" when some line is UPI) with the balance left, or 0.
    void splitPayment();
    void markFullyPaid();
    // With the flag on and one split, that split follows due().
    void syncPay();
    // The payments to record with the document: ledger types that are not cancelled, each split in
    // order up to what is still due, so they never exceed due() (change is not recorded).
    [[nodiscard]] QList<PaySplit> payNow() const;

    // Recurring, supplier invoice date and transport mode

    [[nodiscard]] const QString& recurringFrequency() const { return frequency_; }
    [[nodiscard]] const std::optional<QDate>& recurringEnd() const { return recurringEnd_; }
    [[nodiscard]] const std::optional<QString>& storedFrequency() const { return storedFrequency_; }
    [[nodiscard]] const std::optional<QString>& storedEndDate() const { return storedEndDate_; }
    void setRecurringFrequency(const QString& frequency);
    void setRecurringEnd(const std::optional<QDate>& end);
    [[nodiscard]] const std::optional<QDate>& supplierInvoiceDate() const { return supplierInvoiceDate_; }
    void setSupplierInvoiceDate(const std::optional<QDate>& date);
    [[nodiscard]] const QString& transportMode() const { return transportMode_; }
    void setTransportMode(const QString& mode);

    // Stock and balance

    // What of the item is available to this document: its stock as read plus what the stored version
    // takes out; none without an item id, for an uncached item, a service or an untracked item.
    [[nodiscard]] std::optional<double> available(const std::optional<QString>& itemId) const;
    // Per item id in order of first appearance, "Only 4 PCS in stock" for items the document takes
    // beyond what is available; empty for types that neither take stock out nor sell.
    [[nodiscard]] QList<std::pair<QString, QString>> stockWarnings() const;
    // The warning of one item, or none.
    [[nodiscard]] std::optional<QString> stockWarning(const std::optional<QString>& itemId) const;
    // The field of a line a refusal is mended in: the line as a whole (its editor: serial numbers,
    // batch) or its quantity.
    enum class RefusedField { line, quantity };
    // Whether a refusal about the whole document still holds, asked of the document as it stands with
    // the index of the line that shows it. Asked at every change of the document, so it reads what the
    // editor holds, or the repository only when what the refusal depends on changed.
    using RefusalStands = std::function<bool(const DocEditorScreenState&, int index)>;
    // A save refused for a serial number (sold on another bill, brought in twice): the first line that
    // carries it keeps `reason` until the owner changes that line's item, quantity or serial numbers.
    // A serial this document carries twice is about the document: the mark goes as soon as no two lines
    // carry it, whichever was mended. False when no line carries the serial. Lines that saving leaves out
    // are never marked.
    bool markSerialRefused(const QString& serial, const QString& reason);
    // The same for a save refused for the quantity of an item (of its batch, when one is given): the
    // first line of it is marked, on its quantity. False when no line has it. On several lines the item is
    // refused for what they take together: the mark goes once the repository, asked again whenever what
    // they take changes, lets the save through.
    bool markItemRefused(const QString& itemId, const QString& batchNo, const QString& reason);
    // The same for a save the editor's own checks stopped for the line at the index. Given `stands`, the
    // refusal is about the document and the line only shows it: the mark stays while `stands` holds and
    // goes as soon as it does not, whichever line was changed.
    void markLineRefused(int index, const QString& reason, RefusedField field, RefusalStands stands = {});
    // The refusal no longer holds (the other documents changed since): no line is marked.
    void forgetLineRefusal();
    // The reason a line was refused for, while the line is as it was then (a refusal about the
    // document: while the document still meets it); none otherwise. A mark once mended stays gone.
    [[nodiscard]] std::optional<QString> lineRefusal(int index) const;
    // Where the owner mends the line's refusal (meaningful while lineRefusal gives a reason).
    [[nodiscard]] RefusedField refusedField(int index) const;
    // A shortfall stops the save: a type that takes stock out while negative stock is forbidden.
    [[nodiscard]] bool blocksNegative() const;
    // The chosen party's balance after this save; none without a party or for a non-ledger type.
    [[nodiscard]] std::optional<double> projectedBalance() const;

Q_SIGNALS:
    // The document, a flag or the payment lines changed (after every update and every setter).
    void changed();
    void dirtyChanged(bool dirty);
    void savingChanged(bool saving);
    // The model rewrote texts() (number, addresses, walk-in fields or terms); fields re-read them.
    void textsChanged();

private:
    void loadDoc(const EditorRoute& route);
    void addLine(const DocLine& line, bool fixedRate);
    void eraseLine(int index);
    void syncKeys();
    [[nodiscard]] bool validIndex(int index) const;
    [[nodiscard]] double pointValue() const;
    bool markFirstRefused(const std::function<bool(const DocLine&)>& carries, const QString& reason, RefusedField field,
                          const RefusalStands& stands = {});
    // Drops a mark whose refusal no longer holds, so that it does not come back with a later change.
    void dropMendedRefusal();
    // Whether the repository, asked as the save would ask it (Repo::refuseDocSave), refuses the document
    // as it stands; a failure to ask counts as refused.
    [[nodiscard]] bool saveRefused() const;
    // Doc::recalc, or on a return made from a bill its pricing, of a document whose lines have the keys;
    // a stored document whose figures' inputs are as stored keeps its stored figures, as saving does.
    void price(Doc& doc, const QList<quint64>& keys) const;

    Repo& repo_;
    Business business_;
    EditorRoute route_{};
    EditorMode mode_ = EditorMode::fresh;
    std::optional<Doc> doc_{};
    // The document as stored, while editing one: its figures stand until an input of them changes.
    std::optional<Doc> stored_{};
    std::optional<QString> loadError_{};
    std::optional<Party> party_{};
    bool dirty_ = false;
    bool saving_ = false;
    QHash<QString, Item> items_{};
    QHash<QString, double> storedQty_{};
    QList<quint64> keys_{};
    QSet<quint64> fixedRate_{};
    quint64 nextKey_ = 1;
    double storedTotal_ = 0;
    double storedPaid_ = 0;
    double storedRedeemed_ = 0;
    double storedEarned_ = 0;
    bool numberTyped_ = false;
    bool dueFollows_ = true;
    bool igstByHand_ = false;
    bool discountInRupees_ = false;
    bool showShipping_ = false;
    bool paidInFull_ = false;
    QList<PayLine> splits_{PayLine{}};
    QString frequency_ = QStringLiteral("none");
    std::optional<QDate> recurringEnd_{};
    std::optional<QString> storedFrequency_{};
    std::optional<QString> storedEndDate_{};
    double pointsToRedeem_ = 0;
    std::optional<QDate> supplierInvoiceDate_{};
    QString transportMode_ = QStringLiteral("Road");
    EditorTexts texts_{};
    // A return made from a bill: the rupee discounts its lines (by key) and the bill were loaded with,
    // which follow the goods until the owner types a discount of their own, and what the bill has left
    // beside it (none when its bill is not live).
    bool madeFromBill_ = false;
    QHash<quint64, returns::Offered> lineShares_{};
    std::optional<returns::Offered> billShare_{};
    std::optional<returns::Left> left_{};
    // The line a save was refused for: its key, what of it the refusal was about, the reason and the
    // field it is mended in.
    struct LineRefusal {
        quint64 key = 0;
        QString itemId;
        double qty = 0;
        QStringList serials;
        QString reason;
        RefusedField field = RefusedField::line;
        RefusalStands stands;
    };
    std::optional<LineRefusal> lineRefusal_{};
};

} // namespace docs
