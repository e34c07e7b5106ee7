/*
 * Shows the current business's item categories as one card of rows, each with its item count, a
 * rename button and a delete button, or an empty state when there are none. The constructor builds
 * the page and hands reload to a refresh scheduler that also watches for a change of business, and
 * reload rebuilds the whole card from fresh reads. add, rename and remove each open a dialog and,
 * once it is confirmed, write through the repository inside ui::guard. None of them calls reload
 * itself; refreshing is left to the watch set up in the constructor. Their callbacks hold a
 * QPointer, so nothing is written for a screen that closed while its dialog was open.
 */
#include "features/items/categories_screen.h"

#include "core/i18n.h"
#include "data/repo.h"
#include "features/items/item_queries.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/icons.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace items {

namespace {

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

QString countText(int count)
{
    return QString::number(count) + u' ' + tx("items");
}

} // namespace

CategoriesScreen::CategoriesScreen(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("categories_screen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 96);
    auto* fab = ui::filledButton(tx("Add category"), Icon::add);
    fab->setObjectName(QStringLiteral("categories_add"));
    fab->setMinimumHeight(48);
    connect(fab, &QPushButton::clicked, this, [this] { add(); });
    auto* page = new AppPage(tx("Item categories"), body,
                             {.fab = fab, .maxWidth = 720, .onBack = [this] { ctx_.router.pop(); }});
    root->addWidget(page);
    // The scheduler calls reload when the state's revision moves; the extra watch adds business
    // switches, so the list follows the chosen business.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    // The first fill; later fills come from the scheduler.
    reload();
}

void CategoriesScreen::reload()
{
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();
    names_ = repo.itemCategories(biz);
    const CategoryCounts counts = ItemQueries(repo).categoryCounts(biz);
    // The previous card or empty state is deleted and replaced on every reload. On the first run
    // content_ is null, and deleting null does nothing.
    delete content_;
    if (names_.isEmpty()) {
        content_ = new EmptyState(Icon::category, tx("No categories yet"),
                                  {.message = tx("Group items like Grocery, Dairy or Snacks to find them faster."),
                                   .actionLabel = tx("Add category"), .action = [this] { add(); }});
        content_->setObjectName(QStringLiteral("categories_empty"));
        column_->insertWidget(0, content_);
        return;
    }
    content_ = new QFrame;
    content_->setObjectName(QStringLiteral("categories_card"));
    content_->setProperty("kind", QStringLiteral("card"));
    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    // Returns the row together with its line layout so the caller can add buttons to the row. A
    // plain row is the "No category" row: muted text, the remove icon and no keyboard focus.
    const auto addRow = [&](const QString& title, const QString& subtitle, bool plain) {
        auto* row = new QPushButton;
        row->setObjectName(plain ? QStringLiteral("categories_none_row") : QStringLiteral("categories_row"));
        ui::setKind(row, "transparent");
        // A plain row of the card: no frame of its own, the card's dividers part the rows.
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 0; padding: 0; }"));
        row->setMinimumHeight(60);
        row->setFocusPolicy(plain ? Qt::NoFocus : Qt::StrongFocus);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 8, 6);
        auto* icon = ui::iconButton(plain ? Icon::remove : Icon::category, QString());
        // The icon lets mouse events through, so a click on it reaches the row button underneath.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setFocusPolicy(Qt::NoFocus);
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = ui::textLabel(title, theme::Text::bodyLarge, QFont::DemiBold);
        name->setObjectName(QStringLiteral("categories_name"));
        if (plain)
            ui::setKind(name, "muted");
        texts->addWidget(name);
        auto* count = ui::label(subtitle, "muted");
        count->setObjectName(QStringLiteral("categories_count"));
        texts->addWidget(count);
        line->addLayout(texts, 1);
        rows->addWidget(row);
        return std::pair{row, line};
    };
    for (int i = 0; i < names_.size(); ++i) {
        const QString name = names_.at(i);
        // A category with no items is missing from byName and shows 0.
        const int count = counts.byName.value(name, 0);
        auto [row, line] = addRow(name, countText(count), false);
        row->setProperty("category", name);
        // The name is captured by value because the lambda outlives the loop. It is
        // percent-encoded into the route, so "Dairy & Eggs" opens
        // "/items?category=Dairy%20%26%20Eggs".
        connect(row, &QPushButton::clicked, this, [this, name] {
            ctx_.router.go(QStringLiteral("/items?category=") + QString::fromUtf8(QUrl::toPercentEncoding(name)));
        });
        auto* edit = ui::iconButton(Icon::edit, tx("Rename"));
        edit->setObjectName(QStringLiteral("categories_rename"));
        connect(edit, &QToolButton::clicked, this, [this, name] { rename(name); });
        line->addWidget(edit);
        auto* del = ui::iconButton(Icon::trash, tx("Delete"));
        del->setObjectName(QStringLiteral("categories_delete"));
        ui::setFixedIcon(del, Icon::trash, theme::argb(theme::fixed::red));
        // The count is captured so that the delete dialog can say how many items will lose their
        // category.
        connect(del, &QToolButton::clicked, this, [this, name, count] { remove(name, count); });
        line->addWidget(del);
        // Dividers go only between named rows, never after the last one.
        if (i + 1 < names_.size())
            rows->addWidget(ui::divider());
    }
    // Items without a category add one more row, set off by its own divider and disabled: three
    // such items show "No category" with "3 items".
    if (counts.none > 0) {
        rows->addWidget(ui::divider());
        auto [row, line] = addRow(tx("No category"), countText(counts.none), true);
        row->setEnabled(false);
    }
    column_->insertWidget(0, content_);
}

void CategoriesScreen::add()
{
    // The prompt answers later, so the callback checks the pointer before it touches the screen.
    QPointer<CategoriesScreen> self(this);
    ui::promptText(this, tx("New category"), tx("Category name"), [self](std::optional<QString> typed) {
        const QString name = typed.value_or(QString()).trimmed();
        if (!self || name.isEmpty())
            return;
        // Checks against names_ as last read, ignoring letter case: with "Dairy" listed, typing
        // "dairy" shows a toast and writes nothing.
        for (const QString& known : std::as_const(self->names_)) {
            if (known.compare(name, Qt::CaseInsensitive) == 0) {
                ui::toast(self, tx("This category already exists"), true);
                return;
            }
        }
        // The success toast sits inside the guard after the write, so it appears only when
        // addCategory returned without throwing.
        ui::guard(self, tx("Could not save"), [&] {
            self->ctx_.state.repo().addCategory(self->ctx_.state.bizId(), name);
            ui::toast(self, tx("Category added"));
        });
    }, {.ok = tx("Add")});
}

void CategoriesScreen::rename(const QString& oldName)
{
    QPointer<CategoriesScreen> self(this);
    ui::promptText(this, tx("Rename category"), tx("Category name"), [self, oldName](std::optional<QString> typed) {
        const QString name = typed.value_or(QString()).trimmed();
        // Empty input or an unchanged name closes without writing. A change of case only, such as
        // "dairy" to "Dairy", still writes.
        if (!self || name.isEmpty() || name == oldName)
            return;
        ui::guard(self, tx("Could not save"), [&] {
            ItemQueries(self->ctx_.state.repo()).renameCategory(self->ctx_.state.bizId(), oldName, name);
            ui::toast(self, tx("Category renamed"));
        });
    }, {.initial = oldName, .ok = tx("Save")});
}

void CategoriesScreen::remove(const QString& name, int count)
{
    QPointer<CategoriesScreen> self(this);
    // The title quotes the name; count only decides whether a message says how many items lose
    // their category, and with zero items there is no message.
    ui::confirm(this, tx("Delete") + QStringLiteral(" \"") + name + QStringLiteral("\"?"), tx("Delete"), [self, name](bool yes) {
        if (!yes || !self)
            return;
        ui::guard(self, tx("Could not save"), [&] {
            ItemQueries(self->ctx_.state.repo()).deleteCategory(self->ctx_.state.bizId(), name);
            ui::toast(self, tx("Category deleted"));
        });
    }, {.danger = true,
        .message = count > 0 ? QString::number(count) + u' ' + tx("items will have no category. The items are not deleted.")
                             : QString()});
}

} // namespace items
