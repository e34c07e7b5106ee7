#pragma once

#include "core/party.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

namespace parties {

// The grey line under a party's name: its phone, group and (only without a phone) city joined by " · ";
// its type label when none of them is set.
[[nodiscard]] QString partyTileSubtitle(const Party& party);

// "Name, To pay ₹250.00": what a party row says to a screen reader.
[[nodiscard]] QString partyRowText(const Party& party);

// Rows that each stand for a party (a Party, or a dues-book row), as a list shows them, with the
// highlighted party.
template <class T>
class PartyRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<T> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Adds rows after the last one (the next page of a long list).
    void appendRows(const QList<T>& more)
    {
        if (more.isEmpty())
            return;
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
        rows_.append(more);
        endInsertRows();
    }
    void setSelectedId(const std::optional<QString>& id)
    {
        selectedId_ = id;
        if (!rows_.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
    }
    [[nodiscard]] const T& row(int r) const { return rows_.at(r); }
    [[nodiscard]] const QList<T>& rows() const { return rows_; }
    [[nodiscard]] const Party& party(int r) const { return partyOf(rows_.at(r)); }
    [[nodiscard]] bool isSelected(int r) const { return selectedId_ && party(r).id == *selectedId_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows_.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return partyRowText(party(index.row()));
        if (role == Qt::UserRole)
            return party(index.row()).id;
        return {};
    }

private:
    static const Party& partyOf(const Party& p) { return p; }
    template <class R>
    static const Party& partyOf(const R& r) { return r.party; }

    QList<T> rows_;
    std::optional<QString> selectedId_;
};

using PartyListModel = PartyRowsModel<Party>;

// A delegate whose rows may carry one button at their end: a press there is not a tap on the row, and its
// release reports buttonClicked (when the row's button is enabled).
class RowButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Whether the last press on the list landed on a row's button (the list then opens nothing).
    [[nodiscard]] bool pressedOnButton() const { return pressedOnButton_; }

Q_SIGNALS:
    void buttonClicked(int row);

protected:
    // Where the row's button sits in the row's rectangle; an empty rectangle when it has none.
    [[nodiscard]] virtual QRect buttonIn(const QRect& row) const = 0;
    [[nodiscard]] virtual bool buttonEnabledAt(int row) const { return true; }
    // Turns on antialiasing and paints the row's highlight: selected, else hovered.
    static void beginRow(QPainter* painter, const QStyleOptionViewItem& option, bool selected);

private:
    bool pressedOnButton_ = false;
};

// Paints one party row: the initial in a round avatar, the name over the grey subtitle, the balance over
// its word in the balance colour, and, when asked, a "Quick actions" button at the end.
class PartyTileDelegate : public RowButtonDelegate {
    Q_OBJECT
public:
    explicit PartyTileDelegate(PartyListModel* model, QObject* parent = nullptr);

    void setQuickActionsButton(bool shown) { quickButton_ = shown; }
    [[nodiscard]] bool quickActionsButton() const { return quickButton_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the quick-actions button sits in a row's rectangle.
    [[nodiscard]] static QRect buttonRect(const QRect& row);

protected:
    [[nodiscard]] QRect buttonIn(const QRect& row) const override { return quickButton_ ? buttonRect(row) : QRect(); }

private:
    PartyListModel* model_;
    bool quickButton_ = false;
};

// A list whose rows also answer a long press (half a second) and a secondary click, both through
// longPressed; the release after a long press is no click (wasHeld).
class HoldList : public QListView {
    Q_OBJECT
public:
    explicit HoldList(QWidget* parent = nullptr);
    [[nodiscard]] bool wasHeld() const { return held_; }

Q_SIGNALS:
    void longPressed(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int holdTimer_ = 0;
    int holdRow_ = -1;
    bool held_ = false;
};

// The list of party rows: a tap reports the party (tapped); the quick-actions button, a secondary click
// and a long press report quickActions.
class PartyTileList : public HoldList {
    Q_OBJECT
public:
    explicit PartyTileList(QWidget* parent = nullptr);

    [[nodiscard]] PartyListModel* partyModel() const { return model_; }
    [[nodiscard]] PartyTileDelegate* tileDelegate() const { return delegate_; }

Q_SIGNALS:
    void tapped(const Party& party);
    void quickActions(const Party& party);

private:
    PartyListModel* model_;
    PartyTileDelegate* delegate_;
};

} // namespace parties
