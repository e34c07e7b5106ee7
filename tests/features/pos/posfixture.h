#pragma once

#include "core/business.h"
#include "core/item.h"
#include "features/pos/pos_cart.h"
#include "support/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

// A settings object from key-value pairs.
[[nodiscard]] JsonMap settingsOf(std::initializer_list<std::pair<const char*, QVariant>> values);

// The test shop (fixtures::Shop) with a counter controller on it, and builders for the items the
// counter cases need.
class PosTest : public fixtures::Shop, public testing::Test {
protected:
    PosTest();

    // Merges the settings into the business and hands the re-read business to the controller.
    void setSettings(const JsonMap& settings);
    // Stores the item with its opening stock and returns it as the repository reads it (with stock).
    Item stocked(Item item, double opening = 0, const std::optional<QString>& batchNo = {},
                 const std::optional<QString>& expiry = {});
    // A further batch of the item with its quantity in stock; returns the batch id.
    QString addBatch(const QString& itemId, const QString& batchNo, const std::optional<QString>& expiry, double qty,
                     double salePrice = 0, double mrp = 0);
    // Gives the party loyalty points.
    void givePoints(const QString& partyId, double points);
    [[nodiscard]] Item itemOf(const QString& id) { return *repo.item(id); }
    [[nodiscard]] Party partyOf(const QString& id) { return *repo.party(id); }
    [[nodiscard]] int countOf(const QString& sql, const QVariantList& args = {});

    Business biz;
    std::unique_ptr<pos::PosController> ctl;
    std::unique_ptr<QSignalSpy> spy;   // the controller's changed() signal
};

namespace ui {
class Overlay;
}

// The counter tests that drive real widgets: a shown window for dialogs and panels to open in.
class PosUiTest : public PosTest {
protected:
    PosUiTest();
    ~PosUiTest() override;

    // The overlay on top of the window, or null.
    [[nodiscard]] ui::Overlay* top() const;
    // Dismisses the overlay on top, if any.
    void closeTop();
    // Writes a picture of the window once pending events and deletions have run (only when pictures
    // are asked for).
    void shoot(const QString& name);
    // The child of that name; fails the test when there is none.
    template <class T>
    [[nodiscard]] T* child(const QObject* in, const char* name) const
    {
        T* found = in->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // An item that needs no stock at the rate, without tax, stored and read back.
    Item plainItem(const QString& name, double rate);
    // Serial numbers of the item in stock.
    void addSerials(const QString& itemId, const QStringList& serials);

    std::unique_ptr<QWidget> window;
};
