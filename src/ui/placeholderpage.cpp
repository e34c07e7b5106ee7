#include "ui/placeholderpage.h"

#include "core/i18n.h"
#include "ui/appcontext.h"
#include "ui/router.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const AppContext& ctx, const QString& screen, const RouteMatch& match,
                                 PlaceholderFields fields, QWidget* parent)
    : QWidget(parent), screen_(screen), location_(match.location), fields_(std::move(fields))
{
    setObjectName(QStringLiteral("placeholder"));

    auto* title = new QLabel(screen_, this);
    title->setObjectName(QStringLiteral("placeholderScreen"));
    title->setProperty("kind", QStringLiteral("title"));

    auto* address = new QLabel(location_, this);
    address->setObjectName(QStringLiteral("placeholderLocation"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    for (const PlaceholderField& f : fields_) {
        // A given value is quoted and a missing one reads null, so an empty string shows as "" and
        // stays distinct from an absent value.
        auto* value = new QLabel(f.value ? QStringLiteral("\"%1\"").arg(*f.value) : QStringLiteral("null"), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(f.name, value);
    }

    Router& router = ctx.router;
    auto* back = new QPushButton(i18n::tr(QStringLiteral("Back")), this);
    back->setObjectName(QStringLiteral("placeholderBack"));
    // Back shows only while the router can pop, and the locationChanged connection keeps that in
    // step. The router is captured by reference and must outlive the page.
    back->setVisible(router.canPop());
    connect(back, &QPushButton::clicked, this, [&router] { router.pop(); });
    connect(&router, &Router::locationChanged, back, [&router, back] { back->setVisible(router.canPop()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(address);
    layout->addLayout(form);
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

// A linear search; if two fields share a name, the first one wins.
std::optional<QString> PlaceholderPage::field(const QString& name) const
{
    for (const PlaceholderField& f : fields_) {
        if (f.name == name)
            return f.value;
    }
    return std::nullopt;
}

FieldPicker pathField(const QString& name)
{
    // param gives empty text for a missing parameter, so this field is never null.
    return [name](const RouteMatch& m) { return PlaceholderField{name, m.param(name)}; };
}

FieldPicker queryField(const QString& name)
{
    return [name](const RouteMatch& m) { return PlaceholderField{name, m.queryValue(name)}; };
}

FieldPicker flagField(const QString& name)
{
    return [name](const RouteMatch& m) {
        // Any other value, or an absent parameter, reads "false". For example, add=1 gives "true"
        // and add=true gives "false".
        return PlaceholderField{name, m.queryValue(name) == QStringLiteral("1") ? QStringLiteral("true")
                                                                                 : QStringLiteral("false")};
    };
}

FieldPicker fixedField(const QString& name, const QString& value)
{
    return [name, value](const RouteMatch&) { return PlaceholderField{name, value}; };
}

PageBuilder placeholder(const QString& screen, QList<FieldPicker> fields)
{
    // The pickers run each time a page is built, against that build's match.
    return [screen, fields = std::move(fields)](const AppContext& ctx, const RouteMatch& match) -> QWidget* {
        PlaceholderFields values;
        for (const FieldPicker& pick : fields)
            values.append(pick(match));
        return new PlaceholderPage(ctx, screen, match, std::move(values));
    };
}
