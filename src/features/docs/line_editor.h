#pragma once

#include "core/business.h"
#include "core/doc.h"
#include "core/item.h"
#include "core/money_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class AppField;
class ChoiceField;
class SegmentedButton;

namespace platform {
class BarcodeScanner;
}

namespace ui {
class Overlay;
}

namespace docs {

class WarnBanner;

// What the line editor answers: the edited copy, or the removal of the line.
struct LineEditResult {
    std::optional<DocLine> line{};
    bool removed = false;
};

// What the line is edited for.
struct LineEditFor {
    DocType type = DocType::sale;
    std::optional<Item> item{};
    std::optional<QString> partyId{};
    // What of the item may still be taken out; none when stock is not counted for this line.
    std::optional<double> available{};
    // On a return made from a bill: the serial numbers of the item that the bill can take back, which
    // the line picks from (stock coming back in too); none where serials come from stock or are typed.
    std::optional<QStringList> serialsFromBill{};
    bool isIgst = false; // the document levies IGST rather than CGST and SGST
};

// One batch as the batch list offers it.
struct BatchEntry {
    std::optional<Batch> batch{};   // none for the line's own batch that is no longer in stock
    QString batchNo{};
    QString subtitle{};
    bool selected = false;
    bool selectable = true;
    bool expired = false;
};

// The rules of the line editor, without widgets: the field texts, how they are written into the copy of
// the line, the live amount, the stock warning, the price suggestions, batches and serial numbers. The
// document's line is never touched; the copy is what "Done" hands back.
class LineEditModel {
public:
    LineEditModel(const DocLine& line, const LineEditFor& target, const Business& business);

    // A number as the editor's fields write it: shortest exact decimal form, no exponent.
    [[nodiscard]] static QString numText(double value);

    // The field texts, written by the widgets as the user types.
    QString name, description, hsn, qty, freeQty, rate, discount, cess, mrp, batchNo, expiry, serialText;

    // Copies the fields into the copy of the line (the unit, GST rate, godown and tax flag are written
    // when chosen) and returns it.
    const DocLine& apply();
    [[nodiscard]] const DocLine& line() const { return line_; }
    [[nodiscard]] double amount();

    [[nodiscard]] bool gstShown() const { return gstShown_; }
    [[nodiscard]] bool gstOn() const { return gstOn_; }
    [[nodiscard]] bool sellSide() const;
    [[nodiscard]] bool stockIn() const;
    // The serial numbers are picked (from stock, or from what the bill can take back), not typed.
    [[nodiscard]] bool picksSerials() const { return !stockIn() || target_.serialsFromBill.has_value(); }
    [[nodiscard]] bool tracksBatch() const { return target_.item && target_.item->trackBatch; }
    [[nodiscard]] bool tracksSerial() const { return target_.item && target_.item->trackSerial; }
    [[nodiscard]] const LineEditFor& target() const { return target_; }

    // The 33 unit codes, then the line's unit and the item's second unit when not listed.
    [[nodiscard]] QStringList units() const;
    void setUnit(const QString& unit) { line_.unit = unit; }
    void setTaxRate(double rate) { line_.taxRate = rate; }
    void setInclusive(bool inclusive) { line_.priceInclTax = inclusive; }
    void setGodown(const std::optional<QString>& godownId) { line_.godownId = godownId; }

    [[nodiscard]] bool discountInRupees() const { return discountInRupees_; }
    // Switches the mode only: the number typed is read in the new mode.
    void setDiscountInRupees(bool rupees) { discountInRupees_ = rupees; }

    // "Only 4 PCS in stock" when the type warns about stock, the item counts stock and quantity plus free
    // quantity is beyond what is available.
    [[nodiscard]] std::optional<QString> stockWarning();

    // The price suggestions (label, price) on the sell side with an item: sale, wholesale, MRP, last price.
    void setLastPrice(std::optional<double> price) { lastPrice_ = price; }
    [[nodiscard]] QList<std::pair<QString, double>> priceChips() const;
    void takePrice(double price) { rate = numText(price); }

    // Typed serial numbers (stock coming in): the quantity follows their count.
    void setSerialText(const QString& text);
    // Serial numbers picked from stock: a non-empty choice sets the quantity to its size.
    [[nodiscard]] const QStringList& pickedSerials() const { return picked_; }
    void setPickedSerials(const QStringList& serials);
    // The selected serials first, in their order, then those offered (in stock, or what the bill can
    // take back) not selected.
    [[nodiscard]] QStringList offeredSerials(const QStringList& inStock) const;

    // The batch list from the item's batches in stock: the line's own batch first when it is no longer
    // among them (shown, not selectable); expired batches are marked.
    [[nodiscard]] QList<BatchEntry> batchEntries(const QList<Batch>& inStock) const;
    // Writes the batch into the line, its MRP into "MRP" and, on the sell side, its sale price into "Rate".
    void pickBatch(const Batch& batch);

private:
    DocLine line_;
    LineEditFor target_;
    bool gstShown_;
    bool gstOn_;
    bool wholesaleOn_;
    bool discountInRupees_;
    std::optional<double> lastPrice_{};
    QStringList picked_{};
};

// The panel of one line. Builds its fields from the model once and updates the parts that follow
// the typing (amount, warning, quantity, rate) in place.
class LineEditor : public QWidget {
    Q_OBJECT
public:
    LineEditor(AppState& state, platform::BarcodeScanner* scanner, const DocLine& line, const LineEditFor& target,
               std::function<void(std::optional<LineEditResult>)> answer, QWidget* parent = nullptr);

    [[nodiscard]] LineEditModel& model() { return model_; }
    // "Done": what Enter in the editor's fields presses.
    [[nodiscard]] QPushButton* doneButton() const { return done_; }

private:
    void buildBatchList();
    void buildSerialPicker();
    // Takes the chosen serials, follows them with the quantity and redraws the chips.
    void pickSerials(const QStringList& serials);
    void changed();
    void showDiscountMode();
    void finish(std::optional<LineEditResult> result);

    AppState& state_;
    platform::BarcodeScanner* scanner_;
    LineEditModel model_;
    std::function<void(std::optional<LineEditResult>)> answer_;
    QWidget* form_ = nullptr;
    AppField* qty_ = nullptr;
    AppField* rate_ = nullptr;
    AppField* mrp_ = nullptr;
    AppField* discount_ = nullptr;
    WarnBanner* warning_ = nullptr;
    QLabel* amount_ = nullptr;
    QPushButton* done_ = nullptr;
    QWidget* batchList_ = nullptr;
    QWidget* serialList_ = nullptr;
};

// Opens the line editor over the screen (a dialog at most 620 wide from 600 pixels of window width, a
// bottom sheet below): "Done" answers the edited copy, "Remove" the removal, closing otherwise nothing.
// Enter in a one-line field presses "Done", except in the serial entry, where it takes the serial.
ui::Overlay* editLine(QWidget* context, AppState& state, platform::BarcodeScanner* scanner, const DocLine& line,
                      const LineEditFor& target, std::function<void(std::optional<LineEditResult>)> answer);

// Whether a line's quantities can be saved: quantity and free quantity not below 0, together above 0.
[[nodiscard]] bool quantitiesValid(const DocLine& line);

} // namespace docs
