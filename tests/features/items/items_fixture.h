#pragma once

#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/fixtures.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace ui {
class Overlay;
}

// A shop (fixtures::Shop) with the application's state in a shown window, for the item controls and
// the stock dialogs. The action guard's messages are collected in `messages` instead of shown.
class ItemsApp : public fixtures::Shop {
public:
    explicit ItemsApp(int width = 1200, int height = 820);
    ~ItemsApp();

    // Switches business settings on or off (merged into the stored ones).
    void setSetting(const char* key, bool on);
    // A godown of the business.
    QString addGodown(const QString& name);
    // A product (PCS, stock-tracked) with opening stock in the default godown; its stored average cost
    // is avgCost.
    QString addItem(const QString& name, double stock = 0, double avgCost = 0, const QString& unit = QStringLiteral("PCS"));
    // The item as the repository reads it now (with stock).
    [[nodiscard]] Item itemNow(const QString& id);

    // The newest open overlay, or null.
    [[nodiscard]] ui::Overlay* top() const;
    // Clicks the named button inside the widget; it must exist and be enabled.
    void click(QWidget* within, const QString& name) const;
    // Types the text into the named field (an AppField) inside the widget, replacing its text.
    void type(QWidget* within, const QString& field, const QString& text) const;
    // Chooses the entry of that value in the named drop-down (a ChoiceField) as the user would.
    void choose(QWidget* within, const QString& field, const QString& value) const;

    // The item's stock moves of one kind, newest first.
    [[nodiscard]] Rows movesOf(const QString& itemId, const QString& kind);
    [[nodiscard]] qint64 count(const char* table);
    // The newest audit summary of an item.
    [[nodiscard]] QString lastAudit(const QString& itemId);

    platform::Services services;
    RepoBusinessSource source{repo};
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    QStringList messages;
};
