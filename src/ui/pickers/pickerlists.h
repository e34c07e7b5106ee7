#pragma once

#include "core/item.h"
#include "core/party.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

// The lists of the item and party choosers: the texts of a row, the models that read the records for
// a search text, and the painters of the rows.
namespace ui::pickers {

// The second line of an item row: the code, the stock with its unit (not for services) and the GST
// rate (when above 0), joined with " · ".
[[nodiscard]] QString itemDetail(const Item& item);
// The second line of a party row: its phone and GSTIN, those present, joined with " · ".
[[nodiscard]] QString partyDetail(const Party& party);
// The avatar letter: the name's first character in capitals, "?" for an empty name.
[[nodiscard]] QString partyInitial(const Party& party);
// What a party row shows of the balance: its size, and whether the party owes (to collect) or is owed
// (to pay); nothing when the size is under 0.01.
struct BalanceTag {
    double amount = 0;
    bool collect = true;
};
[[nodiscard]] std::optional<BalanceTag> partyBalance(const Party& party);
// The label of an add row: the translated label, then the search text in double quotation marks.
[[nodiscard]] QString addLabel(const QString& label, const QString& query);

// The records of the current search text, read a page at a time: the first page on every setQuery(),
// further pages as the view scrolls to them (fetchMore), and on reload() again as many rows as the list
// showed, so a revision change keeps the scroll position. A keystroke therefore never waits on reading
// a whole table.
template <typename Record>
class RecordListModel : public QAbstractListModel {
public:
    // Reads at most `limit` records of the search from `offset` on, in the list's order.
    using Fetch = std::function<QList<Record>(const QString& query, int offset, int limit)>;
    static constexpr int pageSize = 50;

    explicit RecordListModel(Fetch fetch, QObject* parent = nullptr) : QAbstractListModel(parent), fetch_(std::move(fetch)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    [[nodiscard]] const QString& query() const { return query_; }
    [[nodiscard]] const Record& at(int row) const { return records_.at(row); }
    // Makes text the search and reads its first page. Database errors propagate; the list keeps what
    // it showed.
    void setQuery(const QString& text)
    {
        QList<Record> fresh = fetch_(text, 0, pageSize);
        query_ = text;
        replace(std::move(fresh), pageSize);
    }
    // Reads the search again, as many rows as the list holds (at least a page).
    void reload()
    {
        const int wanted = std::max(pageSize, static_cast<int>(records_.size()));
        replace(fetch_(query_, 0, wanted), wanted);
    }
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && more_; }
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid() || !more_)
            return;
        const int from = static_cast<int>(records_.size());
        QList<Record> next = fetch_(query_, from, pageSize);
        more_ = next.size() >= pageSize;
        if (next.isEmpty())
            return;
        beginInsertRows({}, from, from + static_cast<int>(next.size()) - 1);
        records_.append(std::move(next));
        endInsertRows();
    }

private:
    void replace(QList<Record> fresh, int asked)
    {
        beginResetModel();
        more_ = fresh.size() >= asked;
        records_ = std::move(fresh);
        endResetModel();
    }

    Fetch fetch_;
    QString query_;
    QList<Record> records_;
    bool more_ = false;
};

// The roles the row painters read besides Qt::DisplayRole (the name).
enum Role {
    DetailRole = Qt::UserRole + 1, // the second line
    AmountRole,                    // the amount at the end, formatted; empty: none
    AlertRole,                     // items: low on stock (the second line in red)
    CollectRole,                   // parties: the amount is to collect (green) rather than to pay (red)
    InitialRole,                   // parties: the avatar letter
};

class ItemListModel : public RecordListModel<Item> {
public:
    // purchase: the amount is the purchase price, else the sale price.
    ItemListModel(Fetch fetch, bool purchase, QObject* parent = nullptr)
        : RecordListModel(std::move(fetch), parent), purchase_(purchase)
    {
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    bool purchase_;
};

class PartyListModel : public RecordListModel<Party> {
public:
    using RecordListModel::RecordListModel;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
};

// Paints a chooser row: the name over the detail line, the amount at the end; with avatar, a party
// row (letter in a disc, amount coloured with its caption under it).
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(bool avatar, QObject* parent = nullptr) : QStyledItemDelegate(parent), avatar_(avatar) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool avatar_;
};

} // namespace ui::pickers
