#pragma once

#include "../appfixture.h"

#include "core/item.h"
#include "core/models.h"
#include "features/pos/pos_screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// The counter screen inside the whole application, on a shop with a business of its own.
class PosScreenTest : public testing::Test {
protected:
    PosScreenTest();

    // Opens "/pos" in a window of that width.
    pos::PosScreen* open(int width, int height = 800);
    [[nodiscard]] pos::PosScreen* screen() const;
    // Stores the item with its opening stock; returns it as read back.
    Item stocked(Item item, double opening = 0);
    // Merges the settings into the business.
    void setSettings(std::initializer_list<std::pair<const char*, QVariant>> values);
    // Types into the search field as a keyboard (or a scanner) does, then Enter when asked.
    void type(const QString& text, bool enter = false);
    // The text of the message at the bottom of the window, or empty.
    [[nodiscard]] QString toastText() const;
    // The overlay on top of the window, or null.
    [[nodiscard]] ui::Overlay* top() const;
    // Lets pending refreshes and the typing pause run out.
    void settle(int ms = 150);

    AppFixture app;
    QString bizId;
};
