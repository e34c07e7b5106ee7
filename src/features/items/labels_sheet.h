#pragma once

#include "core/item.h"
#include "core/money_records.h"
#include "services/label_pdf.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Repo;

namespace items {

// A sheet layout the label screen offers: its key and the name shown (never translated).
struct LabelLayoutChoice {
    QString key;
    QString label;
};

// The five layouts, in the order they are offered.
[[nodiscard]] const QList<LabelLayoutChoice>& labelLayouts();

// The item ids of the "ids" query text: split at ",", pieces blank after trimming dropped, the others
// kept as they are, in order.
[[nodiscard]] QStringList labelIdsOf(const QString& idsText);

// The number of labels a copies text asks for: the trimmed text as a whole number, 0 when it is not
// one, clamped to 0..999.
[[nodiscard]] int copiesOf(const QString& text);

// The copies proposed for a newly added item: its stock rounded down (1..999) for a stock-tracked
// product with at least 1 in stock, else 1.
[[nodiscard]] int proposedCopies(const Item& item);

// How a batch is named in the batch chooser: the number, and " · exp dd/MM/yyyy" when it has an
// expiry (an expiry that is not a date shows `today`). `exp` is the translated word.
[[nodiscard]] QString batchChoiceText(const Batch& batch, const QString& exp, const QDate& today);

// One item on the sheet: the item with its stock, the text of its copies field, its batches in stock
// (empty unless it tracks batches) and the batch printed on its labels.
struct LabelRow {
    Item item;
    QString copiesText;
    QList<Batch> batches;
    std::optional<Batch> chosen;

    [[nodiscard]] int copies() const { return copiesOf(copiesText); }
};

// What the label screen prints: its rows, the layout and the five switches. Keeps no widgets, so the
// screen's rules are tested without a window.
class LabelSheet {
public:
    static inline const QString defaultLayout = QStringLiteral("a4_40");

    // Adds a row for each id that names an item (deleted ones too), in order; ids naming none are
    // skipped. Database failures reach the caller.
    void open(Repo& repo, const QStringList& ids);
    // Adds a row for the item unless one holds it already (false then), reading its in-stock batches
    // when it tracks them and choosing the one that expires first.
    bool add(Repo& repo, const Item& item);
    // The same, with the batches already read (ordered as Repo::batches orders them).
    bool add(const Item& item, QList<Batch> inStockBatches);
    void remove(int row);
    void setCopiesText(int row, const QString& text);
    void setAllToOne();
    // The batch of the row with that id, or none for none or an id the row does not hold.
    void chooseBatch(int row, const std::optional<QString>& batchId);
    // A key of the five; an empty or unknown key keeps the current layout.
    void setLayout(const QString& key);

    [[nodiscard]] const QList<LabelRow>& rows() const { return rows_; }
    [[nodiscard]] const QString& layout() const { return layout_; }
    [[nodiscard]] bool isRoll() const;

    label_pdf::LabelOptions options;

    // The sum of the rows' copies.
    [[nodiscard]] int total() const;
    // One request per row with at least one copy, in row order, with the chosen batch's number and expiry.
    [[nodiscard]] QList<label_pdf::LabelItem> labels() const;
    // What the preview shows: the layout, the switches and each row's item, copies and batch. Two sheets
    // with the same key give the same PDF.
    [[nodiscard]] QString previewKey() const;

private:
    QList<LabelRow> rows_;
    QString layout_ = defaultLayout;
};

} // namespace items
