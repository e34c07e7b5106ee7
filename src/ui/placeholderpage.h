#pragma once

#include "ui/route.h"

#include <QList>
#include <QWidget>

#include <optional>

struct AppContext;

// One value a screen is built with, as the route hands it over (nullopt: not given).
struct PlaceholderField {
    QString name;
    std::optional<QString> value;
};
using PlaceholderFields = QList<PlaceholderField>;

// Stands where a screen will be: names the screen and shows its address and the values it would be
// built with, until the screen itself replaces it.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const AppContext& ctx, const QString& screen, const RouteMatch& match, PlaceholderFields fields,
                    QWidget* parent = nullptr);

    [[nodiscard]] QString screen() const { return screen_; }
    [[nodiscard]] QString location() const { return location_; }
    [[nodiscard]] const PlaceholderFields& fields() const { return fields_; }
    // The value of a field; nullopt when not given or not a field of this screen.
    [[nodiscard]] std::optional<QString> field(const QString& name) const;

private:
    QString screen_;
    QString location_;
    PlaceholderFields fields_;
};

// Picks one value of a route for a placeholder.
using FieldPicker = std::function<PlaceholderField(const RouteMatch&)>;
// The path parameter name (empty text when missing).
[[nodiscard]] FieldPicker pathField(const QString& name);
// The query parameter name (null when absent).
[[nodiscard]] FieldPicker queryField(const QString& name);
// "true" exactly when the query parameter name is "1", else "false".
[[nodiscard]] FieldPicker flagField(const QString& name);
// A value fixed by the route itself.
[[nodiscard]] FieldPicker fixedField(const QString& name, const QString& value);

// A route builder for a placeholder of screen, showing the values the screen would be built with.
[[nodiscard]] PageBuilder placeholder(const QString& screen, QList<FieldPicker> fields = {});
