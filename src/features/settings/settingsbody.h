#pragma once

#include "ui/appcontext.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace settings {

// The view of one section for the current business. It shows nothing while there is no current
// business; a key that names no section shows "This setting was not found". The view is keyed by the
// section and the business: it is built again only when the business changes, never for a mere
// database change, so what the user is typing survives.
class SettingsBody : public QWidget {
    Q_OBJECT
public:
    SettingsBody(const AppContext& ctx, const QString& key, QWidget* parent = nullptr);

    [[nodiscard]] QString key() const { return key_; }
    // The section key, "-" and the business id of the view shown; empty while nothing is shown.
    [[nodiscard]] QString viewKey() const { return viewKey_; }
    [[nodiscard]] QWidget* view() const { return view_; }

private:
    void refresh();
    [[nodiscard]] QWidget* buildView(const QString& businessId) const;

    AppContext ctx_;
    QString key_;
    QString viewKey_;
    QPointer<QWidget> view_;
    QVBoxLayout* layout_;
};

} // namespace settings
