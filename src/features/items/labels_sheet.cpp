/*
 * Implements the widget-free label sheet and the small helpers around it: the fixed layout table,
 * reading the "ids" query and the copies text, the proposed copies, and the batch chooser's text.
 * Rows enter through open or add, and both add overloads refuse an item already on the sheet.
 * Edits go through row-index setters that quietly ignore an index out of range. labels() and
 * previewKey() both read each row's copies through copiesOf, so a row whose text reads as 0 is
 * left out of the PDF requests but still shows in the key.
 */
#include "features/items/labels_sheet.h"

#include "data/repo.h"

#include <algorithm>
#include <cmath>

namespace items {

namespace {

// The cap applies both to a typed copies text and to the proposed copies, so one row never asks
// for more than 999 labels.
constexpr int maxCopies = 999;

} // namespace

const QList<LabelLayoutChoice>& labelLayouts()
{
    // Built once on the first call; the reference returned stays valid for the program's life, and
    // setLayout accepts only keys found here.
    static const QList<LabelLayoutChoice> layouts{
        {QStringLiteral("a4_24"), QStringLiteral("A4 sheet · 24 labels (3 x 8)")},
        {QStringLiteral("a4_40"), QStringLiteral("A4 sheet · 40 labels (4 x 10)")},
        {QStringLiteral("a4_65"), QStringLiteral("A4 sheet · 65 labels (5 x 13)")},
        {QStringLiteral("roll_50x25"), QStringLiteral("Label roll · 50 x 25 mm")},
        {QStringLiteral("roll_38x25"), QStringLiteral("Label roll · 38 x 25 mm")},
    };
    return layouts;
}

QStringList labelIdsOf(const QString& idsText)
{
    QStringList ids;
    // Only the blank test trims, so "a, b" gives "a" and " b", and ",a,,  ," gives just "a".
    for (const QString& piece : idsText.split(u','))
        if (!piece.trimmed().isEmpty())
            ids.append(piece);
    return ids;
}

int copiesOf(const QString& text)
{
    bool ok = false;
    // Read wide, so that a long run of digits counts as "many" rather than "not a number".
    const qlonglong n = text.trimmed().toLongLong(&ok);
    // Anything that does not parse as a whole number counts as no labels: "3.5" and "abc" give 0,
    // while " 7 " gives 7.
    if (!ok)
        return 0;
    // Out-of-range values are clamped rather than refused: "-5" gives 0 and "123456" gives 999.
    return int(std::clamp<qlonglong>(n, 0, maxCopies));
}

int proposedCopies(const Item& item)
{
    // The negated test also sends a NaN stock to 1, since every comparison with NaN is false; a
    // stock of 0.5 gives 1 as well.
    if (item.type == u"service" || !item.trackStock || !(item.stock >= 1))
        return 1;
    // A stock of 12.7 proposes 12, and a stock of 5000 proposes 999.
    return int(std::clamp(std::floor(item.stock), 1.0, double(maxCopies)));
}

QString batchChoiceText(const Batch& batch, const QString& exp, const QDate& today)
{
    // With no expiry, or only blanks, the text is the bare batch number with no separator.
    if (!batch.expiryDate || batch.expiryDate->trimmed().isEmpty())
        return batch.batchNo;
    // Only the first ten characters are read, so the yyyy-MM-dd part of a longer timestamp still
    // parses.
    QDate date = QDate::fromString(batch.expiryDate->trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = today;
    return batch.batchNo + QStringLiteral(" · ") + exp + u' ' + date.toString(QStringLiteral("dd/MM/yyyy"));
}

void LabelSheet::open(Repo& repo, const QStringList& ids)
{
    // A repeated id adds one row, because add refuses an item already present.
    for (const QString& id : ids)
        if (const std::optional<Item> item = repo.item(id))
            add(repo, *item);
}

bool LabelSheet::add(Repo& repo, const Item& item)
{
    // Checked here before the batches are read, so a duplicate costs no database query; the
    // overload below repeats the check for direct callers.
    if (std::any_of(rows_.begin(), rows_.end(), [&](const LabelRow& r) { return r.item.id == item.id; }))
        return false;
    return add(item, item.trackBatch ? repo.batches(item.id, true) : QList<Batch>{});
}

bool LabelSheet::add(const Item& item, QList<Batch> inStockBatches)
{
    if (std::any_of(rows_.begin(), rows_.end(), [&](const LabelRow& r) { return r.item.id == item.id; }))
        return false;
    // The copies field starts as text, so the screen can show and edit it like anything typed.
    LabelRow row{.item = item, .copiesText = QString::number(proposedCopies(item)), .batches = std::move(inStockBatches), .chosen = std::nullopt};
    // The first batch in the order given is chosen; which batch that is depends on how the caller
    // ordered the list.
    if (!row.batches.isEmpty())
        row.chosen = row.batches.first();
    rows_.append(std::move(row));
    return true;
}

void LabelSheet::remove(int row)
{
    // An index out of range is ignored rather than treated as an error.
    if (row >= 0 && row < rows_.size())
        rows_.removeAt(row);
}

void LabelSheet::setCopiesText(int row, const QString& text)
{
    if (row >= 0 && row < rows_.size())
        rows_[row].copiesText = text;
}

void LabelSheet::setAllToOne()
{
    for (LabelRow& r : rows_)
        r.copiesText = QStringLiteral("1");
}

void LabelSheet::chooseBatch(int row, const std::optional<QString>& batchId)
{
    if (row < 0 || row >= rows_.size())
        return;
    LabelRow& r = rows_[row];
    // Cleared first, so an id none of the row's batches carries leaves no batch rather than the
    // previous choice; if two batches share the id, the later one wins.
    r.chosen.reset();
    if (!batchId)
        return;
    for (const Batch& b : r.batches)
        if (b.id == *batchId)
            r.chosen = b;
}

void LabelSheet::setLayout(const QString& key)
{
    // Only keys from labelLayouts() are taken; anything else leaves layout_ as it was.
    for (const LabelLayoutChoice& l : labelLayouts())
        if (l.key == key)
            layout_ = key;
}

bool LabelSheet::isRoll() const
{
    return label_pdf::layout(layout_).roll;
}

int LabelSheet::total() const
{
    int sum = 0;
    // copies() counts an unreadable text as 0, so such rows add nothing to the sum.
    for (const LabelRow& r : rows_)
        sum += r.copies();
    return sum;
}

QList<label_pdf::LabelItem> LabelSheet::labels() const
{
    QList<label_pdf::LabelItem> out;
    for (const LabelRow& r : rows_) {
        const int copies = r.copies();
        // Rows with no copies produce no request, so the PDF never gets an empty entry.
        if (copies < 1)
            continue;
        label_pdf::LabelItem request{.item = r.item, .copies = copies};
        // Without a chosen batch the request's batch number and expiry keep their defaults.
        if (r.chosen) {
            request.batchNo = r.chosen->batchNo;
            request.expiry = r.chosen->expiryDate;
        }
        out.append(request);
    }
    return out;
}

QString LabelSheet::previewKey() const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList parts{layout_,
                      flag(options.showBusiness),
                      flag(options.showName),
                      flag(options.showPrice),
                      flag(options.showMrp),
                      flag(options.showCode)};
    for (const LabelRow& r : rows_)
        parts << r.item.id + u':' + QString::number(r.copies()) + u':' + (r.chosen ? r.chosen->id : QStringLiteral("null"));
    return parts.join(u'|');
}

} // namespace items
