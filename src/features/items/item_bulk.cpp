/*
 * Provides two dialogs for the item list, both built on ui::Overlay. One raises or lowers a chosen
 * price of several items by a percentage or an amount; the other picks a category and can also
 * create one. Each builds its content, opens the overlay and reports through the answer callback
 * from the overlay's finished handler, where any write runs inside ui::guard. A QPointer to the
 * calling widget is checked before any write or follow-up prompt, so a closed screen gets no write
 * and its answer reports nothing done.
 */
#include "features/items/item_bulk.h"

#include "core/i18n.h"
#include "data/repo.h"
#include "features/items/item_list.h"
#include "features/items/item_queries.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/icons.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace items {

namespace {

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// The answer "New category" gives: no category name can begin with a NUL character.
const QString newCategoryMark = QString(QChar(0)) + QStringLiteral("new");

} // namespace

void showBulkPriceDialog(QWidget* context, Repo& repo, const QString& businessId, const QStringList& ids,
                         std::function<void(bool)> answer)
{
    // The title carries the number of selected items, for example "Update prices · 12 items".
    ui::DialogParts a = ui::dialogParts(tx("Update prices") + QStringLiteral(" \u00B7 ") + QString::number(ids.size())
                                        + u' ' + tx("items"));
    a.content->setObjectName(QStringLiteral("bulk_price_dialog"));
    a.body->addWidget(ui::label(tx("Price to change"), "muted"));
    // The chosen key is passed to bulkPriceUpdate as the price column to change; the sale price is
    // preselected.
    auto* column = new SegmentedButton({{QStringLiteral("sale_price"), tx("Sale")},
                                        {QStringLiteral("purchase_price"), tx("Purchase")},
                                        {QStringLiteral("mrp"), QStringLiteral("MRP")}},
                                       QStringLiteral("sale_price"));
    column->setObjectName(QStringLiteral("bulk_price_column"));
    a.body->addWidget(column);
    auto* direction = new SegmentedButton({{QStringLiteral("up"), tx("Increase")}, {QStringLiteral("down"), tx("Decrease")}},
                                          QStringLiteral("up"));
    direction->setObjectName(QStringLiteral("bulk_price_direction"));
    a.body->addWidget(direction);
    auto* row = new QHBoxLayout;
    auto* by = new AppField(tx("By"), {.number = true, .autofocus = true});
    by->setObjectName(QStringLiteral("bulk_price_by"));
    row->addWidget(by, 1);
    // "percent" makes the change a percentage, and any other choice makes it a fixed amount.
    auto* mode = new SegmentedButton({{QStringLiteral("percent"), QStringLiteral("%")}, {QStringLiteral("amount"), QStringLiteral("\u20B9")}},
                                     QStringLiteral("percent"));
    mode->setObjectName(QStringLiteral("bulk_price_mode"));
    row->addWidget(mode);
    a.body->addLayout(row);
    auto* note = ui::label(tx("Prices are rounded to 2 decimals and never go below zero."), "muted");
    note->setWordWrap(true);
    a.body->addWidget(note);

    auto* overlay = new ui::Overlay(context, a.content, {.maxWidth = 420 + 48});
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    a.buttons->addWidget(cancel);
    auto* apply = ui::filledButton(tx("Apply"));
    apply->setObjectName(QStringLiteral("dialog_ok"));
    QObject::connect(apply, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    a.buttons->addWidget(apply);

    QPointer<QWidget> screen(context);
    // The handler captures the repository by reference, so the Repo must outlive the dialog.
    QObject::connect(overlay, &ui::Overlay::finished, overlay,
                     [&repo, businessId, ids, column, direction, mode, by, screen, answer](const QVariant& v) {
        // When the typed value yields no change (bulkPriceChange gives nullopt), nothing is
        // written and answer receives false.
        const std::optional<double> change = bulkPriceChange(by->text(), direction->value() == u"up");
        bool done = false;
        // Cancel finishes with false, so only Apply with a usable change and a live screen reaches
        // the write.
        if (v.toBool() && change && screen) {
            done = ui::guard(screen, tx("Could not save"), [&] {
                ItemQueries(repo).bulkPriceUpdate(businessId, ids, column->value(), mode->value() == u"percent", *change);
            });
        }
        // answer, when set, runs on every outcome; done is true only when the guard reports that
        // the update succeeded.
        if (answer)
            answer(done);
    });
    overlay->open();
}

void pickCategory(QWidget* context, Repo& repo, const QString& businessId, const std::optional<QString>& current,
                  std::function<void(std::optional<QString>)> answer)
{
    // The names are read once when the picker opens, and the duplicate check in the name prompt
    // uses this same list.
    const QStringList names = repo.itemCategories(businessId);
    ui::DialogParts a = ui::dialogParts(tx("Category"));
    a.content->setObjectName(QStringLiteral("category_picker"));
    auto* overlay = new ui::Overlay(context, a.content, {.maxWidth = 400});
    const auto entry = [&](const QString& text, Icon icon, const QString& value, const QString& name) {
        auto* b = ui::textButton(text, icon);
        b->setObjectName(name);
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        QObject::connect(b, &QPushButton::clicked, overlay, [overlay, value] { overlay->finish(value); });
        a.body->addWidget(b);
    };
    // This entry answers with the mark, which leads to the name prompt instead of a category.
    entry(tx("New category"), Icon::add, newCategoryMark, QStringLiteral("category_new"));
    // This entry answers with an empty string, so the caller receives an engaged optional holding
    // an empty name, while nullopt means nothing was chosen.
    entry(tx("No category"), Icon::remove, QString(QLatin1String("")), QStringLiteral("category_none"));
    for (const QString& name : names)
        entry(name, name == current ? Icon::check : Icon::category, name, QStringLiteral("category_entry"));
    QPointer<QWidget> screen(context);
    QObject::connect(overlay, &ui::Overlay::finished, overlay,
                     [&repo, businessId, names, screen, answer](const QVariant& v) {
        // A null result or a screen that has closed answers nullopt: no choice.
        if (v.isNull() || !screen) {
            answer(std::nullopt);
            return;
        }
        const QString chosen = v.toString();
        if (chosen != newCategoryMark) {
            answer(chosen);
            return;
        }
        // A second dialog opens for the new name; an empty name or a closed screen again answers
        // nullopt.
        ui::promptText(screen, tx("New category"), tx("Category name"),
                       [&repo, businessId, names, screen, answer](std::optional<QString> typed) {
            const QString name = typed.value_or(QString()).trimmed();
            if (name.isEmpty() || !screen) {
                answer(std::nullopt);
                return;
            }
            // A name the list already has, in any letter case, is that category: no second row.
            for (const QString& known : names) {
                if (known.compare(name, Qt::CaseInsensitive) == 0) {
                    answer(known);
                    return;
                }
            }
            // Answers the trimmed name after it is added, for example "  Snacks " answers
            // "Snacks"; if the write fails, the answer is nullopt.
            const bool ok = ui::guard(screen, tx("Could not save"), [&] { repo.addCategory(businessId, name); });
            answer(ok ? std::optional(name) : std::nullopt);
        }, {.ok = tx("Add")});
    });
    overlay->open();
}

} // namespace items
