/*
 * Builds the JSON for the e-way bill bulk upload. `ewayCandidates` and `einvoiceCandidates` pick
 * the live, non-draft documents of a date range, oldest first; the e-invoice list also drops
 * buyers whose GSTIN fails validation. `ewayBill` turns one document into a bill object: goods
 * lines become items, and transport details come from the document's loosely typed extra fields,
 * which it normalises. Anything doubtful is appended to `problems` rather than stopping the
 * export. `buildEwayJson` hands `ewayBill` to `portalEntries` and wraps what comes back under a
 * version and `billLists`.
 */
#include "services/gst_export/portalfiles.h"
#include "services/gst_export/serviceitems.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/item.h"
#include "core/party.h"
#include "data/repo.h"
#include "services/gst_export/gstbook.h"
#include "services/gst_export/gstr1.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gst_export {

// Gives day/month/four-digit year with zero padding, so day 5 of month 3 starts "05/03/". An
// invalid date gives an empty text.
QString nicDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    // Ten characters and the terminator fit; snprintf truncates rather than overruns if a year
    // ever printed wider.
    char buf[16]; // formatted by hand: a format text parsed for each of a year's documents costs more than the rest
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.day(), date.month(), date.year());
    return QString::fromLatin1(buf);
}

// Collects every ASCII digit anywhere in the text and skips everything else: "560 001" gives
// 560001, "-5" gives 5 and "PIN" gives nullopt.
std::optional<qint64> intOf(QStringView text)
{
    // Once value reaches 10^17 the later digits are dropped, so at most 10^17*10+9 is ever formed,
    // well below the qint64 limit.
    qint64 value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            continue;
        any = true;
        if (value < 100000000000000000LL) // a pasted wall of digits stays a finite number
            value = value * 10 + (c.unicode() - u'0');
    }
    return any ? std::optional<qint64>(value) : std::nullopt;
}

// Reads an extra field of any stored type as text; null gives an empty text.
QString extraText(const JsonMap& extra, QStringView key)
{
    const QVariant v = extra.value(key);
    if (models::isNull(v))
        return {};
    // Fifteen significant digits print 4000.0 as "4000", so a number stored as a double still
    // parses later as a whole number of kilometres.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

// Maps free text to the portal's mode codes: rail 2, air 3, the ship spellings 4. Any other
// non-empty text, "road" or an unknown word alike, gives "1"; empty stays empty.
QString transMode(const QString& mode)
{
    const QString m = mode.trimmed().toLower();
    if (m.isEmpty())
        return {};
    if (m == u"2" || m == u"rail")
        return QStringLiteral("2");
    if (m == u"3" || m == u"air")
        return QStringLiteral("3");
    if (m == u"4" || m == u"ship" || m == u"sea" || m == u"ship / road cum ship")
        return QStringLiteral("4");
    return QStringLiteral("1");
}

QString longNumberProblem(const QString& number)
{
    return numberProblem(number);
}

namespace {

// Only the ASCII ranges count, so accented letters and non-Latin digits are removed from vehicle
// and transport document numbers.
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// The longest distance an e-way bill takes.
constexpr qint64 maxDistanceKm = 4000;

// The digit count is taken from the parsed number, so "012345" becomes 12345 and fails as five
// digits.
bool sixDigits(const std::optional<qint64>& pin)
{
    return pin && QString::number(*pin).size() == 6;
}

// The live, non-draft, non-cancelled documents of the types and days, oldest first.
QList<Doc> candidates(Repo& repo, const QString& businessId, QList<DocType> types, const QDate& first,
                      const QDate& last)
{
    // The repository leaves out cancelled documents; drafts are removed here by status.
    QList<Doc> docs = repo.docs(businessId, DocQuery{.types = std::move(types), .from = first, .to = last,
                                                     .includeCancelled = false});
    docs.removeIf([](const Doc& d) { return d.status == u"draft"; });
    // Compares calendar days only and sorts stably, so same-day documents keep the order the
    // repository returned.
    std::stable_sort(docs.begin(), docs.end(),
                     [](const Doc& a, const Doc& b) { return a.date.date() < b.date.date(); });
    return docs;
}

} // namespace

QList<Doc> ewayCandidates(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    return candidates(repo, businessId, {DocType::sale, DocType::challan}, first, last);
}

QList<Doc> einvoiceCandidates(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    QList<Doc> docs = candidates(repo, businessId, {DocType::sale, DocType::saleReturn}, first, last);
    // A sale or return is kept only when its trimmed party GSTIN passes validation.
    docs.removeIf([](const Doc& d) { return !constants::isValidGstin(d.partyGstin.value_or(QString()).trimmed()); });
    return docs;
}

namespace {

// Returns a bill object even when problems were found; problems are only appended, never cleared.
PortalJson ewayBill(const Business& biz, bool regular, const QString& bizGstin, const Doc& doc,
                    const std::optional<Party>& party, ServiceItems& services, QStringList& problems)
{
    const QString pos = posFor(doc, party ? &*party : nullptr, biz);
    const QString buyerGstin = doc.partyGstin.value_or(QString()).trimmed().toUpper();
    const bool buyerValid = constants::isValidGstin(buyerGstin);
    // The stored IGST flag, not a comparison of states, decides whether rates are sent whole as
    // IGST or halved as CGST and SGST.
    const bool inter = doc.isIgst;

    if (const QString p = numberProblem(doc.number); !p.isEmpty())
        problems << p;
    if (portalNumber(doc.number).isEmpty())
        problems << QStringLiteral("Number missing: the e-way bill portal refuses the document.");

    // Pointers into doc.lines, valid for this call because doc outlives it.
    QList<const DocLine*> goods;
    for (const DocLine& l : doc.lines)
        if (!services.isServiceLine(l))
            goods << &l;
    // The bill is still built, with an empty item list.
    if (goods.isEmpty())
        problems << QStringLiteral("No goods on this document (services do not need an e-way bill).");

    TaxAmt sum;
    PortalJson items = PortalJson::array();
    int no = 0;
    for (const DocLine* dl : goods) {
        const GstLine l = lineFrom(*dl, regular, false);
        // A missing HSN is reported and sent as 0. A short one such as "12" is reported but still
        // sent as 12.
        const auto hsn = intOf(l.hsn);
        if (!hsn)
            problems << QStringLiteral("HSN missing for \"%1\".").arg(nicText(l.name, 100));
        else if (const auto digits = std::count_if(l.hsn.begin(), l.hsn.end(), [](QChar c) { return c.isDigit(); });
                 digits < 4 || digits > 8)
            problems << QStringLiteral("HSN \"%1\" of \"%2\" must have 4 to 8 digits.").arg(l.hsn, nicText(l.name, 100));
        PortalJson it = PortalJson::object();
        it.add(QStringLiteral("itemNo"), ++no);
        it.add(QStringLiteral("productName"), nicText(l.name, 100));
        it.add(QStringLiteral("productDesc"), nicText(l.name, 100));
        it.add(QStringLiteral("hsnCode"), hsn.value_or(0));
        // Free quantity travels with the charged quantity: 10 sold plus 2 free is sent as 12.
        it.add(QStringLiteral("quantity"), jn(l.qty + l.freeQty, 3));
        it.add(QStringLiteral("qtyUnit"), uqcFor(l.unit));
        it.add(QStringLiteral("taxableAmount"), jn(l.taxable));
        // An intra-state 18% line is sent as 9 CGST and 9 SGST; an inter-state one as 18 IGST.
        it.add(QStringLiteral("sgstRate"), jn(inter ? 0 : l.rate / 2, 3));
        it.add(QStringLiteral("cgstRate"), jn(inter ? 0 : l.rate / 2, 3));
        it.add(QStringLiteral("igstRate"), jn(inter ? l.rate : 0, 3));
        it.add(QStringLiteral("cessRate"), jn(l.cessRate, 3));
        it.add(QStringLiteral("cessNonAdvol"), 0);
        items.push(std::move(it));
        sum.addLine(l);
    }
    // Whatever the goods lines do not explain lands here: service lines, charges, round-off. For
    // example, a total of 11,850 with goods of 10,000 taxable and 1,800 tax gives 50.
    const double other = calc::round2(doc.total - (sum.txval + sum.camt + sum.samt + sum.iamt + sum.csamt));

    // The portal takes letters and digits only in a vehicle number, at most 20 of them.
    QString vehicle = extraText(doc.extra, u"vehicle_no");
    // For example "ka 01-ab 1234" becomes "KA01AB1234".
    vehicle.removeIf([](QChar c) { return !isAsciiAlnum(c); });
    vehicle = vehicle.toUpper().left(20);
    // The editor stores the name as "transporter"; documents written under the longer key still count.
    QString transporterName = extraText(doc.extra, u"transporter").trimmed();
    if (transporterName.isEmpty())
        transporterName = extraText(doc.extra, u"transporter_name").trimmed();
    QString transporterId = extraText(doc.extra, u"transporter_id").trimmed().toUpper();
    // Two digits then thirteen capital letters or digits. The id was uppercased first, so
    // lowercase input still matches.
    static const QRegularExpression idForm(QStringLiteral("^[0-9]{2}[0-9A-Z]{13}$"));
    if (!transporterId.isEmpty() && !idForm.match(transporterId).hasMatch()) {
        problems << QStringLiteral("Transporter ID \"%1\" is not a GSTIN or enrolment number: left out.").arg(nicText(transporterId, 30));
        transporterId.clear();
    }
    // The transport document number takes letters, digits, "/" and "-"; its date is sent only when
    // it reads as a date.
    const QString storedDocNo = extraText(doc.extra, u"trans_doc_no").trimmed();
    QString transDocNo = storedDocNo;
    transDocNo.removeIf([](QChar c) { return !isAsciiAlnum(c) && c != u'/' && c != u'-'; });
    // "LR 12/34" is written as "LR12/34" and reported, as is anything cut at 15 characters.
    transDocNo = transDocNo.left(15);
    if (transDocNo != storedDocNo)
        problems << QStringLiteral("Transport document no. \"%1\" is written as \"%2\": the portal takes at most 15 "
                                   "letters, digits, / and -.")
                        .arg(nicText(storedDocNo, 30), transDocNo);
    QString transDocDate;
    if (const QString stored = extraText(doc.extra, u"trans_doc_date").trimmed(); !stored.isEmpty()) {
        // ISO is tried on the first ten characters so a stored date-time also reads; otherwise the
        // whole text is tried as dd/MM/yyyy.
        QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(stored, QStringLiteral("dd/MM/yyyy"));
        if (d.isValid())
            transDocDate = nicDate(d);
        else
            problems << QStringLiteral("Transport document date \"%1\" is not a date: left out.").arg(nicText(stored, 30));
    }
    QString mode;
    // A vehicle with no stored mode is taken as road, code 1. With neither, mode stays empty and
    // transMode is left out of the bill.
    if (const QString stored = extraText(doc.extra, u"transport_mode"); !vehicle.isEmpty() || !stored.isEmpty())
        mode = transMode(stored.isEmpty() ? QStringLiteral("road") : stored);

    qint64 distance = 0;
    {
        const QString text = extraText(doc.extra, u"distance_km").trimmed();
        bool ok = false;
        // Whole numbers are taken as they are; "12.6" rounds to 13. Text that is no number, or a
        // double of 10^12 or more, becomes 0, so the cast cannot overflow.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) {
            distance = whole;
        } else {
            const double real = text.toDouble(&ok);
            distance = ok && std::isfinite(real) && std::fabs(real) < 1e12 ? qint64(std::round(real)) : 0;
        }
    }

    // The document's own delivery pincode wins over the party's.
    std::optional<qint64> toPin = intOf(extraText(doc.extra, u"to_pincode"));
    if (!toPin && party)
        toPin = intOf(party->pincode.value_or(QString()));

    QString toStateText;
    // The state comes from the buyer's GSTIN first, then the party's state code, then the place of
    // supply.
    if (const auto s = constants::stateFromGstin(QStringView(buyerGstin)))
        toStateText = *s;
    else if (party && party->stateCode)
        toStateText = *party->stateCode;
    else
        toStateText = pos;
    const auto toState = intOf(toStateText);

    // Shipping address first, then the document's billing address, then the party's.
    QString toAddr = doc.shippingAddress.value_or(QString()).trimmed();
    if (toAddr.isEmpty()) {
        if (doc.billingAddress)
            toAddr = *doc.billingAddress;
        else if (party && party->billingAddress)
            toAddr = *party->billingAddress;
    }

    const auto fromPin = intOf(biz.pincode.value_or(QString()));
    const auto fromState = intOf(biz.stateCode.value_or(QString()));
    // None of these checks stops the bill; each only adds a note.
    if (!constants::isValidGstin(bizGstin))
        problems << QStringLiteral("Business GSTIN missing or invalid.");
    if (!sixDigits(fromPin))
        problems << QStringLiteral("Business pincode missing.");
    if (!sixDigits(toPin))
        problems << QStringLiteral("Party pincode missing.");
    if (!toState)
        problems << QStringLiteral("Party state missing.");
    if (vehicle.isEmpty() && transporterId.isEmpty())
        problems << QStringLiteral("Vehicle no. and transporter ID missing (Part-B must be filled on the portal).");
    // The portal takes 0 to 4,000 km; anything else would have the whole file refused, so it is sent as
    // 0 (the portal works it out from the pincodes) and named for the owner to correct on the bill.
    if (distance < 0 || distance > maxDistanceKm) {
        problems << (distance < 0 ? QStringLiteral("Distance %1 km is below zero: sent as 0, so the portal will calculate "
                                                   "it from the pincodes. Correct it on the bill.")
                                  : QStringLiteral("Distance %1 km is over the portal's limit of 4,000 km: sent as 0, so the "
                                                   "portal will calculate it from the pincodes. Correct it on the bill."))
                        .arg(distance);
        distance = 0;
    } else if (distance < 1) {
        problems << QStringLiteral("Distance not set: the portal will calculate it from the pincodes.");
    }
    if (doc.total < 50000)
        problems << QStringLiteral("Value is below ₹50,000: an e-way bill is optional.");
    if (!buyerGstin.isEmpty() && !buyerValid)
        problems << QStringLiteral("Party GSTIN \"%1\" is not valid, sent as URP.").arg(buyerGstin);

    const bool challan = doc.type == DocType::challan;
    // CHL for challans; otherwise INV when regular is set and BIL when it is not.
    const QString docType = challan ? QStringLiteral("CHL") : regular ? QStringLiteral("INV") : QStringLiteral("BIL");
    bool subOk = false;
    // A stored sub-type that does not parse as an integer falls back to 8 for challans and 1 for
    // sales.
    int subType = extraText(doc.extra, u"sub_supply_type").trimmed().toInt(&subOk);
    if (!subOk)
        subType = challan ? 8 : 1;

    PortalJson b = PortalJson::object();
    b.add(QStringLiteral("userGstin"), bizGstin);
    b.add(QStringLiteral("supplyType"), "O");
    b.add(QStringLiteral("subSupplyType"), subType);
    if (subType == 8) {
        const QString desc = extraText(doc.extra, u"sub_supply_desc");
        // A stored description is used whenever the key exists, even if empty; it is cut to 20
        // characters.
        b.add(QStringLiteral("subSupplyDesc"), nicText(doc.extra.contains(u"sub_supply_desc") ? desc : QStringLiteral("Delivery challan"), 20));
    }
    b.add(QStringLiteral("docType"), docType);
    b.add(QStringLiteral("docNo"), portalNumber(doc.number));
    b.add(QStringLiteral("docDate"), nicDate(doc.date.date()));
    b.add(QStringLiteral("transType"), 1);
    b.add(QStringLiteral("fromGstin"), bizGstin);
    b.add(QStringLiteral("fromTrdName"), nicText(biz.name, 100));
    b.add(QStringLiteral("fromAddr1"), nicText(biz.address.value_or(QString()), 120));
    b.add(QStringLiteral("fromAddr2"), "");
    b.add(QStringLiteral("fromPlace"), nicText(biz.city.value_or(QString()), 50));
    b.add(QStringLiteral("fromPincode"), fromPin.value_or(0));
    b.add(QStringLiteral("fromStateCode"), fromState.value_or(0));
    b.add(QStringLiteral("actualFromStateCode"), fromState.value_or(0));
    // A missing or invalid GSTIN is sent as URP.
    b.add(QStringLiteral("toGstin"), buyerValid ? buyerGstin : QStringLiteral("URP"));
    const QString partyName = doc.partyName.value_or(QString());
    // A blank party name is sent as "Cash sale".
    b.add(QStringLiteral("toTrdName"), nicText(partyName.trimmed().isEmpty() ? QStringLiteral("Cash sale") : partyName, 100));
    b.add(QStringLiteral("toAddr1"), nicText(toAddr, 120));
    b.add(QStringLiteral("toAddr2"), "");
    b.add(QStringLiteral("toPlace"), nicText(party ? party->city.value_or(QString()) : QString(), 50));
    b.add(QStringLiteral("toPincode"), toPin.value_or(0));
    b.add(QStringLiteral("toStateCode"), toState.value_or(0));
    const auto actualTo = intOf(pos);
    // The place of supply's digits win; without any, the billing state code is repeated.
    b.add(QStringLiteral("actualToStateCode"), actualTo ? *actualTo : toState.value_or(0));
    // Goods-only figures: service lines and charges are counted in OthValue, not here.
    b.add(QStringLiteral("totalValue"), jn(sum.txval));
    b.add(QStringLiteral("cgstValue"), jn(sum.camt));
    b.add(QStringLiteral("sgstValue"), jn(sum.samt));
    b.add(QStringLiteral("igstValue"), jn(sum.iamt));
    b.add(QStringLiteral("cessValue"), jn(sum.csamt));
    b.add(QStringLiteral("OthValue"), jn(other));
    b.add(QStringLiteral("totInvValue"), jn(doc.total));
    // The bulk schema takes the mode and the distance as integers, and no mode at all when Part-B is
    // left for the portal.
    if (!mode.isEmpty())
        b.add(QStringLiteral("transMode"), mode.toInt());
    // Always sent, as 0 when the distance was reset or never set.
    b.add(QStringLiteral("transDistance"), distance);
    b.add(QStringLiteral("transporterName"), nicText(transporterName, 100));
    b.add(QStringLiteral("transporterId"), transporterId);
    b.add(QStringLiteral("transDocNo"), transDocNo);
    b.add(QStringLiteral("transDocDate"), transDocDate);
    b.add(QStringLiteral("vehicleNo"), vehicle);
    b.add(QStringLiteral("vehicleType"), "R");
    b.add(QStringLiteral("itemList"), std::move(items));
    return b;
}

} // namespace

ExportResult buildEwayJson(Repo& repo, const QString& businessId, const QList<QString>& docIds)
{
    ExportResult result;
    // `result` is passed in so `portalEntries` can fill it. Its json is assigned only afterwards,
    // overwriting any value it held.
    PortalJson bills = portalEntries(repo, businessId, docIds, result, ewayBill);
    result.json = PortalJson::object();
    result.json.add(QStringLiteral("version"), "1.0.0621");
    result.json.add(QStringLiteral("billLists"), std::move(bills));
    return result;
}

} // namespace gst_export
