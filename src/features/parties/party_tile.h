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

// Parties as a list shows them, with the highlighted one.
class PartyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setParties(QList<Party> parties);
    void setSelectedId(const std::optional<QString>& id);
    [[nodiscard]] const Party& party(int row) const { return parties_.at(row); }
    [[nodiscard]] const QList<Party>& parties() const { return parties_; }
    [[nodiscard]] bool isSelected(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Party> parties_;
    std::optional<QString> selectedId_;
};

// Paints one party row: the initial in a round avatar, the name over the grey subtitle, the balance over
// its word in the balance colour, and, when asked, a "Quick actions" button at the end.
class PartyTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PartyTileDelegate(PartyListModel* model, QObject* parent = nullptr);

    void setQuickActionsButton(bool shown) { quickButton_ = shown; }
    [[nodiscard]] bool quickActionsButton() const { return quickButton_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the quick-actions button sits in a row's rectangle.
    [[nodiscard]] static QRect buttonRect(const QRect& row);
    [[nodiscard]] bool pressedOnButton() const { return pressedOnButton_; }

Q_SIGNALS:
    void quickActionsClicked(int row);

private:
    PartyListModel* model_;
    bool quickButton_ = false;
    bool pressedOnButton_ = false;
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
