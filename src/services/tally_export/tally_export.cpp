/*
 * Turns a business's GST documents and payments for a date range into an XML import envelope of
 * accounting vouchers, written to a device as it is made. TallyLedgers maps fourteen keys to the
 * ledger names the vouchers post to, and reads and writes them as JSON. writeTallyXml loads the
 * GST book one calendar month at a time. Writer turns each document or payment into merged,
 * balanced ledger entries and appends their escaped XML to its body. That body is flushed as UTF-8
 * either straight to Output (sales, payments, envelope) or to one Spill per later group (credit
 * notes, purchases, debit notes), which is copied out after the last month, so the file holds each
 * group in date order.
 */
#include "services/tally_export/tally_export.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/money_records.h"
#include "data/repo.h"
#include "services/gst_export/gstbook.h"

#include <QBuffer>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <memory>

// Both field() and toJson() walk this array by index, so the order of its entries is also the
// order of the pointers in field().
const std::array<std::pair<QStringView, QStringView>, 14> TallyLedgers::labels{{
    {u"sales", u"Sales ledger"},
    {u"purchase", u"Purchase ledger"},
    {u"salesReturn", u"Sales return ledger"},
    {u"purchaseReturn", u"Purchase return ledger"},
    {u"cgst", u"CGST ledger"},
    {u"sgst", u"SGST ledger"},
    {u"igst", u"IGST ledger"},
    {u"cess", u"Cess ledger"},
    {u"roundOff", u"Round off ledger"},
    {u"cash", u"Cash ledger"},
    {u"bank", u"Bank ledger (UPI, card, bank, cheque)"},
    {u"discount", u"Discount ledger (loyalty)"},
    {u"charges", u"Other charges ledger"},
    {u"cashParty", u"Party ledger for walk-in sales"},
}};

QString* TallyLedgers::field(QStringView key)
{
    // Listed in the same order as labels, so index i of one names field i of the other; a new key
    // must go at the same position in both.
    QString* fields[] = {&sales, &purchase, &salesReturn, &purchaseReturn, &cgst, &sgst, &igst,
                         &cess,  &roundOff, &cash,        &bank,           &discount, &charges, &cashParty};
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i].first == key)
            return fields[i];
    return nullptr;
}

QString TallyLedgers::get(QStringView key) const
{
    // The lookup only returns a pointer, and it is only read through here, so the const_cast lets
    // get() reuse field().
    const QString* f = const_cast<TallyLedgers*>(this)->field(key);
    return f ? *f : QString();
}

void TallyLedgers::set(QStringView key, const QString& name)
{
    if (QString* f = field(key))
        *f = name;
}

JsonMap TallyLedgers::toJson() const
{
    JsonMap out;
    // Iterating labels makes the stored keys follow label order, with splitByRate added after
    // them.
    for (const auto& [key, label] : labels)
        out.insert(key.toString(), get(key));
    out.insert(QStringLiteral("splitByRate"), splitByRate);
    return out;
}

TallyLedgers TallyLedgers::fromJson(const QVariant& value)
{
    TallyLedgers out;
    // Accepts a JSON object or a variant map; any other value, including an invalid one, yields
    // all defaults.
    QJsonObject o;
    if (value.typeId() == QMetaType::QJsonObject)
        o = value.toJsonObject();
    else if (value.typeId() == QMetaType::QVariantMap)
        o = QJsonObject::fromVariantMap(value.toMap());
    else
        return out;
    for (const auto& [key, label] : labels) {
        const QJsonValue v = o.value(key);
        // The stored name is trimmed, so "  Sales A/c " becomes "Sales A/c"; a blank or non-string
        // value keeps the default.
        if (v.isString() && !v.toString().trimmed().isEmpty())
            out.set(key, v.toString().trimmed());
    }
    // Only a JSON boolean true turns splitting on; the string "true" or the number 1 compare
    // unequal and leave it false.
    out.splitByRate = o.value(QLatin1String("splitByRate")) == QJsonValue(true);
    return out;
}

namespace tally_export {

namespace {

// True for every character appendEscaped must replace, keep specially or drop; tab, line feed and
// carriage return are included (below 0x20) but are copied back unchanged.
bool needsCare(char16_t u)
{
    return u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'' || (u >= 0xD800 && u <= 0xDFFF)
           || u == 0xFFFE || u == 0xFFFF;
}

// Appends the text escaped; runs of ordinary characters are copied whole.
void appendEscaped(QString& out, QStringView text)
{
    // Start of the run of ordinary characters not yet copied to out.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (!needsCare(u))
            continue;
        // Copies the pending run before handling the special character; for "A&B", i = 1 appends
        // "A", then "&amp;", and the final run appends "B".
        out += text.mid(plain, i - plain);
        plain = i + 1;
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); continue;
        case u'<': out += QLatin1String("&lt;"); continue;
        case u'>': out += QLatin1String("&gt;"); continue;
        case u'"': out += QLatin1String("&quot;"); continue;
        case u'\'': out += QLatin1String("&apos;"); continue;
        case u'\t':
        case u'\n':
        case u'\r': out += c; continue;
        // Anything reaching past the switch is skipped, because plain already points past it,
        // unless it starts a valid surrogate pair.
        default: break;
        }
        // A surrogate pair is one character and stays; a lone half, like a control character or
        // U+FFFE/U+FFFF, is not allowed in XML 1.0 and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            // Moves the run start past the low half too, so the pair is not copied a second time.
            plain = i + 1;
        }
    }
    // The run after the last special character, or the whole text when there was none.
    out += text.mid(plain);
}

} // namespace

QString xmlEscape(QStringView text)
{
    QString out;
    // Reserves the input length; entities can make the result longer, and dropped characters
    // shorter.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

namespace {

// One ledger entry; a negative amount is a debit, a positive one a credit.
struct Entry {
    QString ledger;
    double amount = 0;
    // A party entry is never merged with a non-party entry of the same name, and it is never
    // dropped for being zero.
    bool isParty = false;
    QString billRef{}; // empty: no bill allocation
};

// "yyyyMMdd", without parsing a format for each of a year's vouchers.
QString tallyDate(const QDate& d)
{
    // An invalid date gives an empty DATE and EFFECTIVEDATE.
    if (!d.isValid())
        return {};
    char buf[16];
    // Zero-padded to four, two and two digits, so the text always has eight digits for a
    // four-digit year.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

// The amount as the package reads it: two decimals, a point, no grouping.
QString amountText(double amount)
{
    // A negative amount that rounds to zero compares equal to 0, so it prints as "0.00" and not
    // "-0.00".
    const double r = calc::round2(amount);
    // QString::number, not printf: the C library follows the user's locale, which may write a comma.
    return QString::number(r == 0 ? 0.0 : r, 'f', 2);
}

// partyName is tested with isNull, so an empty but non-null name still writes the party tags; the
// other optional fields are omitted when empty.
struct VoucherHead {
    QString type;
    QDate date;
    QString number;
    QString partyName{};
    QString gstin{};
    QString pos{};
    QString reference{};
    QDate refDate{};
    QString narration{};
};

// Keeps body, count and byType across calls; writeTallyXml reads these public fields directly and
// clears body after each flush.
class Writer {
public:
    explicit Writer(const TallyLedgers& l) : ledgers(l) {}

    void voucher(const VoucherHead& h, const std::vector<Entry>& raw)
    {
        // Entries of one ledger and side become one, at the place of the first.
        std::vector<Entry> entries;
        // Merging searches linearly per entry; two lines posting 9.00 and 4.50 to "CGST" become
        // one CGST entry of 13.50 at the first one's place.
        for (const Entry& e : raw) {
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& m) { return m.ledger == e.ledger && m.isParty == e.isParty; });
            if (it == entries.end())
                entries.push_back(e);
            else
                it->amount += e.amount;
        }
        // Non-party entries that round below a paisa are removed; the party entry always stays.
        std::erase_if(entries, [](const Entry& e) { return !e.isParty && std::fabs(calc::round2(e.amount)) < 0.01; });
        // Sums the amounts as they will be printed, so the rounding of each entry is taken into
        // account.
        double residue = 0;
        for (const Entry& e : entries)
            residue += calc::round2(e.amount);
        residue = calc::round2(residue);
        // Example: entries -118.00, 100.00, 9.00 and 8.99 leave a residue of -0.01, so the
        // round-off ledger gets +0.01 and the printed amounts sum to zero.
        if (std::fabs(residue) >= 0.01) {
            // An existing non-party round-off entry absorbs the residue; otherwise a new one is
            // appended last.
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return !e.isParty && e.ledger == ledgers.roundOff; });
            if (it != entries.end())
                it->amount -= residue;
            else
                entries.push_back(Entry{ledgers.roundOff, -residue});
        }

        // Counted before any text is written; byType keeps types in order of first use via a
        // linear search.
        ++count;
        auto t = std::find_if(byType.begin(), byType.end(), [&](const auto& p) { return p.first == h.type; });
        if (t == byType.end())
            byType.emplace_back(h.type, 1);
        else
            ++t->second;

        // Written in long constant runs: a year holds a hundred thousand vouchers.
        const QString type = xmlEscape(h.type);
        const QString date = tallyDate(h.date);
        const auto esc = Escaped::yes;
        QString& b = body;
        b += QStringView(u"    <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n     <VOUCHER VCHTYPE=\"");
        b += type;
        b += QStringView(u"\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">\n      <DATE>");
        b += date;
        b += QStringView(u"</DATE>\n      <EFFECTIVEDATE>");
        b += date;
        b += QStringView(u"</EFFECTIVEDATE>\n      <VOUCHERTYPENAME>");
        b += type;
        b += QStringView(u"</VOUCHERTYPENAME>\n      <VOUCHERNUMBER>");
        appendEscaped(b, h.number);
        b += QStringView(u"</VOUCHERNUMBER>\n");
        // REFERENCEDATE is written only together with a non-empty reference.
        if (!h.reference.isEmpty()) {
            tag(6, u"REFERENCE", h.reference, esc);
            if (h.refDate.isValid())
                tag(6, u"REFERENCEDATE", tallyDate(h.refDate));
        }
        if (!h.partyName.isNull()) {
            tag(6, u"PARTYLEDGERNAME", h.partyName, esc);
            tag(6, u"PARTYNAME", h.partyName, esc);
            tag(6, u"BASICBUYERNAME", h.partyName, esc);
        }
        if (!h.gstin.isEmpty())
            tag(6, u"PARTYGSTIN", h.gstin, esc);
        // The state tags appear only when pos maps to a non-empty name through
        // constants::stateName.
        if (const QString state = h.pos.isEmpty() ? QString() : constants::stateName(QStringView(h.pos));
            !state.isEmpty()) {
            tag(6, u"PLACEOFSUPPLY", state, esc);
            tag(6, u"STATENAME", state, esc);
            tag(6, u"COUNTRYOFRESIDENCE", u"India");
        }
        if (!h.narration.isEmpty())
            tag(6, u"NARRATION", h.narration, esc);
        b += QStringView(u"      <PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>\n      <ISINVOICE>No</ISINVOICE>\n");
        for (const Entry& e : entries) {
            // Formatted once and reused for the entry amount and its bill allocation, so the two
            // always match.
            const QString amount = amountText(e.amount);
            b += QStringView(u"      <ALLLEDGERENTRIES.LIST>\n       <LEDGERNAME>");
            appendEscaped(b, e.ledger);
            // Deemed positive goes by the amount before rounding.
            b += e.amount < 0 ? QStringView(u"</LEDGERNAME>\n       <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>\n")
                              : QStringView(u"</LEDGERNAME>\n       <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>\n");
            b += e.isParty ? QStringView(u"       <ISPARTYLEDGER>Yes</ISPARTYLEDGER>\n       <AMOUNT>")
                           : QStringView(u"       <ISPARTYLEDGER>No</ISPARTYLEDGER>\n       <AMOUNT>");
            b += amount;
            b += QStringView(u"</AMOUNT>\n");
            // Only party entries of named parties carry a bill reference, which docVoucher sets to
            // the document number.
            if (!e.billRef.isEmpty()) {
                b += QStringView(u"       <BILLALLOCATIONS.LIST>\n        <NAME>");
                appendEscaped(b, e.billRef);
                b += QStringView(u"</NAME>\n        <BILLTYPE>New Ref</BILLTYPE>\n        <AMOUNT>");
                b += amount;
                b += QStringView(u"</AMOUNT>\n       </BILLALLOCATIONS.LIST>\n");
            }
            b += QStringView(u"      </ALLLEDGERENTRIES.LIST>\n");
        }
        b += QStringView(u"     </VOUCHER>\n    </TALLYMESSAGE>\n");
    }

    // s is +1 for sales and debit notes and -1 for credit notes and purchases. A sale of 118 with
    // taxable 100 and CGST and SGST 9 each gives party -118 (debit), Sales +100, CGST +9 and SGST
    // +9; s = -1 flips every sign.
    void docVoucher(const GstDoc& d, const QString& type, const QString& valueLedger, int s)
    {
        const GstHead& doc = d.doc;
        QString party = doc.partyName.value_or(QString()).trimmed();
        // A document without a party name posts to the walk-in party ledger, and the bill
        // reference is left empty for that ledger.
        if (party.isEmpty())
            party = ledgers.cashParty;
        std::vector<Entry> entries;
        entries.push_back(Entry{party, doc.total * -s, true, party == ledgers.cashParty ? QString() : doc.number});
        for (const GstLine& l : d.lines) {
            // Charge lines always post to the charges ledger, whatever splitByRate says.
            QString ledger = ledgers.charges;
            if (!l.isCharge)
                ledger = ledgers.splitByRate ? valueLedger + QStringLiteral(" @ ") + calc::qtyStr(l.rate) + u'%'
                                             : valueLedger;
            entries.push_back(Entry{ledger, l.taxable * s});
            const std::pair<const QString*, double> taxes[] = {
                {&ledgers.cgst, l.cgst}, {&ledgers.sgst, l.sgst}, {&ledgers.igst, l.igst}, {&ledgers.cess, l.cess}};
            // Zero tax amounts add no entry.
            for (const auto& [name, amount] : taxes)
                if (amount != 0)
                    entries.push_back(Entry{*name, amount * s});
        }
        // Loyalty redemption posts on the side opposite the value ledger, reducing the value
        // balanced by the party.
        if (doc.loyaltyRedeemed != 0)
            entries.push_back(Entry{ledgers.discount, -s * doc.loyaltyRedeemed});
        if (doc.roundOff != 0)
            entries.push_back(Entry{ledgers.roundOff, s * doc.roundOff});

        VoucherHead h{type, doc.date, doc.number, party, d.ctin(), d.pos};
        // The supplier invoice number is preferred, and the original document number is used only
        // when that is empty.
        h.reference = doc.extra.value(u"supplier_invoice_no").toString();
        if (h.reference.isEmpty())
            h.reference = doc.extra.value(u"original_number").toString();
        // A missing date, or one not in yyyy-MM-dd form, gives an invalid date, so no
        // REFERENCEDATE is written.
        h.refDate = QDate::fromString(doc.extra.value(u"supplier_invoice_date").toString(), QStringLiteral("yyyy-MM-dd"));
        h.narration = doc.type.shortLabel() + u' ' + doc.number;
        if (const QString notes = doc.notes.value_or(QString()).trimmed(); !notes.isEmpty())
            h.narration += QStringLiteral(" · ") + notes;
        voucher(h, entries);
    }

    void paymentVoucher(const Payment& p)
    {
        // A payment without a party name writes no voucher and is not counted.
        const QString party = p.partyName.value_or(QString()).trimmed();
        if (party.isEmpty())
            return;
        // Only mode "cash" posts to the cash ledger; every other mode posts to the bank ledger.
        const QString money = p.mode == u"cash" ? ledgers.cash : ledgers.bank;
        // Any direction other than "in" is treated as a payment. A receipt credits the party and
        // debits the money ledger.
        const bool in = p.direction == u"in";
        VoucherHead h{in ? QStringLiteral("Receipt") : QStringLiteral("Payment"), p.date.date(), p.number.value_or(QString()),
                      party};
        h.narration = constants::modeLabel(p.mode);
        if (const QString ref = p.reference.value_or(QString()); !ref.isEmpty())
            h.narration += QStringLiteral(" · ") + ref;
        if (const QString note = p.note.value_or(QString()); !note.isEmpty())
            h.narration += QStringLiteral(" · ") + note;
        voucher(h, {Entry{party, in ? p.amount : -p.amount, true}, Entry{money, in ? -p.amount : p.amount}});
    }

    const TallyLedgers& ledgers;
    QString body;
    int count = 0;
    std::vector<std::pair<QString, int>> byType;

private:
    enum class Escaped { no, yes };
    // Indents go up to eight blanks.
    void tag(int indent, QStringView name, QStringView value, Escaped escaped = Escaped::no)
    {
        // The indent is cut from eight blanks, so an indent above eight still gives eight.
        body += QStringView(u"        ").left(indent);
        body += u'<';
        body += name;
        body += u'>';
        if (escaped == Escaped::yes)
            appendEscaped(body, value);
        else
            body += value;
        body += QStringView(u"</");
        body += name;
        body += QStringView(u">\n");
    }
};

} // namespace

namespace {

// Text reaches its file in pieces of about this many characters, so a year's vouchers are never held
// whole.
constexpr qsizetype flushChars = 256 * 1024;

// The file being written: bytes go straight to the device, and the first characters are kept for a
// preview.
class Output {
public:
    // keepChars of 0 keeps no preview text at all.
    Output(QIODevice& device, qsizetype keepChars) : device_(device), keep_(keepChars) {}

    // Empty chunks are ignored; a short write throws, leaving what was written before in the
    // device.
    void write(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        if (device_.write(bytes) != bytes.size())
            throw AppError(QStringLiteral("Could not write the voucher file: %1").arg(device_.errorString()));
        if (head_.size() < keep_) {
            // A UTF-16 unit takes at most four UTF-8 bytes, so four bytes per missing character
            // always suffice. The stateful decoder carries a multi-byte sequence cut at the end of
            // one chunk into the next.
            head_ += QString(decoder_(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), (keep_ - head_.size()) * 4))));
            if (head_.size() > keep_)
                head_.truncate(keep_);
        }
    }
    [[nodiscard]] QString head() const { return head_; }

private:
    QIODevice& device_;
    qsizetype keep_;
    QString head_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
};

// A group of vouchers that comes later in the file than it is made (the credit notes are made month by
// month beside the sales): held in memory while small, then in a temporary file.
class Spill {
public:
    // Bytes stay in memory while the total is at most 4 MiB. The first write past that moves the
    // memory contents to a temporary file, and every later write goes there, keeping the byte
    // order.
    void write(const QByteArray& bytes)
    {
        if (!file_ && memory_.size() + bytes.size() <= memoryBytes) {
            memory_ += bytes;
            return;
        }
        if (!file_) {
            file_ = std::make_unique<QTemporaryFile>();
            if (!file_->open())
                throw AppError(QStringLiteral("Could not write the voucher file: %1").arg(file_->errorString()));
            put_(memory_);
            memory_.clear();
        }
        put_(bytes);
    }

    // The temporary file is rewound and copied in pieces of 1 MiB, so it is never read whole.
    void copyTo(Output& out)
    {
        if (!file_) {
            out.write(memory_);
            return;
        }
        file_->seek(0);
        while (!file_->atEnd())
            out.write(file_->read(1024 * 1024));
    }

private:
    static constexpr qsizetype memoryBytes = 4 * 1024 * 1024;
    void put_(const QByteArray& bytes)
    {
        if (file_->write(bytes) != bytes.size())
            throw AppError(QStringLiteral("Could not write the voucher file: %1").arg(file_->errorString()));
    }
    QByteArray memory_;
    std::unique_ptr<QTemporaryFile> file_;
};

// The range cut into calendar months (the first and last cut to the range): a month of documents is
// what is held at a time.
std::vector<std::pair<QDate, QDate>> months(const QDate& from, const QDate& to)
{
    // An invalid or reversed range is returned as one unchanged pair, so documents and payments
    // are still queried once with it.
    std::vector<std::pair<QDate, QDate>> out;
    if (!from.isValid() || !to.isValid() || from > to) {
        out.emplace_back(from, to);
        return out;
    }
    for (QDate first = from; first <= to;) {
        // The day before the first of the next month; a range from the 15th of one month to the
        // 10th of the next gives two chunks, the second starting on the 1st.
        const QDate monthEnd = QDate(first.year(), first.month(), 1).addMonths(1).addDays(-1);
        const QDate last = std::min(monthEnd, to);
        out.emplace_back(first, last);
        first = last.addDays(1);
    }
    return out;
}

} // namespace

TallyExport writeTallyXml(Repo& repo, const QString& businessId, const QDate& from, const QDate& to,
                          const TallyLedgers& ledgers, const Include& include, QIODevice& device, qsizetype keepChars,
                          std::atomic<double>* progress)
{
    Output out(device, keepChars);
    Writer w(ledgers);
    // Works with Output and Spill alike, since both take UTF-8 bytes through write().
    const auto flushTo = [&w](auto& sink) {
        sink.write(w.body.toUtf8());
        w.body.clear();
    };
    const auto report = [progress](double done) {
        if (progress)
            progress->store(done);
    };

    const std::vector<std::pair<QDate, QDate>> chunks = months(from, to);
    // The months are walked twice when payments are included; with 12 months that gives 24 steps,
    // so the third month of documents reports 0.125.
    const double steps = double(chunks.size()) * (include.payments ? 2 : 1);
    // Credit notes, purchases and debit notes are held here so each group follows all the sales in
    // the file.
    Spill credit, purchase, debit;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const GstBook book = gst_export::loadGstBook(repo, businessId, chunks[i].first, chunks[i].second);
        // The envelope head is written with the first month because it needs the business name
        // from the book; months always yields at least one chunk.
        if (i == 0) {
            w.body += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ENVELOPE>\n <HEADER>\n"
                                    "  <TALLYREQUEST>Import Data</TALLYREQUEST>\n </HEADER>\n <BODY>\n  <IMPORTDATA>\n"
                                    "   <REQUESTDESC>\n    <REPORTNAME>Vouchers</REPORTNAME>\n    <STATICVARIABLES>\n");
            w.body += QLatin1String("     <SVCURRENTCOMPANY>") + xmlEscape(book.business.name)
                      + QLatin1String("</SVCURRENTCOMPANY>\n");
            w.body += QLatin1String("    </STATICVARIABLES>\n   </REQUESTDESC>\n   <REQUESTDATA>\n");
        }
        // Each group keeps the book's order across the months: the sales go to the file as they are
        // made, the later groups wait in their spills.
        const auto group = [&](const std::vector<GstDoc>& docs, const QString& type, const QString& ledger, int sign,
                               auto& sink) {
            for (const GstDoc& d : docs) {
                w.docVoucher(d, type, ledger, sign);
                // Flushes mid-group once the body reaches flushChars, so the text of a month is
                // never held whole.
                if (w.body.size() >= flushChars)
                    flushTo(sink);
            }
            flushTo(sink);
        };
        if (include.sales)
            group(book.sales, QStringLiteral("Sales"), ledgers.sales, +1, out);
        else
            flushTo(out);
        if (include.notes)
            group(book.saleReturns, QStringLiteral("Credit Note"), ledgers.salesReturn, -1, credit);
        if (include.purchases)
            group(book.purchases, QStringLiteral("Purchase"), ledgers.purchase, -1, purchase);
        if (include.notes)
            group(book.purchaseReturns, QStringLiteral("Debit Note"), ledgers.purchaseReturn, +1, debit);
        report(double(i + 1) / steps);
    }
    // The spills are emptied in this order, after all the sales, so the file holds sales, credit
    // notes, purchases and then debit notes.
    credit.copyTo(out);
    purchase.copyTo(out);
    debit.copyTo(out);
    if (include.payments) {
        for (size_t i = 0; i < chunks.size(); ++i) {
            // Newest first from the repository: walked backwards, oldest first.
            const QList<Payment> payments =
                repo.payments(businessId, PaymentQuery{.from = chunks[i].first, .to = chunks[i].second});
            // Payments come after every document group, one month at a time.
            for (auto it = payments.crbegin(); it != payments.crend(); ++it) {
                w.paymentVoucher(*it);
                if (w.body.size() >= flushChars)
                    flushTo(out);
            }
            report(double(chunks.size() + i + 1) / steps);
        }
    }
    // Closes the envelope opened in the first month; the final flush also writes any payment text
    // still held.
    w.body += QLatin1String("   </REQUESTDATA>\n  </IMPORTDATA>\n </BODY>\n</ENVELOPE>\n");
    flushTo(out);
    report(1.0);

    TallyExport result;
    // Only the first keepChars characters are kept; the full text is only in the device.
    result.xml = out.head();
    result.count = w.count;
    result.byType = std::move(w.byType);
    return result;
}

TallyExport buildTallyXml(Repo& repo, const QString& businessId, const QDate& from, const QDate& to,
                          const TallyLedgers& ledgers, const Include& include)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // keepChars 0 keeps no preview, and the whole buffer is decoded into xml below instead.
    TallyExport result = writeTallyXml(repo, businessId, from, to, ledgers, include, buffer, 0);
    result.xml = QString::fromUtf8(buffer.data());
    return result;
}

} // namespace tally_export
