#include "services/gst_export/gstr1.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/db.h"
#include "data/repo.h"
#include "data/repo_checks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <utility>

namespace {

// Rates are looked up by value; a tenth of a thousandth of a percent tells every GST rate apart.
qint64 rateKey(double rate)
{
    return std::llround(rate * 10000);
}

// A B2CS row's key: supply type, place and rate.
struct B2csKey {
    bool isIgst;
    QString pos;
    qint64 rate;
    friend bool operator==(const B2csKey&, const B2csKey&) = default;
};

size_t qHash(const B2csKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.isIgst, key.pos, key.rate);
}

// B2CS rows in first-met order, found again by supply type, place and rate.
class B2csTable {
public:
    explicit B2csTable(QList<B2csRow>& rows) : rows_(rows) {}

    void add(const GstDoc& doc, int sign)
    {
        for (const auto& [rate, amt] : doc.rateSums()) {
            const B2csKey key{doc.doc.isIgst, doc.pos, rateKey(rate)};
            auto it = index_.constFind(key);
            if (it == index_.constEnd()) {
                rows_.append(B2csRow{.isIgst = doc.doc.isIgst, .pos = doc.pos, .rate = rate});
                it = index_.insert(key, rows_.size() - 1);
            }
            rows_[*it].amt.add(amt, sign);
        }
    }

    // Adds the row's amounts to the row of the same key, made when new.
    void add(const B2csRow& row)
    {
        const B2csKey key{row.isIgst, row.pos, rateKey(row.rate)};
        auto it = index_.constFind(key);
        if (it == index_.constEnd()) {
            rows_.append(B2csRow{.isIgst = row.isIgst, .pos = row.pos, .rate = row.rate});
            it = index_.insert(key, rows_.size() - 1);
        }
        rows_[*it].amt.add(row.amt);
    }

private:
    QList<B2csRow>& rows_;
    QHash<B2csKey, qsizetype> index_;
};

// The value a credit note to an unregistered buyer is judged by, and the limit in force for it: the
// invoice it was made from when known, else its own total and date.
bool isCdnur(const GstBook& book, const GstDoc& note)
{
    double value = note.doc.total;
    QDate date = note.doc.date;
    if (note.doc.refDocId) {
        if (const auto it = book.origTotals.constFind(*note.doc.refDocId); it != book.origTotals.constEnd())
            value = *it;
        if (const auto it = book.origDates.constFind(*note.doc.refDocId); it != book.origDates.constEnd())
            date = *it;
    }
    return value > gst_export::b2clLimit(date);
}

// Problem lines with the document each was made from, kept side by side.
struct Problems {
    QStringList& lines;
    QList<ProblemDoc>& docs;

    void add(const QString& line, const ProblemDoc& doc = {})
    {
        lines << line;
        docs << doc;
    }
    void add(const QString& line, const GstDoc& d) { add(line, ProblemDoc{d.doc.id, d.doc.partyId}); }
};

// A number the portal files write otherwise (`written`, its portal number): cut, or with characters
// dropped.
void warnLongNumber(Problems& warnings, const GstDoc& d, const QString& written)
{
    const QString& number = d.doc.number;
    if (number.size() > gst_export::maxDocNumber && written == number.left(gst_export::maxDocNumber))
        warnings.add(number
                         + QStringLiteral(": number is longer than %1 characters; the portal files keep only the first %1.")
                               .arg(gst_export::maxDocNumber),
                     d);
    else
        warnings.add(number + QStringLiteral(": ") + gst_export::numberProblem(number), d);
}

// Documents whose numbers the portal reads as one (cut to the same 16 characters, or typed twice): the
// portal refuses the file, so each later one is named with the first.
class RepeatedNumbers {
public:
    // `key`: the number's portal number key.
    void add(const GstDoc& d, const QString& key)
    {
        if (key.isEmpty())
            return;
        // A year of numbers is kept as hashes of their keys beside their text in one block, and the
        // repeats are found once at the end: a map of texts would hold more than the return itself.
        const size_t hash = qHash(key);
        const qsizetype at = numbers_.size();
        append(d.doc.number);
        entries_.push_back(Entry{hash, quint32(at), quint32(numbers_.size() - at)});
        // Only a document whose key's hash was met before can be the later of a repeat, so only such
        // documents keep their id for the problem line: a year's ids would outweigh its numbers.
        if (seen_.meet(hash)) {
            const qsizetype idAt = numbers_.size();
            append(d.doc.id);
            ids_.push_back(KeptId{quint32(entries_.size() - 1), quint32(idAt), quint32(numbers_.size() - idAt)});
        }
        seen_.fit(entries_);
    }

    // One problem for each number whose key an earlier number had, naming the first of those, in the
    // order of the later numbers; each made from the later document.
    void warnings(Problems& out) const
    {
        std::vector<quint32> order(entries_.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return entries_[a].hash < entries_[b].hash; });
        std::vector<std::pair<quint32, quint32>> repeats; // later, first
        for (size_t i = 0; i < order.size();) {
            size_t end = i + 1;
            while (end < order.size() && entries_[order[end]].hash == entries_[order[i]].hash)
                ++end;
            for (size_t k = i + 1; k < end; ++k) {
                const QString key = gst_export::portalNumberKey(numberAt(order[k]));
                for (size_t m = i; m < k; ++m)
                    if (gst_export::portalNumberKey(numberAt(order[m])) == key) {
                        repeats.emplace_back(order[k], order[m]);
                        break;
                    }
            }
            i = end;
        }
        std::sort(repeats.begin(), repeats.end());
        for (const auto& [later, first] : repeats)
            out.add(gst_export::repeatedNumberProblem(numberAt(later), numberAt(first)), ProblemDoc{.docId = idAt(later)});
    }

private:
    struct Entry {
        size_t hash;
        quint32 at;
        quint32 size; // of the number
    };
    // The id of an entry's document, kept in the same block.
    struct KeptId {
        quint32 entry;
        quint32 at;
        quint32 size;
    };

    // The hashes met so far, one bit each in a table many times their number: a hash met before is
    // always found, one never met is taken for met only now and then (when another hash has its bit).
    class SeenHashes {
    public:
        // Whether the hash may have been met before; it counts as met from now on.
        bool meet(size_t hash)
        {
            const quint64 bit = slot(hash);
            quint64& word = bits_[bit / 64];
            const quint64 mask = quint64(1) << (bit % 64);
            const bool met = (word & mask) != 0;
            word |= mask;
            return met;
        }
        // Grows the table when the entries fill more than a sixteenth of it, so that a hash never met
        // is seldom taken for met: the bits are set again from every entry's hash.
        void fit(const std::vector<Entry>& entries)
        {
            if (entries.size() * 16 <= bits_.size() * 64)
                return;
            while (quint64(1) << shift_ < entries.size() * 32)
                ++shift_;
            bits_.assign(size_t(1) << (shift_ - 6), 0);
            for (const Entry& e : entries)
                meet(e.hash);
        }

    private:
        // The hash's bit, from its high bits after a multiplication that spreads every bit of it.
        [[nodiscard]] quint64 slot(size_t hash) const { return (quint64(hash) * 0x9E3779B97F4A7C15ULL) >> (64 - shift_); }

        static constexpr int firstShift = 10;
        int shift_ = firstShift; // the table holds 2^shift_ bits
        std::vector<quint64> bits_ = std::vector<quint64>(size_t(1) << (firstShift - 6), 0);
    };

    void append(const QString& text)
    {
        // Numbers are almost always ASCII: copied byte by byte without a UTF-8 text made for each.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            for (const QChar c : text)
                numbers_.append(char(c.unicode()));
        } else {
            numbers_ += text.toUtf8();
        }
    }
    [[nodiscard]] QString numberAt(quint32 i) const
    {
        return QString::fromUtf8(numbers_.constData() + entries_[i].at, entries_[i].size);
    }
    // The id of the entry's document; every later entry of a repeat has one kept (its hash was met).
    [[nodiscard]] QString idAt(quint32 i) const
    {
        const auto it = std::lower_bound(ids_.begin(), ids_.end(), i, [](const KeptId& k, quint32 entry) { return k.entry < entry; });
        Q_ASSERT(it != ids_.end() && it->entry == i);
        if (it == ids_.end() || it->entry != i)
            return {};
        return QString::fromUtf8(numbers_.constData() + it->at, it->size);
    }

    std::vector<Entry> entries_;
    std::vector<KeptId> ids_; // by entry
    SeenHashes seen_;
    QByteArray numbers_;
};

// A document kept for a return's tables: its head and its lines summed per rate, which is all the
// tables and the portal file read of it.
GstDoc summed(const GstDoc& d, QSet<QString>& places)
{
    // A place is kept once: a year's documents name a few dozen.
    auto place = places.constFind(d.pos);
    if (place == places.constEnd())
        place = places.insert(d.pos);
    GstDoc k{.doc = GstHead(), .pos = *place};
    k.doc.type = d.doc.type;
    k.doc.number = d.doc.number;
    k.doc.date = d.doc.date;
    k.doc.partyName = d.doc.partyName;
    k.doc.partyGstin = d.doc.partyGstin;
    k.doc.isIgst = d.doc.isIgst;
    k.doc.total = d.doc.total;
    if (d.doc.type == DocType::saleReturn) // a credit note's table names the invoice it reverses
        k.doc.extra = d.doc.extra;
    const GstDoc::RateSums sums = d.rateSums();
    k.lines.reserve(sums.size());
    for (const auto& [rate, amt] : sums)
        k.lines.append(GstLine{.qty = amt.qty, .rate = rate, .taxable = amt.txval, .igst = amt.iamt, .cgst = amt.camt,
                               .sgst = amt.samt, .cess = amt.csamt});
    return k;
}

struct Nature {
    DocType type;
    int docNum;
    const char* description;
};

const Nature natures[] = {
    {DocType::sale, 1, "Invoices for outward supply"},
    {DocType::saleReturn, 5, "Credit Note"},
    {DocType::challan, 12, "Delivery Challan in cases other than by way of supply"},
};

// Sorts the documents of a period into the GSTR-1 tables one at a time, in the book's order, sales and
// sale returns mixed. The returns are summed apart and added after the sales, so that the tables come
// out as if every sale came first: rows in the order sales first met them, then those only returns
// met. `keep` gives the document the tables point to (the book's own, or a copy that outlives the walk).
class Gstr1Fold {
public:
    explicit Gstr1Fold(Gstr1& r)
        : r_(r), warnings_{r.warnings, r.warningDocs}, home_(gst_export::pad2(r.book->business.stateCode)), b2cs_(r.b2cs),
          noteB2cs_(noteB2csRows_)
    {
    }

    template <class Keep>
    void add(const GstDoc& d, Keep keep)
    {
        if (d.doc.type == DocType::sale)
            sale(d, keep);
        else if (d.doc.type == DocType::saleReturn)
            saleReturn(d, keep);
    }

    void finish(QList<DocSeries> series)
    {
        if (const QString p = gst_export::businessGstinProblem(r_.book->gstin()); !p.isEmpty()) {
            r_.warnings.prepend(p);
            r_.warningDocs.prepend(ProblemDoc{});
        }
        r_.warnings << noteLines_;
        r_.warningDocs << noteDocs_;
        sales_.warnings(warnings_);
        notes_.warnings(warnings_);
        r_.net = salesNet_;
        r_.net.add(notesNet_, -1);
        for (const B2csRow& row : noteB2csRows_)
            b2cs_.add(row);
        for (const auto& [from, to] : {std::pair{&noteHsnB2b_, &r_.hsnB2b}, std::pair{&noteHsnB2c_, &r_.hsnB2c}})
            for (const HsnRow& row : from->rows())
                to->rowFor(row.hsn, row.uqc, row.rate, row.desc).amt.add(row.amt);
        r_.b2cs.removeIf([](const B2csRow& row) {
            return std::abs(row.amt.txval) < 0.005 && std::abs(row.amt.tax()) < 0.005;
        });
        r_.docs = std::move(series);
        for (const QString& p : r_.hsnProblems(false))
            warnings_.add(p);
    }

private:
    template <class Keep>
    void sale(const GstDoc& d, Keep keep)
    {
        ++r_.invoices;
        salesNet_.add(d.totals());
        const QString ctin = d.ctin();
        const bool registered = constants::isValidGstin(ctin);
        if (!ctin.isEmpty() && !registered)
            warnings_.add(d.doc.number + QStringLiteral(": GSTIN \"") + ctin
                              + QStringLiteral("\" is not valid, reported as unregistered (B2C)."),
                          d);
        if (d.pos.isEmpty())
            warnings_.add(d.doc.number + QStringLiteral(": place of supply missing."), d);
        if (std::any_of(d.lines.begin(), d.lines.end(), [](const GstLine& l) { return !l.isCharge && l.hsn.isEmpty(); }))
            warnings_.add(d.doc.number + QStringLiteral(": HSN/SAC missing on some items."), d);
        numberChecks(d, warnings_, sales_);

        if (registered) {
            r_.b2b.push_back(keep(d));
            gst_export::addHsn(r_.hsnB2b, d, 1);
            return;
        }
        const bool inter = d.doc.isIgst || (!d.pos.isEmpty() && !home_.isEmpty() && d.pos != home_);
        if (inter && d.doc.total > gst_export::b2clLimit(d.doc.date))
            r_.b2cl.push_back(keep(d));
        else
            b2cs_.add(d, 1);
        gst_export::addHsn(r_.hsnB2c, d, 1);
    }

    template <class Keep>
    void saleReturn(const GstDoc& d, Keep keep)
    {
        ++r_.notes;
        notesNet_.add(d.totals());
        numberChecks(d, noteWarnings_, notes_);
        if (constants::isValidGstin(d.ctin())) {
            r_.cdnr.push_back(keep(d));
            gst_export::addHsn(noteHsnB2b_, d, -1);
            return;
        }
        // Only the note's own inter-state flag counts here: a note follows the invoice it reverses.
        if (d.doc.isIgst && isCdnur(*r_.book, d)) {
            r_.cdnur.push_back(keep(d));
        } else {
            r_.cdnB2cs.push_back(keep(d));
            noteB2cs_.add(d, -1);
        }
        gst_export::addHsn(noteHsnB2c_, d, -1);
    }

    static void numberChecks(const GstDoc& d, Problems& warnings, RepeatedNumbers& seen)
    {
        const QString written = gst_export::portalNumber(d.doc.number);
        if (written != d.doc.number)
            warnLongNumber(warnings, d, written);
        if (!d.doc.charges.isEmpty())
            for (const QString& charge : gst_export::chargesWithoutHsn(d))
                warnings.add(gst_export::chargeHsnProblem(d.doc.number, charge), d);
        // A code stored before codes were checked, or brought back by a restore.
        QStringList badCodes;
        for (const GstLine& l : d.lines)
            if (!l.hsn.isEmpty() && !checks::isHsnCode(l.hsn) && !badCodes.contains(l.hsn))
                badCodes << l.hsn;
        for (const QString& code : badCodes)
            warnings.add(d.doc.number + QStringLiteral(": HSN/SAC \"") + code
                             + QStringLiteral("\" is not 2 to 8 digits; the portal refuses the file"),
                         d);
        seen.add(d, written.toUpper());
    }

    Gstr1& r_;
    Problems warnings_;
    QString home_;
    B2csTable b2cs_;
    QList<B2csRow> noteB2csRows_;
    B2csTable noteB2cs_;
    HsnTable noteHsnB2b_;
    HsnTable noteHsnB2c_;
    // The credit notes' problems, listed after the sales'.
    QStringList noteLines_;
    QList<ProblemDoc> noteDocs_;
    Problems noteWarnings_{noteLines_, noteDocs_};
    TaxAmt salesNet_;
    TaxAmt notesNet_;
    RepeatedNumbers sales_;
    RepeatedNumbers notes_;
};

} // namespace

size_t qHash(const HsnTable::Key& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.hsn, key.uqc, key.rate);
}

HsnRow& HsnTable::rowFor(const QString& hsn, const QString& uqc, double rate, const QString& desc)
{
    const Key key{hsn, uqc, rateKey(rate)};
    auto it = index_.constFind(key);
    if (it == index_.constEnd()) {
        rows_.append(HsnRow{.hsn = hsn, .desc = desc, .uqc = uqc, .rate = rate});
        it = index_.insert(key, rows_.size() - 1);
    }
    return rows_[*it];
}

QString HsnTable::uqcOf(const QString& unit)
{
    auto it = uqcs_.constFind(unit);
    if (it == uqcs_.constEnd())
        it = uqcs_.insert(unit, gst_export::uqcFor(unit));
    return *it;
}

QList<HsnRow> Gstr1::hsnAll() const
{
    return gst_export::mergeHsn(hsnB2b.rows() + hsnB2c.rows());
}

QStringList Gstr1::hsnProblems(bool splitHsn) const
{
    if (!splitHsn)
        return gst_export::hsnQtyProblems(hsnAll());
    QStringList out = gst_export::hsnQtyProblems(gst_export::mergeHsn(hsnB2b.rows()));
    // A code returned on both sides is one problem to mend.
    for (const QString& p : gst_export::hsnQtyProblems(gst_export::mergeHsn(hsnB2c.rows())))
        if (!out.contains(p))
            out << p;
    return out;
}

namespace {

// The warnings for the file written with or without the HSN table split, each with its document: the
// rows of the table as one give way to those of its two parts, which name no document.
std::pair<QStringList, QList<ProblemDoc>> problemsFor(const Gstr1& g, bool splitHsn)
{
    std::pair<QStringList, QList<ProblemDoc>> out{g.warnings, g.warningDocs};
    if (!splitHsn)
        return out;
    auto& [lines, docs] = out;
    for (const QString& p : g.hsnProblems(false))
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i] == p && docs.value(i).docId.isEmpty()) {
                lines.removeAt(i);
                docs.removeAt(i);
                break;
            }
    Problems added{lines, docs};
    for (const QString& p : g.hsnProblems(true))
        added.add(p);
    return out;
}

} // namespace

QStringList Gstr1::warningsFor(bool splitHsn) const
{
    return problemsFor(*this, splitHsn).first;
}

QList<ProblemDoc> Gstr1::warningDocsFor(bool splitHsn) const
{
    return problemsFor(*this, splitHsn).second;
}

namespace gst_export {

QString businessGstinProblem(const QString& gstin)
{
    const QString g = gstin.trimmed();
    if (g.isEmpty())
        return QStringLiteral("Business GSTIN missing: add it in settings");
    if (!constants::isValidGstin(g.toUpper()))
        return QStringLiteral("Business GSTIN \"%1\" is not valid: correct it in settings").arg(g);
    return {};
}

double hsnQty(const HsnRow& row)
{
    return std::max(calc::round2(row.amt.qty, 3), 0.0);
}

QStringList hsnQtyProblems(const QList<HsnRow>& rows)
{
    QStringList out;
    for (const HsnRow& row : rows)
        if (calc::round2(row.amt.qty, 3) < 0)
            out << QStringLiteral("HSN %1 (%2, %3 %): more returned than sold this period; quantity written as 0")
                       .arg(row.hsn.isEmpty() ? QStringLiteral("—") : row.hsn, row.uqc, calc::qtyStr(row.rate));
    return out;
}

double b2clLimit(const QDate& invoiceDate)
{
    return invoiceDate.isValid() && invoiceDate < QDate(2024, 8, 1) ? 250000 : 100000;
}

QString chargeHsnProblem(const QString& number, const QString& charge)
{
    return number + QStringLiteral(": ") + charge.trimmed() + QStringLiteral(" has no HSN/SAC code; the portal refuses the file");
}

QStringList chargesWithoutHsn(const GstDoc& doc)
{
    QStringList out;
    for (const GstLine& l : doc.lines)
        if (l.isCharge && l.hsn.isEmpty())
            out << l.name;
    return out;
}

QString uqcFor(QStringView unit)
{
    const QString u = unit.trimmed().toString().toUpper();
    if (u.isEmpty())
        return QStringLiteral("OTH");
    return constants::uqcFor(u).value_or(QStringLiteral("OTH"));
}

void addHsn(HsnTable& table, const GstDoc& doc, int sign)
{
    for (const GstLine& line : doc.lines) {
        const QString uqc = line.isService ? QStringLiteral("NA") : table.uqcOf(line.unit);
        HsnRow& row = table.rowFor(line.hsn, uqc, line.rate, line.name);
        if (line.isService)
            row.amt.addValue(line, sign);
        else
            row.amt.addLine(line, sign);
    }
}

QList<HsnRow> mergeHsn(const QList<HsnRow>& rows)
{
    HsnTable merged;
    for (const HsnRow& r : rows)
        merged.rowFor(r.hsn, r.uqc, r.rate, r.desc).amt.add(r.amt);
    QList<HsnRow> out = merged.rows();
    std::stable_sort(out.begin(), out.end(), [](const HsnRow& a, const HsnRow& b) {
        const int c = a.hsn.compare(b.hsn);
        return c != 0 ? c < 0 : a.rate < b.rate;
    });
    return out;
}

Gstr1 buildGstr1(GstBookPtr bookPtr, QList<DocSeries> series)
{
    Gstr1 r;
    r.book = std::move(bookPtr);
    const GstBook& book = *r.book;
    Gstr1Fold fold(r);
    const auto inBook = [](const GstDoc& d) { return &d; };
    for (const GstDoc& d : book.sales)
        fold.add(d, inBook);
    for (const GstDoc& d : book.saleReturns)
        fold.add(d, inBook);
    fold.finish(std::move(series));
    return r;
}

Gstr1 gstr1Of(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    GstReader reader(repo, businessId, first, last);
    Gstr1 r;
    r.book = std::make_shared<const GstBook>(reader.head(false));
    // Kept in blocks of a fixed size, which never move once made, so the tables can point into them.
    auto kept = std::make_shared<std::vector<std::vector<GstDoc>>>();
    constexpr size_t block = 1024;
    QSet<QString> places;
    Gstr1Fold fold(r);
    const auto keep = [&kept, &places](const GstDoc& d) {
        if (kept->empty() || kept->back().size() == block) {
            kept->emplace_back();
            kept->back().reserve(block);
        }
        return &kept->back().emplace_back(summed(d, places));
    };
    reader.walk({DocType::sale, DocType::saleReturn}, [&](const GstDoc& d) { fold.add(d, keep); });
    r.kept = std::move(kept);
    fold.finish(docSeries(repo, businessId, first, last));
    return r;
}

QList<DocSeries> docSeries(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    // A series needs only its ends and its counts: the lowest sequence number (the first met of equals)
    // and the highest (the last met), so a year of numbers is never held. Rows of one series mostly
    // come one after another, and their numbers are kept as bytes until the end.
    struct Ends {
        qint64 firstSeq = 0;
        std::string from;
        qint64 lastSeq = 0;
        std::string to;
        int total = 0;
        int cancelled = 0;
    };
    const auto assign = [](std::string& to, QByteArrayView bytes) { to.assign(bytes.data(), size_t(bytes.size())); };
    QList<DocSeries> out;
    for (const Nature& n : natures) {
        // One series per prefix and financial year, in that order: numbering restarts every April, so a
        // range across 1 April holds two series of one prefix.
        std::map<std::pair<QString, QString>, Ends> series;
        std::string lastPrefix, lastFy;
        Ends* current = nullptr;
        repo.db().eachTyped(
            QStringLiteral("SELECT number, prefix, seq, fy, date, status = 'cancelled' OR deleted_at IS NOT NULL "
                           "FROM documents WHERE business_id = ? AND type = ? AND IFNULL(status, '') <> 'draft' "
                           "AND date >= ? AND date <= ?"),
            {businessId, DocType(n.type).code(), calc::ymd(first), calc::ymd(last)}, [&](const TypedRow& row) {
                const QByteArrayView prefix = row.utf8(1);
                const QByteArrayView fy = row.utf8(3);
                if (!current || fy.isEmpty() || prefix != QByteArrayView(lastPrefix) || fy != QByteArrayView(lastFy)) {
                    const QString fyText = fy.isEmpty() ? calc::finYear(row.day(4)) : row.text(3);
                    current = &series[{row.text(1), fyText}];
                    assign(lastPrefix, row.utf8(1));
                    assign(lastFy, row.utf8(3));
                }
                Ends& e = *current;
                const qint64 seq = row.integer(2);
                if (e.total == 0 || seq < e.firstSeq) {
                    e.firstSeq = seq;
                    assign(e.from, row.utf8(0));
                }
                if (e.total == 0 || seq >= e.lastSeq) {
                    e.lastSeq = seq;
                    assign(e.to, row.utf8(0));
                }
                ++e.total;
                e.cancelled += int(row.integer(5));
            });
        for (const auto& [key, e] : series)
            out.append(DocSeries{.docNum = n.docNum, .nature = QString::fromLatin1(n.description),
                                 .from = QString::fromStdString(e.from), .to = QString::fromStdString(e.to),
                                 .total = e.total, .cancelled = e.cancelled});
    }
    return out;
}

} // namespace gst_export
