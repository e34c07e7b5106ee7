#pragma once

#include "core/business.h"
#include "core/item.h"
#include "data/repo.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace items {

class ItemQueries;

// One kit part in the form: the part as read (name, unit, stock) and the quantity typed for one kit.
struct KitPartRow {
    Item item;
    QString qty;
};

// The margin strip under the prices: profit per unit without tax, its share of the sale price and,
// with an MRP, the discount the typed sale price gives on it.
struct MarginLook {
    double margin = 0;
    double percent = 0;
    QString text;
    QRgb color = 0;
    bool up = true; // the arrow points up for a margin of 0 or more
};

// What the item form holds, the checks that stop a save, and the item and opening stock it saves. The
// screen writes every edit into one of these; nothing here needs a window. Numbers stay as typed
// until the save reads them.
struct ItemForm {
    enum class Mode { add, duplicate, edit };

    // Where the form starts: an id edits that item; otherwise `from` duplicates an item; otherwise a
    // new item named and barcoded as given.
    struct Opening {
        std::optional<QString> id{};
        std::optional<QString> from{};
        QString name{};
        QString barcode{};
    };

    Mode mode = Mode::add;
    Item item{}; // type, category, units, GST rate, tax flags, tracking flags, active flag, picture
    QString name{};
    QString code{};
    QString barcode{};
    QString brand{};
    QString hsn{};
    QString altFactor{};
    QString salePrice{};
    QString purchasePrice{};
    QString mrp{};
    QString wholesalePrice{};
    QString wholesaleMinQty{};
    QString cess{};
    QString openingStock{};
    QString lowStock{};
    QString batchNo{};
    QString description{};
    QDateTime openingDate = QDateTime::currentDateTime();
    std::optional<QDate> expiry{};
    std::optional<QString> godownId{};
    QList<KitPartRow> parts{};
    bool kit = false;
    bool moreShown = false;

    // What the form needs of the business; setBusiness keeps them current.
    bool gst = true;
    bool wholesaleOn = true;

    // The form for the opening; none when an id is given that names no item of the business (an edit
    // must never turn into a new item). A deleted item still opens.
    [[nodiscard]] static std::optional<ItemForm> open(Repo& repo, const Business& business, const Opening& opening,
                                                      const QDateTime& now = QDateTime::currentDateTime());

    [[nodiscard]] bool editing() const { return mode == Mode::edit; }
    void setBusiness(const Business& business);

    // A product tracks stock; a service does not.
    void setType(const QString& type);
    [[nodiscard]] bool isService() const { return item.type == u"service"; }

    // "Enter the item name" for a blank name, else empty.
    [[nodiscard]] QString nameError() const;
    // The first reason a save stops before anything is written: the blank name, then a code and then a
    // barcode that another live item of the business uses (naming it). Empty when the save may go on.
    [[nodiscard]] QString blockingError(const ItemQueries& queries) const;
    // A sale price above a non-zero MRP is asked about before saving.
    [[nodiscard]] bool asksAboutMrp() const;

    // The strip, or none when profit is hidden or the sale or cost is not above 0.
    [[nodiscard]] std::optional<MarginLook> margin(bool hideProfit) const;

    enum class PartResult { added, itself, already };
    // Adds a kit part with quantity 1 at the end; the item itself and a part already listed are refused.
    PartResult addPart(const Item& part);

    // The item to save: the texts read as numbers, the business's rules applied.
    [[nodiscard]] Item build() const;
    // The opening stock of a new product that tracks stock (with its first batch when batches are
    // tracked); nothing in edit mode, for a service or while tracking is off.
    [[nodiscard]] OpeningStock opening() const;
    // Saves build() with opening() in one transaction; returns the item's id. Database failures reach
    // the caller and write nothing.
    QString save(Repo& repo) const;

    // The unit codes offered: the item's own unit first when it is not one of them.
    [[nodiscard]] QStringList unitChoices() const;
    // Whether the item's unit, and its GST rate, are among the fixed choices (else the list shows none).
    [[nodiscard]] bool unitKnown() const;
    [[nodiscard]] bool rateKnown() const;
    // The second units offered after "None": every unit code but the item's own unit.
    [[nodiscard]] QStringList altUnitChoices() const;
    // The GST rates offered: the item's rate first when it is not one of the fixed rates.
    [[nodiscard]] QList<double> rateChoices() const;
    // A rate as the list shows it: "18%", "0% (exempt / nil)".
    [[nodiscard]] static QString rateText(double rate);
    // "More details" opens by itself for an edited item that has something in it.
    [[nodiscard]] bool hasMoreDetails() const;
};

} // namespace items
