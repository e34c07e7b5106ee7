#pragma once

#include "core/business.h"
#include "ui/appcontext.h"

#include <QWidget>

class QVBoxLayout;

namespace settings {

// The second line of a business's row: GSTIN, city and "Sample data" (for the sample shop), each only
// when there is one, joined by " · ".
[[nodiscard]] QString businessSubtitle(const Business& business);
// The typed confirmation of a deletion matches the name: both trimmed, letter case ignored.
[[nodiscard]] bool nameConfirms(const QString& typed, const QString& name);

// "My businesses": every live business, switching, adding another and deleting one that is not current.
class BusinessesSection : public QWidget {
    Q_OBJECT
public:
    explicit BusinessesSection(const AppContext& ctx, QWidget* parent = nullptr);

    void switchTo(const Business& business);
    // Confirmation, the typed name, the owner PIN; then the business row alone is marked deleted.
    void remove(const Business& business);

private:
    void refresh();

    AppContext ctx_;
    QVBoxLayout* rows_;
};

// The notice over the settings while the current business is the sample shop; hidden otherwise.
class DemoBanner : public QWidget {
    Q_OBJECT
public:
    explicit DemoBanner(const AppContext& ctx, QWidget* parent = nullptr);
    // True while the current business is the sample shop (the notice is shown).
    [[nodiscard]] bool isShown() const { return !notice_->isHidden(); }

private:
    void refresh();
    AppContext ctx_;
    QWidget* notice_;
};

} // namespace settings
