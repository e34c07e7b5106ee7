#pragma once

#include "core/business.h"
#include "core/item.h"
#include "services/pdf/pdfdocument.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Price and barcode labels of items, on A4 label sheets or on label rolls (one label per page).
namespace label_pdf {

// One requested label and how many identical copies of it to print.
struct LabelItem {
    Item item;
    int copies = 1;
    std::optional<QString> batchNo{};  // printed after "B: "
    std::optional<QString> expiry{};   // as stored ("yyyy-MM-dd"), printed after "Exp: "
};

// What each label shows.
struct LabelOptions {
    bool showBusiness = true;  // the business's name on top
    bool showName = true;      // the item's name
    bool showPrice = true;     // the selling price
    bool showMrp = true;       // the MRP, struck through when the price is lower
    bool showCode = true;      // the barcode's text under the bars
};

// One label layout: a sheet of columns x rows labels, or a roll of one label per page. Sizes in mm.
struct Geo {
    QString key;
    int columns = 1;
    int rows = 1;
    double width = 0;
    double height = 0;
    double left = 0;   // of the first label, from the page's left edge
    double top = 0;    // of the first label, from the page's top edge
    double gap = 0;    // between columns; rows touch
    bool roll = false;
    [[nodiscard]] int perPage() const { return columns * rows; }
};

// The five layouts: "a4_24", "a4_40", "a4_65", "roll_50x25" and "roll_38x25".
[[nodiscard]] const QList<Geo>& layouts();
// The layout of the key; an unknown key gives "a4_40".
[[nodiscard]] const Geo& layout(const QString& key);

// The narrowest bar a label prints, in mm: thinner bars print and scan unreliably.
inline constexpr double kMinModuleMm = 0.19;

// The PDF of the labels, each request repeated by its copies, in the layout of the key. Throws
// ValidationError naming the item when its barcode does not fit the label's width at the narrowest
// printable bar, and AppError when the fonts cannot be loaded or the PDF writer fails.
[[nodiscard]] QByteArray buildLabelsPdf(const Business& business, const QList<LabelItem>& items, const QString& layoutKey,
                                        const LabelOptions& options);
// The laid-out labels (fonts already loaded), for previews, tests and measurements. Throws as above.
[[nodiscard]] pdf::Document labelsDocument(const Business& business, const QList<LabelItem>& items, const QString& layoutKey,
                                           const LabelOptions& options);

// The text the item's barcode encodes: its barcode, else its code, the first that is not blank and
// Code-128 encodable (ASCII), trimmed; else its id without hyphens in capitals ("ITEM" when empty),
// cut to its first 10 characters when it has 22 or more.
[[nodiscard]] QString payload(const Item& item);
// The selling price printed: with tax added when the business charges GST and the price excludes it.
[[nodiscard]] double labelPrice(const Business& business, const Item& item);
// A price as printed: the rupee sign, with paise only when there are any (₹99, ₹99.50).
[[nodiscard]] QString priceText(double amount);

} // namespace label_pdf
