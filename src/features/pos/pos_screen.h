#pragma once

#include "core/item.h"
#include "core/db.h"
#include "features/pos/pos_cart.h"
#include "ui/appcontext.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class SearchBox;

#include "ui/dialogs.h"

namespace pos {

class CartPane;
struct CartActions;
class CheckoutPane;
class ItemsPane;
class PhoneCartBar;
class TabStrip;
struct PosFlowState;

// The counter screen at "/pos", titled "Quick bill": finds items (search, category chips, camera scan,
// a code typed or sent by a keyboard-style barcode scanner) and adds them to the current bill, and
// shows the open bills, the bill's lines, totals and payment. Every bill operation goes to its
// PosController. A database change re-reads the items, the held bills and the snapshots of the lines
// into the widgets already shown: quantities, the selection, the search text and the focus survive.
//
// Layout by the window's width: below 840 the items fill the screen with the cart bar at the bottom
// (the cart opens in a sheet); from 840 the items beside a 400-wide cart column holding totals and
// payment; from 1280 a 420-wide cart column and a 380-wide checkout column.
class PosScreen : public QWidget {
    Q_OBJECT
public:
    enum class Layout { narrow, wide, threePane };
    static constexpr int wideWidth = 840;
    static constexpr int threePaneWidth = 1280;
    static constexpr int tileLimit = 400;
    // The layout of a window width.
    [[nodiscard]] static Layout layoutFor(int width);

    explicit PosScreen(const AppContext& ctx, QWidget* parent = nullptr);
    ~PosScreen() override;

    [[nodiscard]] PosController& controller() { return *ctl_; }
    [[nodiscard]] const AppContext& context() const { return ctx_; }
    [[nodiscard]] Layout layout() const { return layout_; }
    [[nodiscard]] bool wide() const { return layout_ != Layout::narrow; }

    // Adding and finding items

    // Adds the item to the current bill: a serial-tracked item through the serial picker, or with the
    // scanned serial when `scanned` is one of its serial numbers; then the stock feedback, and with
    // `edit` the line editor on the new line.
    void addItem(const Item& item, bool edit = false, const std::optional<QString>& scanned = {});
    // Enter in the search field (a typed or scanner-sent code).
    void submitCode(const QString& text);
    // The camera scan page.
    void scan();
    // The "No item with code" message with its "Add item" action.
    void notFound(const QString& code);
    // The quick item dialog; the new item gets the barcode when it has none, then it is added.
    void quickAdd(const QString& barcode = {}, const QString& name = {});
    // The items of the current search and category (at most tileLimit), as the grid shows them.
    [[nodiscard]] const QList<Item>& items() const { return items_; }

    // The bill and its lines

    void pickParty();
    void quickCustomerDetails();
    // Selects the line of the current bill and opens the line editor on it.
    void editLine(int line);
    // The - and + steppers and keys.
    void bump(int line, double step);
    // The bill discount dialog, when the bill has lines.
    void discount();
    void switchCart(int index);
    void newCart();
    void scrollToSelected();

    // Completing, holding and leaving

    // Saves the current bill (cashFull: as cash, fully paid).
    void complete(bool cashFull = false);
    void hold();
    void resume(const Row& held);
    void dropHeld(const Row& held);
    void discardCart(int index);
    // Some open bill has lines.
    [[nodiscard]] bool hasOpenWork() const;
    // The back button and Esc: leaves at once without open work, else asks.
    void requestLeave();
    void confirmLeave();
    // The keyboard: true when the key was taken.
    bool onKey(QKeyEvent* event);
    // A character typed (or sent by a barcode scanner) goes into the search field and Enter submits
    // it, when no text field holds the keys: true when the key was taken. `focusEdit` moves the focus
    // into the search field as well.
    bool takeTyped(QKeyEvent* event, bool focusEdit);
    void showShortcuts();
    // The one-line shortcut hint under the item grid on wide windows.
    [[nodiscard]] static QString shortcutHint();

    // Screen state for the handlers

    [[nodiscard]] bool saving() const { return saving_; }
    // Sets the saving flag (the complete buttons are disabled while it is on) and refreshes.
    void setSaving(bool on);
    // Where the bill's messages and dialogs appear: the cart sheet while it is open, else the screen.
    [[nodiscard]] QWidget* msgCtx();
    // Gives the search field the focus on wide windows (always with `force`), selecting its text; on
    // narrow ones the screen, or the cart sheet while it is open, takes the keys instead.
    void focusSearch(bool selectAll = false, bool force = false);
    void clearSearch();
    [[nodiscard]] SearchBox* searchBox() const { return search_; }
    [[nodiscard]] QLineEdit* searchEdit() const;
    [[nodiscard]] QString searchText() const;
    void openCartSheet();
    // Closes the cart sheet and every dialog above the screen.
    void closePopups();
    [[nodiscard]] ui::Overlay* cartSheet() const { return sheet_; }
    // The held bills shown on the tab strip: those not open in a bill.
    [[nodiscard]] const Rows& heldShown() const { return held_; }
    // Re-reads what a database change or a bill change touches and shows it.
    void refresh();

Q_SIGNALS:
    // After every refresh, for views and tests that follow the screen.
    void refreshed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    [[nodiscard]] CartActions cartActions();
    void applyLayout(int width);
    void queryChanged(const QString& text);
    void setCategory(const std::optional<QString>& category);
    void reloadItems(bool force);
    void refreshSnapshots();
    void refreshViews();
    void stockFeedback(const Item& item, AddResult result);
    void addWithSerials(const Item& item, const QStringList& serials, bool edit);
    void afterAdd(AddResult result, const Item& item, bool edit);
    [[nodiscard]] bool shown() const;

    AppContext ctx_;
    std::unique_ptr<PosController> ctl_;
    std::unique_ptr<PosFlowState> flow_;
    Layout layout_ = Layout::narrow;

    // The query as last typed, the chosen category, the cached item list and its key.
    QString query_;
    std::optional<QString> category_;
    QString listKey_;
    QList<Item> items_;
    QStringList categories_;
    Rows heldAll_;
    int heldRev_ = -1;   // the revision heldAll_ was read at
    Rows held_;
    int lastRev_ = -1;
    bool saving_ = false;
    QSet<QString> warned_;

    QWidget* appBar_ = nullptr;
    QToolButton* holdButton_ = nullptr;
    QToolButton* shortcutsButton_ = nullptr;
    TabStrip* tabs_ = nullptr;
    ItemsPane* itemsPane_ = nullptr;
    SearchBox* search_ = nullptr;
    CartPane* cartPane_ = nullptr;
    QFrame* cartColumn_ = nullptr;
    CheckoutPane* checkoutPane_ = nullptr;
    QFrame* checkoutColumn_ = nullptr;
    PhoneCartBar* cartBar_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QPointer<ui::Overlay> sheet_;
    QPointer<CartPane> sheetPane_;
};

} // namespace pos
