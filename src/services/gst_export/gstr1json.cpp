/*
 * Writes a GSTR-1 return as the portal's JSON, one piece at a time, into a PortalJsonSink.
 * writeGstr1 opens the root object and writes the header fields. It then writes each table that
 * has entries: B2B and CDNR grouped by buyer GSTIN, B2CL grouped by place of supply, and B2CS and
 * CDNUR as flat arrays, followed by the HSN table (merged or split) and the documents issued.
 * Every open on the sink must be matched by a close in reverse order. gstr1ToJson runs the same
 * writer into a PortalJsonTree and returns the finished tree.
 */
#include "services/gst_export/gstr1json.h"

#include <QHash>

#include <cmath>
#include <cstdio>

namespace gst_export {

namespace {

// Shared key for the rate field, which b2csJson, itmDet and hsnJson all write with 3 decimals.
const QString rt = QStringLiteral("rt");

PortalJson invoiceHead(const GstDoc& d)
{
    PortalJson inv = PortalJson::object();
    inv.add(QStringLiteral("inum"), portalNumber(d.doc.number));
    inv.add(QStringLiteral("idt"), gstnDate(d.doc.date));
    inv.add(QStringLiteral("val"), jn(d.doc.total));
    return inv;
}

// The note type is always "C", since only sale returns reach the note tables. Unlike invoiceHead,
// this leaves out "val", so each caller adds it after its own keys.
PortalJson noteHead(const GstDoc& d)
{
    PortalJson nt = PortalJson::object();
    nt.add(QStringLiteral("ntty"), "C");
    nt.add(QStringLiteral("nt_num"), portalNumber(d.doc.number));
    nt.add(QStringLiteral("nt_dt"), gstnDate(d.doc.date));
    return nt;
}

// Documents grouped under a key (a GSTIN or a place), groups in order of their first document, written
// as the array `name` of objects holding the key and the list of documents.
template <class KeyOf, class Make>
void grouped(PortalJsonSink& out, const QString& name, const std::vector<const GstDoc*>& docs, const QString& keyName,
             const QString& listName, KeyOf keyOf, Make make)
{
    // Groups keep the order in which their key is first met, and the hash maps a key to its
    // group's index. For example, documents with GSTINs A, B, A give A:[1st, 3rd] and then
    // B:[2nd].
    std::vector<std::pair<QString, std::vector<const GstDoc*>>> groups;
    QHash<QString, size_t> index;
    for (const GstDoc* d : docs) {
        const QString key = keyOf(*d);
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, groups.size());
            groups.emplace_back(key, std::vector<const GstDoc*>());
        }
        groups[*it].second.push_back(d);
    }
    // The nesting is array `name` → one object per group → the key field plus array `listName`.
    // The two closes inside the loop end the inner array and the group object, and the last close
    // ends `name`.
    out.open(true, name);
    for (const auto& [key, list] : groups) {
        out.open(false);
        out.put(key, keyName);
        out.open(true, listName);
        for (const GstDoc* d : list)
            out.put(make(*d));
        out.close();
        out.close();
    }
    out.close();
}

PortalJson hsnArray(const QList<HsnRow>& rows)
{
    PortalJson out = PortalJson::array();
    for (int i = 0; i < rows.size(); ++i)
        out.push(hsnJson(i, rows[i]));
    return out;
}

PortalJson b2csJson(const B2csRow& row)
{
    PortalJson o = PortalJson::object();
    // An inter-state row carries only IGST, so the CGST and SGST keys are written only for
    // intra-state rows.
    o.add(QStringLiteral("sply_ty"), row.isIgst ? "INTER" : "INTRA");
    o.add(QStringLiteral("pos"), row.pos);
    o.add(QStringLiteral("typ"), "OE");
    o.add(rt, jn(row.rate, 3));
    o.add(QStringLiteral("txval"), jn(row.amt.txval));
    o.add(QStringLiteral("iamt"), jn(row.amt.iamt));
    if (!row.isIgst) {
        o.add(QStringLiteral("camt"), jn(row.amt.camt));
        o.add(QStringLiteral("samt"), jn(row.amt.samt));
    }
    o.add(QStringLiteral("csamt"), jn(row.amt.csamt));
    return o;
}

PortalJson docIssue(const QList<DocSeries>& docs)
{
    // Series of the same nature share one array, in the order each nature was first met. "num"
    // counts within that nature, so the second series of nature 1 gets num 2.
    std::vector<std::pair<int, PortalJson>> natures;
    for (const DocSeries& s : docs) {
        auto it = std::find_if(natures.begin(), natures.end(), [&](const auto& n) { return n.first == s.docNum; });
        if (it == natures.end()) {
            natures.emplace_back(s.docNum, PortalJson::array());
            it = natures.end() - 1;
        }
        PortalJson o = PortalJson::object();
        o.add(QStringLiteral("num"), int(it->second.size()) + 1);
        o.add(QStringLiteral("from"), portalNumber(s.from));
        o.add(QStringLiteral("to"), portalNumber(s.to));
        o.add(QStringLiteral("totnum"), s.total);
        o.add(QStringLiteral("cancel"), s.cancelled);
        // For example, 10 numbers issued with 2 cancelled give net_issue 8.
        o.add(QStringLiteral("net_issue"), s.total - s.cancelled);
        it->second.push(std::move(o));
    }
    PortalJson det = PortalJson::array();
    for (auto& [num, list] : natures) {
        PortalJson n = PortalJson::object();
        n.add(QStringLiteral("doc_num"), num);
        n.add(QStringLiteral("docs"), std::move(list));
        det.push(std::move(n));
    }
    PortalJson out = PortalJson::object();
    out.add(QStringLiteral("doc_det"), std::move(det));
    return out;
}

} // namespace

QString gstnDate(const QDate& date)
{
    // An invalid date (including a null QDate) gives an empty string rather than a malformed date.
    if (!date.isValid())
        return {};
    char buf[16]; // formatted by hand: a format text parsed for each of a year's documents costs more than the rest
    // For example, 5 April 2024 becomes "05-04-2024".
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", date.day(), date.month(), date.year());
    return QString::fromLatin1(buf);
}

PortalJson itmDet(const TaxAmt& amt, double rate, bool igstOnly)
{
    PortalJson o = PortalJson::object();
    o.add(QStringLiteral("txval"), jn(amt.txval));
    o.add(rt, jn(rate, 3));
    o.add(QStringLiteral("iamt"), jn(amt.iamt));
    if (!igstOnly) {
        o.add(QStringLiteral("camt"), jn(amt.camt));
        o.add(QStringLiteral("samt"), jn(amt.samt));
    }
    o.add(QStringLiteral("csamt"), jn(amt.csamt));
    return o;
}

PortalJson itms(const GstDoc& doc, bool igstOnly)
{
    PortalJson out = PortalJson::array();
    for (const auto& [rate, amt] : doc.rateSums()) {
        PortalJson item = PortalJson::object();
        // The item number is the rate × 100, rounded, plus 1: rate 18 gives 1801, 0.25 gives 26
        // and 0 gives 1. llround keeps a product such as 17.999… from dropping a number.
        item.add(QStringLiteral("num"), qint64(std::llround(rate * 100)) + 1);
        item.add(QStringLiteral("itm_det"), itmDet(amt, rate, igstOnly));
        out.push(std::move(item));
    }
    return out;
}

PortalJson hsnJson(int index, const HsnRow& row)
{
    PortalJson o = PortalJson::object();
    o.add(QStringLiteral("num"), index + 1);
    o.add(QStringLiteral("hsn_sc"), row.hsn);
    o.add(QStringLiteral("desc"), clip(row.desc, 30));
    o.add(QStringLiteral("uqc"), row.uqc);
    // hsnQty writes 0 in place of a net quantity below 0, while the value and tax fields below
    // stay net.
    o.add(QStringLiteral("qty"), jn(hsnQty(row), 3));
    o.add(rt, jn(row.rate, 3));
    o.add(QStringLiteral("txval"), jn(row.amt.txval));
    o.add(QStringLiteral("iamt"), jn(row.amt.iamt));
    // HSN entries always carry CGST and SGST, even for IGST rows, unlike item detail and B2CS.
    o.add(QStringLiteral("camt"), jn(row.amt.camt));
    o.add(QStringLiteral("samt"), jn(row.amt.samt));
    o.add(QStringLiteral("csamt"), jn(row.amt.csamt));
    return o;
}

void writeGstr1(const Gstr1& g, const QString& fp, bool splitHsn, PortalJsonSink& out)
{
    out.open(false);
    // A return without a book is still written, with an empty GSTIN.
    out.put(g.book ? g.book->gstin() : QString(), QStringLiteral("gstin"));
    out.put(fp, QStringLiteral("fp"));
    out.put("GST3.2.1", QStringLiteral("version"));
    out.put("hash", QStringLiteral("hash"));

    const auto byCtin = [](const GstDoc& d) { return d.ctin(); };
    const auto byPos = [](const GstDoc& d) { return d.pos; };
    // A table's key is written only when the table has entries, so empty tables are absent from
    // the file.
    if (!g.b2b.empty())
        grouped(out, QStringLiteral("b2b"), g.b2b, QStringLiteral("ctin"), QStringLiteral("inv"), byCtin, [](const GstDoc& d) {
            PortalJson inv = invoiceHead(d);
            inv.add(QStringLiteral("pos"), d.pos);
            inv.add(QStringLiteral("rchrg"), "N");
            inv.add(QStringLiteral("inv_typ"), "R");
            inv.add(QStringLiteral("itms"), itms(d));
            return inv;
        });
    if (!g.b2cl.empty())
        grouped(out, QStringLiteral("b2cl"), g.b2cl, QStringLiteral("pos"), QStringLiteral("inv"), byPos, [](const GstDoc& d) {
            PortalJson inv = invoiceHead(d);
            inv.add(QStringLiteral("itms"), itms(d, true));
            return inv;
        });
    if (!g.b2cs.isEmpty()) {
        out.open(true, QStringLiteral("b2cs"));
        for (const B2csRow& row : g.b2cs)
            out.put(b2csJson(row));
        out.close();
    }
    if (!g.cdnr.empty())
        grouped(out, QStringLiteral("cdnr"), g.cdnr, QStringLiteral("ctin"), QStringLiteral("nt"), byCtin, [](const GstDoc& d) {
            PortalJson nt = noteHead(d);
            nt.add(QStringLiteral("pos"), d.pos);
            nt.add(QStringLiteral("rchrg"), "N");
            nt.add(QStringLiteral("inv_typ"), "R");
            nt.add(QStringLiteral("val"), jn(d.doc.total));
            nt.add(QStringLiteral("itms"), itms(d));
            return nt;
        });
    if (!g.cdnur.empty()) {
        out.open(true, QStringLiteral("cdnur"));
        for (const GstDoc* d : g.cdnur) {
            PortalJson nt = noteHead(*d);
            // These notes are inter-state and unregistered, so they are typed B2CL and written
            // with IGST only.
            nt.add(QStringLiteral("typ"), "B2CL");
            nt.add(QStringLiteral("pos"), d->pos);
            nt.add(QStringLiteral("val"), jn(d->doc.total));
            nt.add(QStringLiteral("itms"), itms(*d, true));
            out.put(std::move(nt));
        }
        out.close();
    }

    // In the split form, each side is merged on its own and gets its own key; the "hsn" object is
    // left out when both sides are empty. The single form writes the merged rows of both sides
    // under "data".
    if (splitHsn) {
        const QList<HsnRow> b2b = mergeHsn(g.hsnB2b.rows());
        const QList<HsnRow> b2c = mergeHsn(g.hsnB2c.rows());
        if (!b2b.isEmpty() || !b2c.isEmpty()) {
            PortalJson hsn = PortalJson::object();
            if (!b2b.isEmpty())
                hsn.add(QStringLiteral("hsn_b2b"), hsnArray(b2b));
            if (!b2c.isEmpty())
                hsn.add(QStringLiteral("hsn_b2c"), hsnArray(b2c));
            out.put(std::move(hsn), QStringLiteral("hsn"));
        }
    } else if (const QList<HsnRow> all = g.hsnAll(); !all.isEmpty()) {
        PortalJson hsn = PortalJson::object();
        hsn.add(QStringLiteral("data"), hsnArray(all));
        out.put(std::move(hsn), QStringLiteral("hsn"));
    }

    if (!g.docs.isEmpty())
        out.put(docIssue(g.docs), QStringLiteral("doc_issue"));
    // Closes the root object opened at the start of writeGstr1.
    out.close();
}

PortalJson gstr1ToJson(const Gstr1& g, const QString& fp, bool splitHsn)
{
    PortalJsonTree tree;
    // The tree collects the pieces in the same order the sink would have received them.
    writeGstr1(g, fp, splitHsn, tree);
    return tree.take();
}

} // namespace gst_export
