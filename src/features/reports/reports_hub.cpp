/*
 * Builds the reports tab: a search box, the GST banner, an empty-state notice and a column of
 * sections, all inside an AppPage. State changes and search edits both go through refresh. refresh
 * always updates the banner but calls rebuild only when the inputs that shape the sections have
 * changed. rebuild deletes the old section widgets and makes a title and a card grid for each
 * section that hubSections returns. Search edits and clicks run inside ui::guard, together with
 * the message to show on failure.
 */
#include "features/reports/reports_hub.h"

#include "core/business.h"
#include "core/i18n.h"
#include "features/reports/report_rules.h"
#include "features/reports/report_widgets.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/flowlayout.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/sectiontitle.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/watch.h"

#include <QVBoxLayout>

namespace reports {

namespace {

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

} // namespace

ReportsHub::ReportsHub(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("reports_hub"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    searchBox_ = new SearchBox({.hint = tx("Search reports")});
    searchBox_->setObjectName(QStringLiteral("reports_search"));
    // Edits typed into the box take the same path, setSearch, as a search set from outside.
    connect(searchBox_, &SearchBox::changed, this, [this](const QString& text) {
        ui::guard(this, tx("Something went wrong"), [&] { setSearch(text); });
    });
    column->addWidget(searchBox_);

    auto* banner = new GstBanner;
    connect(banner, &GstBanner::clicked, this, [this] {
        ui::guard(this, tx("Something went wrong"), [&] { ctx_.router.go(QStringLiteral("/gst")); });
    });
    banner_ = banner;
    column->addWidget(banner_);

    // Starts out visible; rebuild, first run from the refresh call at the end of the constructor,
    // shows it only when no section matched.
    empty_ = new EmptyState(Icon::searchOff, tx("No report matches"), {.message = tx("Try another word.")});
    empty_->setObjectName(QStringLiteral("reports_empty"));
    column->addWidget(empty_);

    sections_ = new QWidget;
    sectionsColumn_ = new QVBoxLayout(sections_);
    sectionsColumn_->setContentsMargins(0, 0, 0, 0);
    sectionsColumn_->setSpacing(4);
    column->addWidget(sections_);
    // The stretch keeps the sections and the empty notice packed at the top when there is little
    // to show.
    column->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new AppPage(tx("Reports"), body, AppPage::Options{.maxWidth = 1200, .padded = true}));

    // refresh runs on revisions of the app state and also on business switches and preference
    // changes, which the two extra watches add. The direct call builds the page the first time.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { refresh(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    refresh();
}

void ReportsHub::setSearch(const QString& text)
{
    search_ = text;
    // Writes back only when the box differs, so text that came from the box is not pushed back
    // into it.
    if (searchBox_->text() != text)
        searchBox_->setText(text);
    refresh();
}

void ReportsHub::refresh()
{
    const auto business = ctx_.state.business().value();
    const bool batches = business && business->enableBatch();
    const bool godowns = business && business->enableGodowns();
    const bool gst = business && business->isGst();
    const bool hideProfit = ctx_.state.prefs().value().hideProfit;
    const QString query = search_.trimmed().toLower();
    // The banner is hidden while any search is typed and for non-GST businesses. It is set before
    // the key check because the GST flag is not part of the key.
    banner_->setVisible(gst && query.isEmpty());
    // The cards are built again only when what they show changed, so a write elsewhere keeps the
    // keyboard focus where it is.
    const QString key = QStringList{query, QString::number(batches), QString::number(godowns),
                                    QString::number(hideProfit)}
                            .join(QLatin1Char('|'));
    // For example, the query "stock" for a business with batches on, godowns off and profit shown
    // gives "stock|1|0|0"; only a different string leads to a rebuild.
    if (key == shown_)
        return;
    shown_ = key;
    rebuild();
}

void ReportsHub::rebuild()
{
    const auto business = ctx_.state.business().value();
    const bool hideProfit = ctx_.state.prefs().value().hideProfit;
    // Takes every item out of the column and deletes its widget with it; for an item without a
    // widget, deleting the null pointer does nothing.
    while (QLayoutItem* item = sectionsColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // hideProfit is not passed here; it reaches the cards only through hubCardLocked.
    const QList<HubSection> sections =
        hubSections(search_, business && business->enableBatch(), business && business->enableGodowns());
    empty_->setVisible(sections.isEmpty());
    for (const HubSection& section : sections) {
        auto* title = new SectionTitle(i18n::tr(section.group->label));
        title->setObjectName(QStringLiteral("reports_section_") + section.group->id);
        sectionsColumn_->addWidget(title);
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("reports_grid_") + section.group->id);
        new ColumnGrid(grid, 12, hubCardsPerRow);
        for (const ReportDef* def : section.reports) {
            auto* card = new ReportCard(*def, section.group->color, hubCardLocked(*def, hideProfit));
            const QString location = QStringLiteral("/reports/") + def->id;
            // The location is captured by value, so each card keeps its own address after the loop
            // ends.
            connect(card, &ReportCard::clicked, this, [this, location] {
                ui::guard(this, tx("Something went wrong"), [&] { ctx_.router.push(location); });
            });
            grid->layout()->addWidget(card);
        }
        sectionsColumn_->addWidget(grid);
    }
}

} // namespace reports
