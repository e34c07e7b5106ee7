/*
 * Builds the e-invoice JSON for documents, reads back the IRN a pasted portal reply carries for
 * one document, and stores it on that document. buildEinvoiceJson hands einvoiceDoc to
 * portalEntries, which calls it per document. einvoiceDoc collects every refusal it foresees as a
 * text in problems rather than throwing, and still returns the object. parseIrpResponse runs
 * pasted text through tryJson and collect, picks the reply belonging to the document, and checks
 * its IRN, ack number and ack date. saveIrn writes those three into the document's extra JSON,
 * under the same "irn" key that einvoiceDoc checks to refuse a second filing.
 */
#include "services/gst_export/portalfiles.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/party.h"
#include "core/storedfigures.h"
#include "data/repo.h"
#include "services/gst_export/gstbook.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/serviceitems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace gst_export {

namespace {

// Counts the characters of the number's decimal text, so 560001 passes while 12345 (five
// characters) fails, as does an absent pin.
bool sixDigits(const std::optional<qint64>& pin)
{
    return pin && QString::number(*pin).size() == 6;
}

// Keeps ASCII digits only, so "+91 98450-12345" becomes "919845012345".
QString digitsOf(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// A state code as the e-invoice takes it: trimmed, one character with a leading zero.
QString stateCode(const std::optional<QString>& code)
{
    return pad2(code);
}

// An empty code gives an empty name without asking constants for it.
QString stateNameOf(const QString& code)
{
    return code.isEmpty() ? QString() : constants::stateName(QStringView(code));
}

// "Ph" and "Em" when the phone has 6 to 12 digits and the e-mail is one the portal's pattern takes;
// both are optional, so a value the portal would refuse is left out rather than sink the file.
void addContact(PortalJson& o, const std::optional<QString>& phone, const std::optional<QString>& email)
{
    static const QRegularExpression mailForm(QStringLiteral("^[a-zA-Z0-9+_.-]+@[a-zA-Z0-9.-]+$"));
    // The digit count is taken after digitsOf strips signs and blanks: "+91 98450 12345" keeps 12
    // digits and is sent, while "100" has 3 and is dropped.
    if (const QString digits = digitsOf(phone.value_or(QString())); digits.size() >= 6 && digits.size() <= 12)
        o.add(QStringLiteral("Ph"), digits);
    if (const QString mail = email.value_or(QString()).trimmed(); mail.size() >= 6 && mail.size() <= 100
                                                                  && mailForm.match(mail).hasMatch())
        o.add(QStringLiteral("Em"), mail);
}

// The shortest name, place and item text the portal takes.
constexpr int minNicText = 3;

// Builds one document's portal object and appends each problem found to problems. regular decides
// whether charges carry GST and is passed to lineFrom. services tells, per item id, whether a line
// is a service.
PortalJson einvoiceDoc(const Business& biz, bool regular, const QString& sellerGstin, const Doc& doc,
                       const std::optional<Party>& party, ServiceItems& services, QStringList& problems)
{
    const QString pos = posFor(doc, party ? &*party : nullptr, biz);
    // Trimmed and upper-cased, so both the GSTIN check and the state lookup see the same form that
    // is sent.
    const QString buyerGstin = doc.partyGstin.value_or(QString()).trimmed().toUpper();
    const std::optional<qint64> sellerPin = intOf(biz.pincode.value_or(QString()));
    std::optional<qint64> buyerPin;
    if (party)
        buyerPin = intOf(party->pincode.value_or(QString()));
    // The document's own billing address wins over the party's; with neither, the address stays
    // empty and is reported below.
    QString buyerAddr;
    if (doc.billingAddress)
        buyerAddr = *doc.billingAddress;
    else if (party && party->billingAddress)
        buyerAddr = *party->billingAddress;

    // Both the stored number and its portal form are checked, and each check can add its own
    // problem.
    const QString number = portalNumber(doc.number);
    if (const QString p = numberProblem(doc.number); !p.isEmpty())
        problems << p;
    if (const QString p = einvoiceNumberProblem(number, QStringLiteral("Number"), 1); !p.isEmpty())
        problems << p;
    // An original invoice number is read only for a sale return, so RefDtls appears only on credit
    // notes.
    const bool creditNote = doc.type == DocType::saleReturn;
    const QString original = creditNote ? extraText(doc.extra, u"original_number") : QString();
    const QString originalNo = portalNumber(original);
    if (!original.isEmpty()) {
        const QString label = QStringLiteral("Original invoice number");
        if (const QString p = numberProblem(original, label); !p.isEmpty())
            problems << p;
        if (const QString p = einvoiceNumberProblem(originalNo, label, 2); !p.isEmpty())
            problems << p;
    }
    if (!constants::isValidGstin(sellerGstin))
        problems << QStringLiteral("Business GSTIN missing or invalid.");
    if (!constants::isValidGstin(buyerGstin))
        problems << QStringLiteral("Buyer GSTIN missing or invalid.");
    if (!sixDigits(sellerPin))
        problems << QStringLiteral("Business pincode missing.");
    if (!sixDigits(buyerPin))
        problems << QStringLiteral("Buyer pincode missing.");
    if (biz.address.value_or(QString()).trimmed().isEmpty())
        problems << QStringLiteral("Business address missing.");
    if (buyerAddr.trimmed().isEmpty())
        problems << QStringLiteral("Buyer address missing.");
    // saveIrn stores the IRN under this key, so a document that was already registered is flagged
    // before being sent again.
    if (!extraText(doc.extra, u"irn").isEmpty())
        problems << QStringLiteral("IRN already saved for this document.");
    // The portal takes names and places of at least three characters.
    const QString sellerName = nicText(biz.name, 100);
    const QString partyName = doc.partyName.value_or(QString());
    // A blank party name is sent as "Cash sale" so that the buyer name is never empty.
    const QString legalName = nicText(partyName.trimmed().isEmpty() ? QStringLiteral("Cash sale") : partyName, 100);
    // When the business has no city, its state's name stands in as the location.
    QString sellerLoc = nicText(biz.city.value_or(QString()), 50);
    if (sellerLoc.isEmpty())
        sellerLoc = nicText(stateNameOf(stateCode(biz.stateCode)), 50);
    // The state from the buyer's GSTIN supplies both the buyer's fallback location and the buyer's
    // Stcd.
    const std::optional<QString> gstinState = constants::stateFromGstin(QStringView(buyerGstin));
    QString buyerLoc = party ? nicText(party->city.value_or(QString()), 50) : QString();
    if (buyerLoc.isEmpty() && gstinState)
        buyerLoc = nicText(stateNameOf(*gstinState), 50);
    if (sellerName.size() < minNicText)
        problems << QStringLiteral("Business name must have at least 3 characters.");
    if (legalName.size() < minNicText)
        problems << QStringLiteral("Buyer name must have at least 3 characters.");
    if (sellerLoc.size() < minNicText)
        problems << QStringLiteral("Business city missing.");
    if (buyerLoc.size() < minNicText)
        problems << QStringLiteral("Buyer city missing.");

    // Accumulates each line through addLine; its totals feed ValDtls and the round-off below.
    TaxAmt sum;
    PortalJson items = PortalJson::array();
    int no = 0;
    for (const DocLine& dl : doc.lines) {
        const GstLine l = lineFrom(dl, regular, services.isService(dl.itemId));
        // Takes 4, 6 or 8 digits that are not all zeros: "9983" passes, while "0000" and "12345"
        // are refused.
        static const QRegularExpression hsnForm(QStringLiteral("^(?!0+$)([0-9]{4}|[0-9]{6}|[0-9]{8})$"));
        if (l.hsn.isEmpty())
            problems << QStringLiteral("HSN missing for \"%1\".").arg(nicText(l.name, 300));
        else if (!hsnForm.match(l.hsn).hasMatch())
            problems << QStringLiteral("HSN \"%1\" of \"%2\" must have 4, 6 or 8 digits.").arg(l.hsn, nicText(l.name, 300));
        if (nicText(l.name, 300).size() < minNicText)
            problems << QStringLiteral("Item name \"%1\" must have at least 3 characters.").arg(nicText(l.name, 300));
        // The billed quantity prices the line; free units travel apart, so that
        // TotAmt = UnitPrice x Qty holds for the portal's check.
        const double unitPrice = calc::round2(l.qty != 0 ? l.gross / l.qty : l.gross, 3);
        // The max keeps Discount from going below zero when rounding qty times unitPrice lands
        // under the taxable value.
        const double totAmt = std::max(calc::round2(l.qty * unitPrice), l.taxable);
        const double discount = calc::round2(totAmt - l.taxable);
        PortalJson it = PortalJson::object();
        // Serial numbers are sent as text and count from 1 in line order.
        it.add(QStringLiteral("SlNo"), QString::number(++no));
        it.add(QStringLiteral("PrdDesc"), nicText(l.name, 300));
        it.add(QStringLiteral("IsServc"), l.isService ? "Y" : "N");
        it.add(QStringLiteral("HsnCd"), l.hsn);
        it.add(QStringLiteral("Qty"), jn(l.qty, 3));
        // FreeQty is sent only when positive.
        if (l.freeQty > 0)
            it.add(QStringLiteral("FreeQty"), jn(l.freeQty, 3));
        // Service lines are always sent with unit "OTH", whatever unit they carry.
        it.add(QStringLiteral("Unit"), l.isService ? QStringLiteral("OTH") : uqcFor(l.unit));
        it.add(QStringLiteral("UnitPrice"), jn(unitPrice, 3));
        it.add(QStringLiteral("TotAmt"), jn(totAmt));
        it.add(QStringLiteral("Discount"), jn(discount));
        it.add(QStringLiteral("AssAmt"), jn(l.taxable));
        it.add(QStringLiteral("GstRt"), jn(l.rate, 3));
        it.add(QStringLiteral("IgstAmt"), jn(l.igst));
        it.add(QStringLiteral("CgstAmt"), jn(l.cgst));
        it.add(QStringLiteral("SgstAmt"), jn(l.sgst));
        it.add(QStringLiteral("CesRt"), jn(l.cessRate, 3));
        it.add(QStringLiteral("CesAmt"), jn(l.cess));
        // State cess, non-ad-valorem cess and item-level other charges are always sent as zero.
        it.add(QStringLiteral("CesNonAdvlAmt"), 0);
        it.add(QStringLiteral("StateCesRt"), 0);
        it.add(QStringLiteral("StateCesAmt"), 0);
        it.add(QStringLiteral("StateCesNonAdvlAmt"), 0);
        it.add(QStringLiteral("OthChrg"), 0);
        // Example: taxable 90 with CGST 8.1 and SGST 8.1 gives 106.2.
        it.add(QStringLiteral("TotItemVal"), jn(l.taxable + l.igst + l.cgst + l.sgst + l.cess));
        items.push(std::move(it));
        sum.addLine(l);
    }

    // The portal takes no other charges below zero: charges without GST that add up below zero lower
    // the bill as a discount (the bill's total stays), while charges carrying GST travel inside Other
    // charges as they are. A charge below zero with GST is harmless while the charges still add up to
    // zero or more; only when they do not is the file refused, and then those charges are named.
    double otherCharges = 0;
    // Holds the charges without GST, which includes every charge when regular is false.
    double plainCharges = 0;
    QList<const Charge*> negativeWithGst;
    // Indexed in step with doc.charges, one split per charge.
    const QList<TaxSplit> chargeTaxes = storedfigures::chargeTaxes(doc);
    for (qsizetype i = 0; i < doc.charges.size(); ++i) {
        const Charge& c = doc.charges[i];
        const double gst = regular ? chargeTaxes[i].sum() : 0.0;
        // Any charge with positive GST adds this advisory text to problems, alongside the hard
        // refusals.
        if (gst > 0)
            problems << QStringLiteral("GST on charge \"%1\" is sent inside Other charges; add it as a service line "
                                       "with a SAC code if the IRP rejects it.")
                            .arg(nicText(c.name, 100));
        if (gst == 0) {
            plainCharges += c.amount;
            continue;
        }
        if (c.amount < 0)
            negativeWithGst << &c;
        otherCharges += c.amount + gst;
    }
    // The invoice discount starts from the redeemed loyalty amount.
    double invDiscount = calc::round2(doc.loyaltyRedeemed);
    // Example: plain charges of -20 and -30 with loyalty 10 give a discount of 60. A plain total
    // of +15 would instead be added to other charges.
    if (plainCharges < 0)
        invDiscount = calc::round2(invDiscount - plainCharges);
    else
        otherCharges += plainCharges;
    // Example: charge A of -100 with GST 18 adds -82, charge B of 50 with GST 9 adds 59; the sum
    // -23 is below zero, so A is named.
    if (calc::round2(otherCharges) < 0)
        for (const Charge* c : negativeWithGst)
            problems << QStringLiteral("Charge \"%1\" of %2 with GST is below zero, which the e-invoice portal refuses: "
                                       "give the discount on the items instead.")
                            .arg(nicText(c->name, 100), calc::num2(c->amount));
    // Whatever the computed total misses of the stored total becomes the round-off: a total of
    // 1000 against 999.6 computed gives 0.4.
    const double roundOff = calc::round2(
        doc.total - calc::round2(sum.txval + sum.camt + sum.samt + sum.iamt + sum.csamt + otherCharges - invDiscount));

    PortalJson o = PortalJson::object();
    // Version and transaction details are fixed: a GST, B2B supply with no reverse charge and no
    // IGST on an intra-state supply.
    o.add(QStringLiteral("Version"), "1.1");
    PortalJson tran = PortalJson::object();
    tran.add(QStringLiteral("TaxSch"), "GST");
    tran.add(QStringLiteral("SupTyp"), "B2B");
    tran.add(QStringLiteral("RegRev"), "N");
    tran.add(QStringLiteral("IgstOnIntra"), "N");
    o.add(QStringLiteral("TranDtls"), std::move(tran));
    PortalJson docDtls = PortalJson::object();
    docDtls.add(QStringLiteral("Typ"), creditNote ? "CRN" : "INV");
    docDtls.add(QStringLiteral("No"), number);
    docDtls.add(QStringLiteral("Dt"), nicDate(doc.date.date()));
    o.add(QStringLiteral("DocDtls"), std::move(docDtls));

    PortalJson seller = PortalJson::object();
    seller.add(QStringLiteral("Gstin"), sellerGstin);
    seller.add(QStringLiteral("LglNm"), sellerName);
    // The trade name repeats the legal name, for the buyer as well.
    seller.add(QStringLiteral("TrdNm"), sellerName);
    seller.add(QStringLiteral("Addr1"), nicText(biz.address.value_or(QString()), 100));
    seller.add(QStringLiteral("Loc"), sellerLoc);
    // A missing pin is sent as 0; the problem list already names it.
    seller.add(QStringLiteral("Pin"), sellerPin.value_or(0));
    seller.add(QStringLiteral("Stcd"), stateCode(biz.stateCode));
    addContact(seller, biz.phone, biz.email);
    o.add(QStringLiteral("SellerDtls"), std::move(seller));

    PortalJson buyer = PortalJson::object();
    buyer.add(QStringLiteral("Gstin"), buyerGstin);
    buyer.add(QStringLiteral("LglNm"), legalName);
    buyer.add(QStringLiteral("TrdNm"), legalName);
    buyer.add(QStringLiteral("Pos"), pos);
    buyer.add(QStringLiteral("Addr1"), nicText(buyerAddr, 100));
    buyer.add(QStringLiteral("Loc"), buyerLoc);
    buyer.add(QStringLiteral("Pin"), buyerPin.value_or(0));
    // The buyer's state comes from the GSTIN first, then from the party's state code, else it is
    // empty.
    buyer.add(QStringLiteral("Stcd"), gstinState ? *gstinState : party ? stateCode(party->stateCode) : QString());
    // The buyer's contact is added only when a party is known.
    if (party)
        addContact(buyer, party->phone, party->email);
    o.add(QStringLiteral("BuyerDtls"), std::move(buyer));

    if (!original.isEmpty()) {
        // A missing or malformed original date falls back to this document's own date.
        QDate origDate = QDate::fromString(extraText(doc.extra, u"original_date"), QStringLiteral("yyyy-MM-dd"));
        if (!origDate.isValid())
            origDate = doc.date.date();
        PortalJson prec = PortalJson::object();
        prec.add(QStringLiteral("InvNo"), originalNo);
        prec.add(QStringLiteral("InvDt"), nicDate(origDate));
        PortalJson ref = PortalJson::object();
        ref.add(QStringLiteral("PrecDocDtls"), PortalJson::array().push(std::move(prec)));
        o.add(QStringLiteral("RefDtls"), std::move(ref));
    }
    o.add(QStringLiteral("ItemList"), std::move(items));

    // The document totals come from the line sums, with the charges, discount and round-off worked
    // out above.
    PortalJson val = PortalJson::object();
    val.add(QStringLiteral("AssVal"), jn(sum.txval));
    val.add(QStringLiteral("CgstVal"), jn(sum.camt));
    val.add(QStringLiteral("SgstVal"), jn(sum.samt));
    val.add(QStringLiteral("IgstVal"), jn(sum.iamt));
    val.add(QStringLiteral("CesVal"), jn(sum.csamt));
    val.add(QStringLiteral("StCesVal"), 0);
    val.add(QStringLiteral("Discount"), jn(invDiscount));
    val.add(QStringLiteral("OthChrg"), jn(otherCharges));
    val.add(QStringLiteral("RndOffAmt"), jn(roundOff));
    val.add(QStringLiteral("TotInvVal"), jn(doc.total));
    o.add(QStringLiteral("ValDtls"), std::move(val));
    return o;
}

// --- the portal's reply -------------------------------------------------------------------------

std::optional<QJsonValue> tryJson(const QString& text)
{
    // A parse error of any kind yields nothing rather than a partial value.
    QJsonParseError err{};
    const QByteArray bytes = text.trimmed().toUtf8();
    // QJsonDocument reads only objects and arrays; a bare value is no reply anyway.
    const QJsonDocument d = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        return std::nullopt;
    if (d.isObject())
        return QJsonValue(d.object());
    if (d.isArray())
        return QJsonValue(d.array());
    return std::nullopt;
}

// A whole number below 9e15 is written as an integer, so an ack number sent as the number
// 112010036563 reads as digits and not in exponent form. Other numbers keep 17 significant digits.
// Booleans, objects and lists give empty text.
QString textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return {};
}

// The first key present with a non-null value wins, so the key order sets the priority. A boolean
// under that key gives empty text without trying later keys.
QString firstOf(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (!v.isNull() && !v.isUndefined())
            return textOf(v);
    }
    return {};
}

// Only the key's presence counts, whatever its value.
bool hasIrn(const QJsonObject& o)
{
    return o.contains(QLatin1String("Irn")) || o.contains(QLatin1String("irn"));
}

// What a reply says of its document: number, type and date where it carries them.
struct ReplyDoc {
    // A field the reply does not carry stays empty.
    QString number, type, date;
};

// The invoice the portal signed, read from the payload of a reply's "SignedInvoice" when that is a
// JWT: its "DocDtls" at the top or inside "data" (an object or JSON text). The signature is not
// checked; the payload only tells which document the reply belongs to.
QJsonObject signedDocDtls(const QJsonObject& reply)
{
    // A JWT has three dot-separated parts; its payload is the middle one, base64url without
    // padding.
    const QStringList parts = reply.value(QLatin1String("SignedInvoice")).toString().trimmed().split(u'.');
    if (parts.size() != 3)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding
                                                                                 | QByteArray::OmitTrailingEquals
                                                                                 | QByteArray::AbortOnBase64DecodingErrors);
    // Any decoding error gives an empty object, and with it no document details.
    if (!decoded)
        return {};
    const auto payload = tryJson(QString::fromUtf8(*decoded));
    if (!payload || !payload->isObject())
        return {};
    QJsonObject o = payload->toObject();
    if (!o.contains(QLatin1String("DocDtls"))) {
        QJsonValue data = o.value(QLatin1String("data"));
        if (data.isString()) {
            const auto inner = tryJson(data.toString());
            data = inner ? *inner : QJsonValue();
        }
        // When "data" is not an object, even after being parsed from text, toObject yields an
        // empty object and so no details.
        o = data.toObject();
    }
    return o.value(QLatin1String("DocDtls")).toObject();
}

// Top-level keys, in several spellings, are read first; then DocDtls, or failing that the signed
// invoice's DocDtls. Each field falls back on its own, so a number from the top can pair with a
// date from DocDtls.
ReplyDoc replyDoc(const QJsonObject& o)
{
    ReplyDoc r{firstOf(o, {"DocNo", "docNo", "doc_no"}), firstOf(o, {"DocTyp", "DocType", "docType", "doc_type"}),
               firstOf(o, {"DocDt", "DocDate", "docDate", "doc_date"})};
    QJsonObject dtls = o.value(QLatin1String("DocDtls")).toObject();
    if (dtls.isEmpty())
        dtls = signedDocDtls(o);
    if (r.number.isEmpty())
        r.number = textOf(dtls.value(QLatin1String("No")));
    if (r.type.isEmpty())
        r.type = textOf(dtls.value(QLatin1String("Typ")));
    if (r.date.isEmpty())
        r.date = textOf(dtls.value(QLatin1String("Dt")));
    return r;
}

// The registered IRN of a duplicate-IRN refusal (error 2150): the portal names it, with its
// acknowledgement, under "InfoDtls" as "DUPIRN" (its "Desc" an object, a list or JSON text).
std::optional<QJsonObject> registeredIrn(const QJsonObject& o)
{
    // Only entries whose InfCd, trimmed, is "DUPIRN" in any case count; the first one whose Desc
    // yields an object with an IRN wins. Of a list, only its first element is looked at.
    for (const QJsonValue& info : o.value(QLatin1String("InfoDtls")).toArray()) {
        const QJsonObject i = info.toObject();
        if (i.value(QLatin1String("InfCd")).toString().trimmed().compare(QLatin1String("DUPIRN"), Qt::CaseInsensitive) != 0)
            continue;
        QJsonValue desc = i.value(QLatin1String("Desc"));
        if (desc.isString()) {
            const auto inner = tryJson(desc.toString());
            desc = inner ? *inner : QJsonValue();
        }
        if (desc.isArray() && !desc.toArray().isEmpty())
            desc = desc.toArray().first();
        if (desc.isObject() && hasIrn(desc.toObject()))
            return desc.toObject();
    }
    return std::nullopt;
}

// One reply found in a pasted text: the object carrying the IRN, the document it names, and whether
// it is a duplicate-IRN refusal.
struct Found {
    // The object that Irn, AckNo and AckDt are read from; for a refusal, the registered IRN's
    // details.
    QJsonObject reply;
    ReplyDoc named;
    bool duplicate = false;
};

// The replies inside a value: an object carrying "Irn" itself, a duplicate-IRN refusal, or what is
// wrapped under "Data"/"data"/"result"/"Result" (an object or JSON text); every element of a list. A
// refusal names its document in the registered IRN's details or, failing that, beside them.
void collect(const QJsonValue& v, QList<Found>& out, int depth = 0)
{
    // The depth cap stops the recursion on deeply nested or repeatedly wrapped text.
    if (depth > 8)
        return;
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            collect(e, out, depth + 1);
        return;
    }
    if (!v.isObject())
        return;
    const QJsonObject o = v.toObject();
    // An object with an IRN is taken whole, and nothing nested in it is searched.
    if (hasIrn(o)) {
        out << Found{o, replyDoc(o)};
        return;
    }
    if (const auto registered = registeredIrn(o)) {
        ReplyDoc named = replyDoc(*registered);
        // If the registered IRN names no document number, the refusal's own fields name it.
        if (named.number.isEmpty())
            named = replyDoc(o);
        out << Found{*registered, named, true};
        return;
    }
    // Wrappers are tried in this order, and the first that yields any reply ends the search. A
    // string under a key that is not JSON is skipped.
    for (const char* key : {"Data", "data", "result", "Result"}) {
        QJsonValue inner = o.value(QLatin1String(key));
        if (inner.isString()) {
            const auto decoded = tryJson(inner.toString());
            if (!decoded)
                continue;
            inner = *decoded;
        }
        const qsizetype before = out.size();
        collect(inner, out, depth + 1);
        if (out.size() > before)
            return;
    }
}

// The number must equal the document's portal number, ignoring case. Type and date rule a reply
// out only when the reply states them, and the date must match nicDate's text exactly.
bool matches(const ReplyDoc& r, const Doc& doc)
{
    if (r.number.trimmed().compare(portalNumber(doc.number), Qt::CaseInsensitive) != 0)
        return false;
    const QString type = doc.type == DocType::saleReturn ? QStringLiteral("CRN") : QStringLiteral("INV");
    if (!r.type.isEmpty() && r.type.trimmed().compare(type, Qt::CaseInsensitive) != 0)
        return false;
    if (!r.date.isEmpty() && r.date.trimmed() != nicDate(doc.date.date()))
        return false;
    return true;
}

// Formats with an hour are parsed as date and time, the others as a date alone. The "AP" form
// takes a 12-hour clock with AM or PM.
bool isAckDate(const QString& text)
{
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss",
                          "dd/MM/yyyy hh:mm:ss AP", "dd/MM/yyyy"}) {
        const QString format = QLatin1String(f);
        if (format.contains(u'H') || format.contains(u'h')) {
            if (QDateTime::fromString(text, format).isValid())
                return true;
        } else if (QDate::fromString(text, format).isValid()) {
            return true;
        }
    }
    return false;
}

} // namespace

ExportResult buildEinvoiceJson(Repo& repo, const QString& businessId, const QList<QString>& docIds)
{
    ExportResult result;
    // einvoiceDoc is the builder portalEntries applies, and what portalEntries returns becomes the
    // JSON.
    result.json = portalEntries(repo, businessId, docIds, result, einvoiceDoc);
    return result;
}

IrnParse parseIrpResponse(const QString& text, const Doc& doc)
{
    // Text that is not JSON, or JSON without any reply in it, gives an empty result with no
    // message.
    const auto value = tryJson(text);
    if (!value)
        return {};
    QList<Found> replies;
    collect(*value, replies);
    if (replies.isEmpty())
        return {};

    // A reply that names its document (itself or in the invoice it signed) is taken only for that
    // document; a lone reply that names none is taken as this document's; among several replies
    // only the one naming this document is. A refusal's registered IRN is held to the same rules: it
    // may belong to another bill of the same paste.
    const Found* chosen = nullptr;
    for (const Found& r : replies) {
        // Example: with two replies, one naming no number is never chosen, and the other is chosen
        // only if it matches; a single reply naming no number is chosen.
        if (r.named.number.isEmpty() ? replies.size() == 1 : matches(r.named, doc)) {
            chosen = &r;
            break;
        }
    }
    if (!chosen)
        return {std::nullopt, QStringLiteral("This response is for another document.")};

    const QJsonObject& found = chosen->reply;
    const bool duplicate = chosen->duplicate;
    // Each value is trimmed, and the first spelling present is taken.
    IrnReply reply{firstOf(found, {"Irn", "irn"}).trimmed(), firstOf(found, {"AckNo", "ackNo", "ack_no"}).trimmed(),
                   firstOf(found, {"AckDt", "ackDt", "ack_date"}).trimmed()};
    // The checks run in order and the first failure is returned: an IRN of 64 hexadecimal
    // characters, an ack number of 1 to 20 digits, and an ack date in one of isAckDate's formats.
    static const QRegularExpression irnForm(QStringLiteral("^[0-9a-fA-F]{64}$"));
    static const QRegularExpression ackForm(QStringLiteral("^[0-9]{1,20}$"));
    if (!irnForm.match(reply.irn).hasMatch())
        return {std::nullopt, QStringLiteral("The IRN in this response is not 64 hexadecimal characters.")};
    if (!ackForm.match(reply.ackNo).hasMatch())
        return {std::nullopt, QStringLiteral("The Ack no in this response is not a number.")};
    if (!isAckDate(reply.ackDate))
        return {std::nullopt, QStringLiteral("The Ack date in this response is not a date.")};
    // The duplicate flag tells the caller the IRN came from a refusal that names an already
    // registered IRN.
    return {reply, {}, duplicate};
}

void saveIrn(Repo& repo, const QString& docId, const QString& irn, const QString& ackNo, const QString& ackDate)
{
    Db& db = repo.db();
    const auto row = db.one(QStringLiteral("SELECT extra FROM documents WHERE id = ?"), {docId});
    // An unknown document id writes nothing, and the caller gets no sign of it.
    if (!row)
        return;
    JsonMap extra = models::json(row->value(u"extra"));
    // These keys are the ones einvoiceDoc reads back, so a stored irn blocks a second filing.
    const std::pair<const char*, const QString*> values[] = {{"irn", &irn}, {"ack_no", &ackNo}, {"ack_date", &ackDate}};
    for (const auto& [key, value] : values) {
        const QString v = value->trimmed();
        // A blank value removes its key, so saving empty texts clears a stored IRN and its
        // acknowledgement.
        if (v.isEmpty())
            extra.remove(QString::fromLatin1(key));
        else
            extra.insert(QString::fromLatin1(key), v);
    }
    // The whole extra map is written back, keeping its other keys as they were read.
    db.update(QStringLiteral("documents"), docId, Row{{QStringLiteral("extra"), extra.toJsonText()}});
}

} // namespace gst_export
