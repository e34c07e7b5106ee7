/*
 * Lists the businesses with switching and guarded deletion, and shows the sample-shop notice.
 * BusinessesSection rebuilds its rows from the repository when its watcher fires, including when
 * the selected business id changes. Switching writes the new id into the state; deleting
 * soft-deletes the business row and records an audit entry inside one db.tx call. DemoBanner
 * follows the current business holder and shows its notice only while that business has the
 * is_demo flag set.
 */
#include "features/settings/businessessection.h"

#include "core/db.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/flowlayout.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pindialogs.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {
namespace {

QString tx(const char* text) { return i18n::tr(QString::fromUtf8(text)); }

// Both the section's add button and the banner's add button go to onboarding with add=1.
const QString addLocation = QStringLiteral("/onboarding?add=1");

// A business counts as the sample shop when its is_demo field is true; a missing field counts as
// false.
bool isDemo(const Business& b) { return b.get(QStringLiteral("is_demo"), false); }

// A row of the list; a tap on it (outside its buttons) runs onTap when one is given.
class BusinessRow : public QWidget {
public:
    std::function<void()> onTap;

protected:
    // The release must land inside the row, so a press dragged out and released elsewhere does not
    // switch. Clicks on the row's own buttons are taken by those buttons.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (onTap && rect().contains(event->position().toPoint()))
            onTap();
        // The base handler still runs, so Qt's default release handling is kept.
        QWidget::mouseReleaseEvent(event);
    }
};

} // namespace

QString businessSubtitle(const Business& b)
{
    QStringList parts;
    // value_or gives an empty string for a missing value, so unset and blank entries are both
    // skipped after trimming. Example: GSTIN "X", no city, sample shop gives "X · Sample data".
    if (const QString g = b.gstin.value_or(QString()).trimmed(); !g.isEmpty())
        parts << g;
    if (const QString c = b.city.value_or(QString()).trimmed(); !c.isEmpty())
        parts << c;
    if (isDemo(b))
        parts << tx("Sample data");
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool nameConfirms(const QString& typed, const QString& name)
{
    // Example: typed "  my shop " confirms a business named "My Shop"; "myshop" does not.
    return typed.trimmed().toLower() == name.trimmed().toLower();
}

BusinessesSection::BusinessesSection(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("businesses_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new HelpText(tx("Run more than one shop or firm? Each business has its own bills, stock, parties and "
                                      "numbering. Switch any time.")));
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addWidget(new SettingsCard({list}));
    auto* add = ui::filledButton(tx("Add another business"), Icon::addBox);
    add->setObjectName(QStringLiteral("businesses_add"));
    connect(add, &QPushButton::clicked, this, [this] { ctx_.router.go(addLocation); });
    column->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(new HelpText(tx("The business you are using now cannot be deleted. Switch to another one first."), Icon::lock));
    column->addStretch(1);

    // The scheduler from ui::watchRev calls refresh(). It is also told to watch the business id,
    // so switching redraws which row is current.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { refresh(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    refresh();
}

void BusinessesSection::refresh()
{
    // Empties the layout first. Widgets go by deleteLater because refresh() can be triggered by a
    // click on one of them, such as Switch.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // With no business selected the id is empty and matches no row.
    const QString current = ctx_.state.businessId().value().value_or(QString());
    const QColor accent = theme::argb(theme::fixed::brand);
    bool first = true;
    for (const Business& b : ctx_.state.repo().businesses()) {
        if (!first)
            rows_->addWidget(ui::divider());
        first = false;
        const bool isCurrent = b.id == current;
        auto* row = new BusinessRow;
        row->setObjectName(QStringLiteral("business_row_") + b.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 12, 10);
        line->setSpacing(14);
        // The badge shows the name's first letter in upper case, or "?" for an empty name.
        auto* badge = new QLabel(b.name.isEmpty() ? QStringLiteral("?") : b.name.left(1).toUpper());
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        // The current business gets a solid accent circle with a white letter; every other row
        // gets a 10% accent tint with an accent letter.
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; font-weight: 700; }")
                                 .arg(isCurrent ? accent.name() : theme::withAlpha(accent, 0.10).name(QColor::HexArgb),
                                      isCurrent ? QStringLiteral("white") : accent.name()));
        line->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = ui::textLabel(b.name, theme::Text::bodyLarge, QFont::Bold);
        name->setWordWrap(true);
        texts->addWidget(name);
        if (const QString sub = businessSubtitle(b); !sub.isEmpty()) {
            auto* subLabel = ui::label(sub, "muted");
            subLabel->setObjectName(QStringLiteral("business_subtitle"));
            subLabel->setWordWrap(true);
            texts->addWidget(subLabel);
        }
        line->addLayout(texts, 1);
        // The current business gets only the Active label, with no Switch, no Delete and no tap
        // handler. This is how the current business is kept from being deleted.
        if (isCurrent) {
            auto* active = ui::label(tx("Active"));
            active->setObjectName(QStringLiteral("business_active"));
            active->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px; font-weight: 600; }")
                                      .arg(accent.name(), theme::withAlpha(accent, 0.12).name(QColor::HexArgb)));
            line->addWidget(active);
        } else {
            auto* change = ui::textButton(tx("Switch"));
            change->setObjectName(QStringLiteral("business_switch"));
            // b is captured by value, so each handler keeps the business as it was when the rows
            // were drawn.
            connect(change, &QPushButton::clicked, this, [this, b] { switchTo(b); });
            line->addWidget(change);
            auto* del = ui::iconButton(Icon::trash, tx("Delete"), nullptr, theme::Role::error);
            del->setObjectName(QStringLiteral("business_delete"));
            connect(del, &QToolButton::clicked, this, [this, b] { remove(b); });
            line->addWidget(del);
            row->setCursor(Qt::PointingHandCursor);
            row->onTap = [this, b] { switchTo(b); };
        }
        rows_->addWidget(row);
    }
}

void BusinessesSection::switchTo(const Business& b)
{
    // If selecting fails, guard shows "Could not save" and the success toast is skipped.
    ui::guard(this, tx("Could not save"), [&] {
        ctx_.state.businessId().select(b.id);
        ui::toast(this, tx("Switched to") + u' ' + b.name);
    });
}

void BusinessesSection::remove(const Business& b)
{
    // Each of the three steps answers later, so every callback checks the QPointer again and stops
    // if the section is gone or the user backs out.
    QPointer<BusinessesSection> self(this);
    ui::confirm(
        this, tx("Delete") + u' ' + b.name + u'?', tx("Continue"),
        [self, b](bool yes) {
            if (!self || !yes)
                return;
            ui::promptText(
                self, tx("Type the business name to confirm"), b.name,
                [self, b](std::optional<QString> typed) {
                    if (!self || !typed)
                        return;
                    // A mismatch stops here with a toast, before the PIN is asked for.
                    if (!nameConfirms(*typed, b.name)) {
                        ui::toast(self, tx("The name did not match. Nothing was deleted."), true);
                        return;
                    }
                    ui::requireOwnerPin(self, self->ctx_.state, [self, b](bool ok) {
                        if (!self || !ok)
                            return;
                        ui::guard(self, tx("Could not save"), [&] {
                            AppState& state = self->ctx_.state;
                            // The audit entry is filed under the business in use now, not under
                            // the one being deleted.
                            const QString current = state.bizId();
                            Db& db = state.repo().db();
                            // The soft delete and its audit entry run together inside db.tx; if
                            // either throws, guard shows "Could not save" and the success toast is
                            // skipped.
                            db.tx([&] {
                                db.softDelete(QStringLiteral("businesses"), b.id);
                                state.repo().audit(current, QStringLiteral("business"), b.id, QStringLiteral("delete"),
                                                   QStringLiteral("Business ") + b.name + QStringLiteral(" deleted"));
                            });
                            ui::toast(self, b.name + u' ' + tx("deleted"));
                        });
                    });
                },
                {.ok = tx("Delete")});
        },
        {.danger = true,
         .message = tx("All bills, items, parties and payments of this business will be removed from the app. Make a "
                       "backup first if you may need them.")});
}

namespace {

// Buttons side by side where the width holds them, one under another where it does not (the banner in
// the narrow list pane beside a section). It asks for the width of one line, and takes less.
class ButtonFlow : public QWidget {
public:
    ButtonFlow() : flow_(new FlowLayout(this, gap)) {}
    void add(QWidget* button) { flow_->addWidget(button); }
    // The preferred width is all button widths plus the gaps between them, on one line. Example:
    // buttons 120 and 100 wide give 120 + 8 + 100 = 228, with the height the flow needs at that
    // width.
    [[nodiscard]] QSize sizeHint() const override
    {
        int width = 0;
        for (int i = 0; i < flow_->count(); ++i)
            width += flow_->itemAt(i)->sizeHint().width() + (i > 0 ? gap : 0);
        return {width, flow_->heightForWidth(width)};
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Height follows the given width, so a narrow pane gets a taller widget with the buttons
    // stacked.
    [[nodiscard]] int heightForWidth(int width) const override { return flow_->heightForWidth(width); }

private:
    static constexpr int gap = 8;
    FlowLayout* flow_;
};

} // namespace

// The notice carries the two buttons as its action. refresh() runs once at construction and again
// whenever the current business holder changes.
DemoBanner::DemoBanner(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("demo_banner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new ButtonFlow;
    auto* add = ui::filledButton(tx("Add my real business"), Icon::addBox);
    add->setObjectName(QStringLiteral("demo_add"));
    connect(add, &QPushButton::clicked, this, [this] { ctx_.router.go(addLocation); });
    buttons->add(add);
    auto* mine = ui::outlinedButton(tx("My businesses"));
    mine->setObjectName(QStringLiteral("demo_businesses"));
    connect(mine, &QPushButton::clicked, this, [this] { ctx_.router.push(QStringLiteral("/settings/businesses")); });
    buttons->add(mine);
    notice_ = new NoticeBox(tx("The bills, items and parties here are made-up examples. Add your real business to start "
                                       "billing. You can delete the sample shop later from My businesses."),
                                    theme::argb(theme::fixed::brand), Icon::sparkle,
                                    {.title = tx("You are exploring a sample shop"), .action = buttons});
    column->addWidget(notice_);
    connect(&ctx_.state.business(), &BusinessHolder::changed, this, &DemoBanner::refresh);
    refresh();
}

void DemoBanner::refresh()
{
    // With no current business the notice is hidden as well.
    const auto b = ctx_.state.business().value();
    // The settings screen shows and hides the banner as a whole by its layout; the notice inside follows
    // the sample shop.
    notice_->setVisible(b && isDemo(*b));
}

// The id argument is unused; the section always lists every business the repository returns.
QWidget* buildBusinessesSection(const AppContext& ctx, const QString&)
{
    return new BusinessesSection(ctx);
}

QWidget* buildDemoBanner(const AppContext& ctx, const QString&)
{
    return new DemoBanner(ctx);
}

} // namespace settings
