#pragma once

#include "core/item.h"
#include "core/party.h"

#include <QString>

#include <functional>
#include <optional>

class AppState;
class QWidget;
struct AppContext;

namespace platform {
class BarcodeScanner;
}

// The shared choosers with which any screen asks for an item, a party or a barcode without leaving
// the screen, and the small dialogs that add a missing item or party on the spot.
//
// Each opens over the calling screen's window and returns at once; the answer comes later, exactly
// once, through the callback on the UI thread: the chosen record, or nothing when the user closed the
// chooser (close button, Escape, a tap outside, back). The returned overlay lets a caller close the
// chooser itself (Overlay::dismiss answers nothing). Opening throws when there is no current business
// (wrap the call in ui::guard); failures while the chooser is in use are shown as a short message and
// leave it open.
//
// Keyboard: the search field has the focus; typing filters the list, Up and Down move the highlight,
// Enter picks the highlighted row, Escape closes.
namespace ui {

class Overlay;

struct ItemPickOptions {
    bool purchase = false; // rows show the purchase price instead of the sale price
};

// The current business's active items, searched by name, code, HSN, brand or exact barcode. Enter
// without a highlighted row (or a scanned code) picks the item whose barcode, code or in-stock serial
// number equals the text, else the only item the search lists; a text that matches none stays as the
// search. "Add item" opens quickAddItem
// with the search text and picks the new item. A panel at most 640 wide (a bottom sheet below 600).
Overlay* pickItem(QWidget* context, const AppContext& app, std::function<void(std::optional<Item>)> picked,
                  const ItemPickOptions& options = {});

// The current business's parties of a type ("customer" or "supplier", each also taking parties of type
// "both"; nothing: every party), searched by name, phone or GSTIN, with what each owes. "Add party"
// opens quickAddParty with the search text and the chooser's type ("customer" for every party).
Overlay* pickParty(QWidget* context, const AppContext& app, const std::optional<QString>& type,
                   std::function<void(std::optional<Party>)> picked);

// A page over the whole window showing the camera, closing with the first non-empty code the camera
// reads (later detections are ignored) or with a code typed after the keyboard button; nothing when
// the user goes back. The camera is released when the page closes. Without a camera the page says
// so and offers the typed code. The torch button shows only when the camera has a torch.
Overlay* scanBarcode(QWidget* context, platform::BarcodeScanner& scanner,
                     std::function<void(std::optional<QString>)> scanned);

// A dialog asking for a new product's or service's name, prices, GST rate, unit and HSN/SAC code,
// starting with the proposed name. On "Save" (or Enter in any field) with a name that is not blank it
// saves the item (no opening stock) and answers it as read back with its stock; otherwise it answers
// nothing. Throws when there is no current business; a failed save shows why and keeps the dialog open.
Overlay* quickAddItem(QWidget* context, AppState& state, const QString& name,
                      std::function<void(std::optional<Item>)> added);

// A dialog asking for a new customer's or supplier's name, phone and GSTIN, starting with the proposed
// name and type ("customer", "supplier"; "both" starts as "customer"). On "Save" (or Enter in any field)
// with a name that is not blank it saves the party and answers it with its new id; otherwise it answers
// nothing. Throws when there is no current business; a failed save shows why and keeps the dialog open.
Overlay* quickAddParty(QWidget* context, AppState& state, const QString& name, const QString& type,
                       std::function<void(std::optional<Party>)> added);

} // namespace ui
