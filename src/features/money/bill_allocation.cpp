/*
 * Spreads a payment's typed amount over a party's open bills, keeping each row's amount, tick and
 * field text in step. load() or loadRows() builds the rows: each bill's balance is what is unpaid
 * on it plus what the edited payment already settles on it, bills the payment settled in full are
 * read back by id, and all rows are ordered by date then sequence. While automatic,
 * setAmountText() re-runs autoAllocate(), which fills the chosen bill first and then the rest
 * oldest first; toggle() and typeRow() switch automatic off. amount(), allocated() and advance()
 * reparse and re-sum on every call, so saveError() and allocations() always see the rows as they
 * stand.
 */
#include "features/money/bill_allocation.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "ui/controls/helpers.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace money {

namespace {

// Amounts closer than this to zero, or to each other, count as equal.
constexpr double paisa = 0.009;

} // namespace

// Keeps only the calendar day of each date; a missing due date stays missing rather than becoming
// an invalid QDate.
OpenBill::OpenBill(const Doc& doc)
    : OpenBill(doc.id, doc.type, doc.number, doc.seq, doc.date.date(),
               doc.dueDate ? std::optional(doc.dueDate->date()) : std::nullopt, doc.total, doc.paid)
{
}

OpenBill::OpenBill(QString id_, DocType type_, QString number_, qint64 seq_, QDate date_, std::optional<QDate> dueDate_,
                   double total_, double paid_)
    : id(std::move(id_)), type(type_), number(std::move(number_)), seq(seq_), date(date_), dueDate(dueDate_),
      total(total_), paid(paid_)
{
}

bool OpenBill::isOverdue(const QDate& today) const
{
    // The document's own overdue rule decides, from type, total, paid and due date; the second
    // fact is left default-built.
    return Doc::isOverdueOf(Doc::PayFacts{type, {}, total, paid, dueDate}, today);
}

QString BillAllocation::numText(double amount)
{
    // Example: -1234.5 gives paise -123450, whole 1234 and cents 50, so the text is "-1234.50"; 7
    // gives "7", with no ".00".
    const double rounded = calc::round2(amount);
    // Written from whole paise: the spread writes a text for each of thousands of bills, and a general
    // decimal writer costs several times more. Amounts past what paise count exactly take that writer.
    if (std::abs(rounded) < 1e12) {
        const qint64 paise = std::llround(rounded * 100);
        qint64 whole = std::abs(paise) / 100;
        const int cents = int(std::abs(paise) % 100);
        // Written backwards into one buffer, so that the text costs one allocation.
        std::array<char16_t, 24> buffer{};
        // The 24 slots are enough for this branch: under 1e12 means at most 12 whole digits, a
        // dot, two cent digits and a sign.
        std::size_t at = buffer.size();
        if (cents != 0) {
            buffer[--at] = char16_t(u'0' + cents % 10);
            buffer[--at] = char16_t(u'0' + cents / 10);
            buffer[--at] = u'.';
        }
        // A do-while, so that a whole part of zero still writes one "0", as in "0.50".
        do {
            buffer[--at] = char16_t(u'0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        // The sign follows the rounded paise rather than the input, so an amount that rounds to
        // zero paise never shows as "-0".
        if (paise < 0)
            buffer[--at] = u'-';
        return QString(reinterpret_cast<const QChar*>(buffer.data() + at), qsizetype(buffer.size() - at));
    }
    // Above the exact-paise range, the general writer always gives two decimals; a ".00" is cut to
    // match the fast path.
    QString text = QString::number(rounded, 'f', 2);
    if (text.endsWith(QStringLiteral(".00")))
        text.chop(3);
    return text;
}

double BillAllocation::partyDue(std::optional<double> balance, const QString& direction)
{
    if (!balance)
        return 0;
    // Paying ("out") turns the sign round. A balance of -250 paying gives a due of 250; the same
    // balance receiving gives 0.
    const double due = direction == u"out" ? -*balance : *balance;
    return due > 0 ? calc::round2(due) : 0;
}

BillRow BillRow::offered(OpenBill bill)
{
    // Example: total 1180 with 400 paid offers a balance of 780.
    const double unpaid = calc::round2(bill.total - bill.paid);
    return BillRow{.doc = std::move(bill), .balance = unpaid};
}

void BillAllocation::load(const QList<OpenBill>& open, const Allocations& existing,
                          const std::function<std::optional<Doc>(const QString&)>& readDoc, bool keep)
{
    QList<BillRow> rows;
    rows.reserve(open.size());
    for (const OpenBill& bill : open)
        rows.append(BillRow::offered(bill));
    // Left empty when readDoc is empty, and loadRows then skips the bills that are not among the
    // open ones.
    std::function<std::optional<OpenBill>(const QString&)> readBill;
    if (readDoc)
        readBill = [&readDoc](const QString& id) -> std::optional<OpenBill> {
            auto doc = readDoc(id);
            return doc ? std::optional<OpenBill>(*doc) : std::nullopt;
        };
    loadRows(std::move(rows), existing, readBill, keep);
}

void BillAllocation::loadRows(QList<BillRow> open, const Allocations& existing,
                              const std::function<std::optional<OpenBill>(const QString&)>& readBill, bool keep)
{
    rows_ = std::move(open);
    // Amounts for the same bill are summed: entries of 100 and 50 for one bill raise its balance,
    // and its kept amount, by 150.
    QHash<QString, double> stored;
    for (const auto& [docId, amount] : existing)
        stored[docId] += amount;
    if (!stored.isEmpty()) {
        QSet<QString> offered;
        for (BillRow& row : rows_) {
            offered.insert(row.doc.id);
            // The edited payment's own share is added back, since saving again replaces that share
            // instead of adding to it.
            if (const auto it = stored.constFind(row.doc.id); it != stored.constEnd())
                row.balance = calc::round2(row.balance + *it);
        }
        // A bill the edited payment settles in full is no longer open, yet the payment may still settle it.
        for (const auto& [docId, amount] : existing) {
            // Marking each id as offered means a bill listed twice in `existing` is read, and
            // appended, only once.
            if (offered.contains(docId) || !readBill)
                continue;
            offered.insert(docId);
            auto bill = readBill(docId);
            if (!bill)
                continue;
            BillRow row = BillRow::offered(std::move(*bill));
            row.balance = calc::round2(row.balance + stored.value(docId, 0));
            rows_.append(std::move(row));
        }
    }
    const auto older = [](const BillRow& a, const BillRow& b) {
        if (a.doc.date != b.doc.date)
            return a.doc.date < b.doc.date;
        return a.doc.seq < b.doc.seq;
    };
    // The open bills come in this order already; only bills read besides them need a place.
    if (!std::is_sorted(rows_.cbegin(), rows_.cend(), older))
        std::stable_sort(rows_.begin(), rows_.end(), older);
    for (BillRow& row : rows_) {
        // Bills that are missing from `existing` start at 0. A kept amount that is 0 or negative
        // stays unticked, with empty text.
        row.amount = keep && !stored.isEmpty() ? calc::round2(stored.value(row.doc.id, 0)) : 0;
        row.selected = row.amount > paisa;
        row.text = row.amount > 0 ? numText(row.amount) : QString();
    }
}

void BillAllocation::setAmountText(const QString& text)
{
    amountText_ = text;
    if (auto_)
        autoAllocate();
}

void BillAllocation::autoOldestFirst()
{
    auto_ = true;
    autoAllocate();
}

void BillAllocation::autoAllocate()
{
    double remaining = amount();
    const auto give = [&](int i) {
        // Once 0.009 or less is left, each further row gets 0. Example: 500 over balances 300 and
        // 400 gives 300, then 200.
        const double take = remaining <= paisa ? 0 : std::min(rows_[i].balance, remaining);
        setRow(i, take);
        remaining = calc::round2(remaining - take);
    };
    // -1 matches no index, so when no docId is set or found, the loop below gives to every row in
    // order.
    qsizetype first = -1;
    if (docId_) {
        const auto found = std::find_if(rows_.cbegin(), rows_.cend(),
                                        [this](const BillRow& row) { return row.doc.id == *docId_; });
        if (found != rows_.cend()) {
            first = found - rows_.cbegin();
            give(int(first));
        }
    }
    for (int i = 0; i < rows_.size(); ++i)
        if (i != first)
            give(i);
}

void BillAllocation::toggle(int row, bool on)
{
    if (row < 0 || row >= rows_.size())
        return;
    auto_ = false;
    if (!on) {
        setRow(row, 0);
        return;
    }
    // Cleared first so that allocated() leaves out this row's old amount when working out what is
    // left.
    setRow(row, 0);
    const double left = calc::round2(amount() - allocated());
    const double balance = rows_[row].balance;
    // Example: paying 1000 with 700 already on other bills, a balance of 500 takes 300. With
    // nothing left, it takes the whole 500 instead.
    setRow(row, left > paisa && left < balance ? left : balance);
    // A whole-balance take can pass the payment; the typed amount is then raised to the new total,
    // without starting a new spread.
    if (allocated() > amount() + paisa)
        amountText_ = numText(allocated());
}

void BillAllocation::typeRow(int row, const QString& text)
{
    if (row < 0 || row >= rows_.size())
        return;
    auto_ = false;
    BillRow& r = rows_[row];
    r.text = text;
    // The amount may exceed the balance or the payment here; tooMuch() and saveError() report
    // that, and nothing clamps it.
    r.amount = calc::round2(ui::parseNum(text));
    r.selected = r.amount > paisa;
}

void BillAllocation::setRow(int row, double amount)
{
    BillRow& r = rows_[row];
    r.amount = calc::round2(amount);
    r.selected = r.amount > paisa;
    // An amount of 0.009 or less leaves the field empty rather than showing "0".
    r.text = r.selected ? numText(r.amount) : QString();
}

double BillAllocation::amount() const
{
    // Parsed afresh from the typed text on each call, so text that does not parse counts as
    // whatever ui::parseNum gives for it.
    return calc::round2(ui::parseNum(amountText_));
}

double BillAllocation::allocated() const
{
    double sum = 0;
    for (const BillRow& row : rows_)
        if (row.selected)
            sum += row.amount;
    return calc::round2(sum);
}

double BillAllocation::advance() const
{
    return calc::round2(amount() - allocated());
}

bool BillAllocation::tooMuch(int row) const
{
    // An index out of range counts as not too much; a cent of slack allows for rounding.
    return row >= 0 && row < rows_.size() && rows_[row].amount > rows_[row].balance + paisa;
}

QString BillAllocation::saveError(bool hasParty) const
{
    // The checks run in a fixed order and only the first failure is returned, so a missing party
    // hides every other problem.
    if (!hasParty)
        return i18n::tr(QStringLiteral("Select a party"));
    if (amount() <= 0)
        return i18n::tr(QStringLiteral("Enter an amount"));
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].selected && tooMuch(i))
            return rows_[i].doc.number + QStringLiteral(": ")
                + i18n::tr(QStringLiteral("amount is more than the bill balance"));
    if (allocated() > amount() + paisa)
        return i18n::tr(QStringLiteral("Settled amount is more than the payment amount"));
    return {};
}

Allocations BillAllocation::allocations() const
{
    Allocations out;
    for (const BillRow& row : rows_)
        if (row.selected && row.amount > paisa)
            out.emplace_back(row.doc.id, calc::round2(row.amount));
    return out;
}

} // namespace money
