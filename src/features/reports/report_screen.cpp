/*
 * Runs one report for the open business and shows it, or shows a "not found" page when the address
 * gives no definition. Every filter change goes through choose, which rebuilds the chips and calls
 * run. run checks the profit lock and the party requirement, then builds a key from business id,
 * revision, language and parameters. On a cached key it renders the kept result; otherwise a
 * BackgroundReader runs the report and its answer becomes cache_. cache_, cacheKey_, pendingKey_,
 * failure_ and busy_ decide through upToDate and updateActions whether print, PDF and export are
 * offered. Those jobs run on the global thread pool and come back to the window's thread through a
 * queued call guarded by a QPointer.
 */
#include "features/reports/report_screen.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/reports/report_queries.h"
#include "features/reports/report_widgets.h"
#include "platform/platform.h"
#include "services/files.h"
#include "services/pdf_fonts.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/flowlayout.h"
#include "ui/controls/helpers.h"
#include "ui/controls/simpletable.h"
#include "ui/controls/tablelimit.h"
#include "ui/filesheet.h"
#include "ui/freshness.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Reads the literal as UTF-8 before translating, so source strings with "→" or "…" keep those
// characters.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

QPushButton* chip(const QString& text, Icon icon, const char* name)
{
    // Doubles each ampersand so Qt shows it as text and not as a shortcut mark: "Cash & Bank"
    // becomes "Cash && Bank" and reads "Cash & Bank" on the chip.
    auto* button = ui::outlinedButton(QString(text).replace(u'&', QStringLiteral("&&")), icon);
    ui::setKind(button, "chip");
    button->setObjectName(QString::fromLatin1(name));
    // A fixed size lets the flow layout place each chip at its own natural width.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Empties the layout. The chips go on the next turn: the one that was tapped is still inside its signal.
void clearLayout(QLayout* layout)
{
    // takeAt(0) is repeated until it returns null. Deleting the item frees only the layout entry;
    // the widget is freed separately below.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hiding at once makes the old chip vanish now, although it is only destroyed once
            // control returns to the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QWidget* cardAround(QWidget* inner)
{
    auto* card = new QFrame;
    ui::setKind(card, "card");
    auto* column = new QVBoxLayout(card);
    // The margins are 8 at the sides and 24 above and below, so the empty states inside cards get
    // room to breathe.
    column->setContentsMargins(8, 24, 8, 24);
    column->addWidget(inner);
    return card;
}

QLabel* centredNote(const QString& text, const char* name, bool small)
{
    // small picks the "caption" style and otherwise "muted". The text wraps and is centred for
    // short notices under or in place of the table.
    QLabel* note = ui::label(text, small ? "caption" : "muted");
    note->setObjectName(QString::fromLatin1(name));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    return note;
}

// The menu entries (id, name) of accounts or godowns, in the repository's order.
template <class R>
QList<QPair<QString, QString>> entriesOf(const QList<R>& records)
{
    // The same pairs feed the menu chips and the comparison in sameRecords.
    QList<QPair<QString, QString>> out;
    for (const R& r : records)
        out << qMakePair(r.id, r.name);
    return out;
}

// Whether two lists of accounts or godowns offer the same entries.
template <class R>
bool sameRecords(const QList<R>& a, const QList<R>& b)
{
    // Compares id and name pairs in order, so a rename, a reorder, an added or a removed record
    // counts as a change, while other fields do not.
    return entriesOf(a) == entriesOf(b);
}

// The name of the record with that id among them; none when no id is chosen or it is not there.
template <class R>
std::optional<QString> nameOf(const QList<R>& records, const std::optional<QString>& id)
{
    // An empty optional never equals an id, so with no choice the loop finds nothing. With
    // duplicate ids the first match wins.
    for (const R& r : records)
        if (id == r.id)
            return r.name;
    return std::nullopt;
}

} // namespace

ReportScreen::ReportScreen(const AppContext& ctx, const Address& address, QWidget* parent)
    : QWidget(parent), ctx_(ctx), def_(reportDef(address.key))
{
    setObjectName(QStringLiteral("report_screen"));
    if (def_) {
        // The opening range and option come from the address values, and the party is resolved
        // just below.
        choice_ = openingChoice(*def_, address.range, address.opt);
        if (address.party) {
            // A party of another business never opens here: its address is as unknown as a wrong key.
            const std::optional<Party> party = ctx_.state.repo().party(*address.party);
            if (party && party->businessId != ctx_.state.bizId())
                def_ = nullptr;
            else
                choice_.party = party;
        }
    }
    if (!def_) {
        // This path creates no readers and no buttons, and connects no watchers, so the screen
        // stays static.
        buildNotFound();
        return;
    }
    // Two readers let a report run and a pick-list read be cancelled and tracked separately.
    reader_ = new BackgroundReader(ctx_.state, this);
    listsReader_ = new BackgroundReader(ctx_.state, this);
    buildPage();
    // A revision change, a business switch or a preference change such as hiding profit all lead
    // to run through refresh.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { refresh(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    // A write or another business makes the rows on screen old at once, before the run it causes.
    connect(&ctx_.state.rev(), &RevNotifier::changed, this, &ReportScreen::updateActions);
    connect(&ctx_.state.businessId(), &BusinessIdNotifier::changed, this, &ReportScreen::updateActions);
    // The first run happens here, under the same error message the chips use.
    ui::guard(this, tx("Something went wrong"), [this] { refresh(); });
}

ReportScreen::~ReportScreen() = default;

void ReportScreen::buildNotFound()
{
    // The lambdas capture the router and not the screen.
    Router* router = &ctx_.router;
    auto* empty = new EmptyState(Icon::searchOff, tx("Report not found"),
                                 {.actionLabel = tx("All reports"), .action = [router] { router->go(QStringLiteral("/reports")); }});
    empty->setObjectName(QStringLiteral("report_not_found"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new AppPage(tx("Report"), empty,
                                AppPage::Options{.maxWidth = 1280, .onBack = [router] { router->pop(); }}));
}

void ReportScreen::buildPage()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The lock view and the main view are both added, and run shows exactly one of them.
    lockView_ = new EmptyState(Icon::lock, tx("Profit is hidden on this device"),
                               {.message = tx("Turn off \"Hide profit\" in Settings → Security to see this report.")});
    lockView_->setObjectName(QStringLiteral("report_locked"));
    column->addWidget(lockView_);

    mainView_ = new QWidget;
    auto* main = new QVBoxLayout(mainView_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(12);
    QLabel* subtitle = ui::label(i18n::tr(def_->subtitle), "muted");
    subtitle->setObjectName(QStringLiteral("report_subtitle"));
    subtitle->setWordWrap(true);
    main->addWidget(subtitle);
    filterBar_ = new QWidget;
    filterBar_->setObjectName(QStringLiteral("report_filters"));
    // The FlowLayout installs itself on the bar; buildFilters gets it back through layout().
    new FlowLayout(filterBar_, 8);
    main->addWidget(filterBar_);
    optionBar_ = new QWidget;
    optionBar_->setObjectName(QStringLiteral("report_options"));
    new FlowLayout(optionBar_, 8);
    main->addWidget(optionBar_);
    // Definitions without options never show the option bar.
    optionBar_->setVisible(!def_->options.isEmpty());
    contentColumn_ = new QVBoxLayout;
    contentColumn_->setContentsMargins(0, 4, 0, 0);
    main->addLayout(contentColumn_);
    column->addWidget(mainView_);
    column->addStretch(1);

    // Each tool button runs its job under a guard that reports failures as "Could not save".
    const auto action = [this](Icon icon, const char* tip, const char* name, std::function<void()> run) {
        QToolButton* b = ui::iconButton(icon, tx(tip));
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QToolButton::clicked, this, [this, run] { ui::guard(this, tx("Could not save"), run); });
        return b;
    };
    printButton_ = action(Icon::print, "Print", "report_print", [this] { makePdf(true); });
    pdfButton_ = action(Icon::download, "PDF", "report_pdf", [this] { makePdf(false); });
    excelButton_ = action(Icon::grid, "Excel / CSV", "report_excel", [this] { exportTable(); });
    exportMenu_ = ui::iconButton(Icon::share, tx("Export"));
    exportMenu_->setObjectName(QStringLiteral("report_export"));
    auto* menu = new QMenu(exportMenu_);
    menu->setObjectName(QStringLiteral("report_export_menu"));
    // The menu offers the same three jobs as the tool buttons, for narrow windows; the value
    // string picks the job when an entry is triggered.
    for (const auto& [label, icon, value] : {std::tuple{"Share PDF", Icon::share, "pdf"}, std::tuple{"Print", Icon::print, "print"},
                                             std::tuple{"Excel / CSV", Icon::grid, "excel"}}) {
        QAction* entry = menu->addAction(icons::icon(icon, theme::current().text), tx(label));
        entry->setData(QString::fromLatin1(value));
        const QString choice = QString::fromLatin1(value);
        connect(entry, &QAction::triggered, this, [this, choice] {
            ui::guard(this, tx("Could not save"), [&] {
                if (choice == u"print")
                    makePdf(true);
                else if (choice == u"pdf")
                    makePdf(false);
                else
                    exportTable();
            });
        });
    }
    exportMenu_->setMenu(menu);
    exportMenu_->setPopupMode(QToolButton::InstantPopup);

    Router* router = &ctx_.router;
    page_ = new AppPage(i18n::tr(def_->title), body,
                        AppPage::Options{.actions = {printButton_, pdfButton_, excelButton_, exportMenu_},
                                         .maxWidth = 1280,
                                         .padded = true,
                                         .onBack = [router] { router->pop(); }});
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(page_);
    // Crossing the tablet width switches between the three buttons and the single menu, so
    // updateActions runs again on every width change.
    new ui::WindowWidthWatch(this, [this](int) { updateActions(); });
    updateActions();
}

bool ReportScreen::locked() const
{
    // Only a definition marked profit is locked, and only while the hideProfit preference is on.
    return def_->profit && ctx_.state.prefs().value().hideProfit;
}

bool ReportScreen::needsParty() const
{
    // Only the party statement cannot run without a party.
    return def_->id == u"party_statement" && !choice_.party;
}

bool ReportScreen::loading() const
{
    return reader_ && reader_->busy();
}

ReportData ReportScreen::shownResult() const
{
    // visible() takes the hideProfit flag to drop profit data from what is shown and exported.
    // Before any answer the result is an empty ReportData.
    return cache_ ? cache_->visible(ctx_.state.prefs().value().hideProfit) : ReportData{};
}

bool ReportScreen::listsLoading() const
{
    return listsReader_ && listsReader_->busy();
}

void ReportScreen::loadLists()
{
    const QString biz = ctx_.state.bizId();
    const int rev = ctx_.state.rev().value();
    // The lists were already read for this revision and business.
    if (listsRev_ == rev && listsBusiness_ == biz)
        return;
    // "first" covers the first call, a business switch, and a call after a failed read, since that
    // failure clears listsRev_.
    const bool first = !listsRev_ || listsBusiness_ != biz;
    listsRev_ = rev;
    listsBusiness_ = biz;
    if (first)
        buildFilters(); // the chips that need no list, at once
    // A report without list chips starts no read, and listReads_ is not counted.
    if (pickListSources(*def_).isEmpty())
        return;
    ++listReads_;
    listsReader_->run<PickLists>([def = def_, biz](Repo& repo) { return readPickLists(repo, *def, biz); },
                                 [this](PickLists lists) {
                                     // The chips are made again only when a list changed, so an open
                                     // menu and the focus stay through a write elsewhere.
                                     if (lists.categories == categories_ && sameRecords(lists.accounts, accounts_)
                                         && sameRecords(lists.godowns, godowns_))
                                         return;
                                     categories_ = std::move(lists.categories);
                                     accounts_ = std::move(lists.accounts);
                                     godowns_ = std::move(lists.godowns);
                                     buildFilters();
                                 },
                                 [this](const QString& error) {
                                     // Clearing the revision makes the next loadLists, at the next
                                     // run, read the lists again.
                                     listsRev_.reset(); // read again at the next chance
                                     ui::showMessage(this, tx("Something went wrong") + QStringLiteral(": ") + error);
                                 });
}

void ReportScreen::buildFilters()
{
    QLayout* bar = filterBar_->layout();
    clearLayout(bar);
    // A point-in-time report shows a fixed "As of" chip with today's date instead of a range
    // picker.
    if (def_->pointInTime()) {
        QPushButton* asOf = chip(tx("As of") + QLatin1Char(' ') + calc::dateStr(QDate::currentDate()), Icon::calendar, "report_as_of");
        asOf->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(asOf);
    } else {
        auto* range = new DateRangeButton(choice_.range);
        range->setObjectName(QStringLiteral("report_range"));
        connect(range, &DateRangeButton::rangeChosen, this, [this](const DateRange& r) {
            ui::guard(this, tx("Something went wrong"), [&] { setRange(r); });
        });
        bar->addWidget(range);
    }
    const auto clearButton = [this](const char* name, std::function<void()> clear) {
        QToolButton* b = ui::iconButton(Icon::close, tx("Clear"));
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QToolButton::clicked, this, [this, clear] { ui::guard(this, tx("Something went wrong"), clear); });
        return b;
    };
    const QList<RF>& filters = def_->filters;
    if (filters.contains(RF::party)) {
        QPushButton* party = chip(choice_.party ? choice_.party->name : tx("All parties"), Icon::people, "report_party");
        connect(party, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [&] { pickParty(); }); });
        bar->addWidget(party);
        // The party statement offers no clear button, because without a party it only shows the
        // "Pick a party" card.
        if (choice_.party && def_->id != u"party_statement")
            bar->addWidget(clearButton("report_party_clear", [this] { setParty(std::nullopt); }));
    }
    if (filters.contains(RF::item)) {
        QPushButton* item = chip(choice_.item ? choice_.item->name : tx("All items"), Icon::inventory, "report_item");
        connect(item, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [&] { pickItem(); }); });
        bar->addWidget(item);
        if (choice_.item)
            bar->addWidget(clearButton("report_item_clear", [this] { setItem(std::nullopt); }));
    }
    const auto menuChip = [this, bar](Icon icon, const QString& label, const QString& all,
                                      const QList<QPair<QString, QString>>& entries, const char* name,
                                      std::function<void(const std::optional<QString>&)> set) {
        // The first entry has an empty id that stands for "all", so choosing it maps back to an
        // empty optional.
        QList<QPair<QString, QString>> withAll{{QString(), all}};
        withAll << entries;
        auto* c = new MenuChip(icon, label, withAll, [this, set](const QString& value) {
            ui::guard(this, tx("Something went wrong"), [&] { set(value.isEmpty() ? std::nullopt : std::optional(value)); });
        });
        c->setObjectName(QString::fromLatin1(name));
        bar->addWidget(c);
    };
    if (filters.contains(RF::category)) {
        QList<QPair<QString, QString>> entries;
        // A category uses its name as both id and label.
        for (const QString& name : categories_)
            entries << qMakePair(name, name);
        menuChip(Icon::category, choice_.category.value_or(tx("All categories")), tx("All categories"), entries,
                 "report_category", [this](const std::optional<QString>& v) { setCategory(v); });
    }
    // With fewer than two accounts there is nothing to choose, so no chip is shown.
    if (filters.contains(RF::account) && accounts_.size() >= 2)
        menuChip(Icon::wallet, nameOf(accounts_, choice_.accountId).value_or(tx("All accounts")), tx("All accounts"),
                 entriesOf(accounts_), "report_account", [this](const std::optional<QString>& v) { setAccount(v); });
    if (filters.contains(RF::godown) && godowns_.size() >= 2)
        menuChip(Icon::warehouse, nameOf(godowns_, choice_.godownId).value_or(tx("All godowns")), tx("All godowns"),
                 entriesOf(godowns_), "report_godown", [this](const std::optional<QString>& v) { setGodown(v); });

    QLayout* options = optionBar_->layout();
    clearLayout(options);
    for (const auto& [key, label] : def_->options) {
        QPushButton* option = chip(i18n::tr(label), Icon::check, "report_option");
        // chip() always sets an icon; option chips show none, so it is cleared here.
        option->setIcon(QIcon());
        option->setObjectName(QStringLiteral("report_option_") + key);
        option->setCheckable(true);
        // The checked state and the "selected" flag both mirror choice_.option. A click always
        // selects this key and never clears it.
        option->setChecked(choice_.option == key);
        ui::setFlag(option, "selected", choice_.option == key);
        const QString k = key;
        connect(option, &QPushButton::clicked, this, [this, k] {
            ui::guard(this, tx("Something went wrong"), [&] { setOption(k); });
        });
        options->addWidget(option);
    }
}

void ReportScreen::choose(const std::function<void(ReportChoice&)>& change)
{
    // The chips are rebuilt before the run, so their labels show the new choice while the report
    // loads.
    change(choice_);
    buildFilters();
    run();
}

void ReportScreen::setRange(const DateRange& range)
{
    // change runs inside choose before it returns, so capturing range by reference is enough.
    choose([&](ReportChoice& c) { c.range = range; });
}

void ReportScreen::setParty(const std::optional<Party>& party)
{
    choose([&](ReportChoice& c) { c.party = party; });
}

void ReportScreen::setItem(const std::optional<Item>& item)
{
    choose([&](ReportChoice& c) { c.item = item; });
}

void ReportScreen::setCategory(const std::optional<QString>& category)
{
    choose([&](ReportChoice& c) { c.category = category; });
}

void ReportScreen::setAccount(const std::optional<QString>& accountId)
{
    choose([&](ReportChoice& c) { c.accountId = accountId; });
}

void ReportScreen::setGodown(const std::optional<QString>& godownId)
{
    choose([&](ReportChoice& c) { c.godownId = godownId; });
}

void ReportScreen::setOption(const QString& key)
{
    choose([&](ReportChoice& c) { c.option = key; });
}

void ReportScreen::pickParty()
{
    // The picker answers later. The QPointer drops the answer if the screen is gone, and a
    // cancelled pick changes nothing.
    QPointer<ReportScreen> self(this);
    ui::pickParty(this, ctx_, def_->partyKind, [self](std::optional<Party> party) {
        if (self && party)
            ui::guard(self, tx("Something went wrong"), [&] { self->setParty(party); });
    });
}

void ReportScreen::pickItem()
{
    QPointer<ReportScreen> self(this);
    ui::pickItem(this, ctx_, [self](std::optional<Item> item) {
        if (self && item)
            ui::guard(self, tx("Something went wrong"), [&] { self->setItem(item); });
    });
}

void ReportScreen::refresh()
{
    run();
}

void ReportScreen::run()
{
    // The lock is checked first, so a locked report reads neither lists nor data.
    const bool isLocked = locked();
    lockView_->setVisible(isLocked);
    mainView_->setVisible(!isLocked);
    if (isLocked) {
        // Nothing of a locked report is read, not even what a run in flight would have brought.
        reader_->cancel();
        // Clearing pendingKey_ matters: otherwise an unlock with the same key would wait for the
        // cancelled run and never render.
        pendingKey_.reset();
        updateActions();
        Q_EMIT shown();
        return;
    }
    // Lists load even when a party is still missing, so the chips exist next to the "Pick a party"
    // card.
    loadLists();
    if (needsParty()) {
        reader_->cancel();
        pendingKey_.reset();
        showPickParty();
        return;
    }
    const std::shared_ptr<const Business> business = ctx_.state.business().value();
    // With no business open, nothing on screen changes.
    if (!business)
        return;
    const ReportParams params = paramsFor(*def_, choice_);
    // For example, a write raises the revision from 7 to 8, so the key changes and a new run
    // starts while the old rows stay visible.
    const QString key = ReportCache::cacheKey(business->id, ctx_.state.rev().value(), i18n::currentLang(), params);
    // A cache hit cancels any other run in flight, for example one for a filter that was just
    // switched back.
    if (cacheKey_ == key && cache_) {
        reader_->cancel();
        pendingKey_.reset();
        render();
        return;
    }
    // The same key is already being read, so a second run would only repeat it.
    if (pendingKey_ == key)
        return;
    pendingKey_ = key;
    // "Loading…" replaces the content only when there is no earlier result. Otherwise the old
    // result stays and updateActions marks it stale, because pendingKey_ is set.
    if (!cache_)
        setContent(centredNote(tx("Loading…"), "report_loading", false));
    updateActions();
    const QString id = def_->id;
    reader_->run<ReportData>(
        [b = *business, id, params](Repo& repo) { return runReport(repo, b, id, params); },
        [this, key](ReportData data) {
            // runs_ counts answers that arrived, not runs that were started.
            pendingKey_.reset();
            ++runs_;
            cache_ = std::move(data);
            cacheKey_ = key;
            failure_.reset();
            render();
        },
        [this](const QString& error) {
            pendingKey_.reset();
            // showFailure drops the kept result, so the next run shows "Loading…" again.
            showFailure(error);
        });
}

void ReportScreen::setContent(QWidget* widget)
{
    // The old content is hidden now and deleted once control returns to the event loop, as in
    // clearLayout.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = widget;
    contentColumn_->addWidget(widget);
    widget->show(); // at once, not on the next turn: the answer is drawn as it arrives
    updateActions();
}

void ReportScreen::showPickParty()
{
    QPointer<ReportScreen> self(this);
    auto* empty = new EmptyState(Icon::people, tx("Pick a party"),
                                 {.message = tx("See every bill and payment with a running balance."),
                                  .actionLabel = tx("Select party"),
                                  .action = [self] {
                                      if (self)
                                          ui::guard(self, tx("Something went wrong"), [&] { self->pickParty(); });
                                  }});
    QWidget* card = cardAround(empty);
    card->setObjectName(QStringLiteral("report_pick_party"));
    // Dropping the result hides print, PDF and export, and the next run with a party starts fresh.
    cache_.reset();
    cacheKey_.reset();
    setContent(card);
    Q_EMIT shown();
}

void ReportScreen::showFailure(const QString& error)
{
    // failure_ keeps the actions hidden until the next successful answer clears it.
    failure_ = error;
    cache_.reset();
    cacheKey_.reset();
    auto* empty = new EmptyState(Icon::warning, tx("Could not run the report"), {.message = error});
    QWidget* card = cardAround(empty);
    card->setObjectName(QStringLiteral("report_failed"));
    setContent(card);
    Q_EMIT shown();
}

void ReportScreen::render()
{
    const ReportData data = shownResult();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("report_content"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Headline tiles appear only when the result has stats.
    if (!data.stats.isEmpty())
        column->addWidget(statTiles(data.stats));
    if (data.note) {
        auto* noteRow = new QHBoxLayout;
        noteRow->setSpacing(6);
        noteRow->addWidget(new ui::IconView(Icon::info, 16, theme::Role::muted), 0, Qt::AlignTop);
        QLabel* note = ui::label(*data.note, "caption");
        note->setObjectName(QStringLiteral("report_note"));
        note->setWordWrap(true);
        noteRow->addWidget(note, 1);
        column->addLayout(noteRow);
    }
    // A statement (lines) takes precedence over columns and rows. A result with neither rows nor
    // columns gets the "Nothing to show" card.
    if (data.lines) {
        column->addWidget(statementView(*data.lines));
    } else if (data.columns.isEmpty() || data.rows.isEmpty()) {
        auto* empty = new EmptyState(def_->icon, tx("Nothing to show"),
                                     {.message = def_->pointInTime() ? tx("There is no data for this report yet.")
                                                                     : tx("Try a different date range or filter.")});
        QWidget* card = cardAround(empty);
        card->setObjectName(QStringLiteral("report_empty"));
        column->addWidget(card);
    } else {
        // Only the first kShownRowLimit rows are turned into table text; files still use every
        // row.
        const ReportTableText text = tableText(data, ui::kShownRowLimit);
        bool linked = false;
        // The table is tappable if any row carries a link.
        if (data.links)
            for (const auto& link : *data.links)
                linked = linked || link.has_value();
        SimpleTable::Options options{.numeric = text.numeric, .totals = text.totals};
        if (linked) {
            // The links are copied into the handler, and its bounds check ignores taps on rows
            // without a matching link.
            const auto links = *data.links;
            Router* router = &ctx_.router;
            QPointer<ReportScreen> self(this);
            options.onRowTap = [self, links, router](int row) {
                if (self && row >= 0 && row < links.size() && links[row])
                    ui::guard(self, tx("Something went wrong"), [&] { router->push(*links[row]); });
            };
        }
        auto* table = new SimpleTable(text.headers, text.rows, options);
        table->setObjectName(QStringLiteral("report_table"));
        column->addWidget(table);
        // The note is added only when firstRowsNote gives text for this row count.
        const QString capped = ui::firstRowsNote(data.rows.size());
        if (!capped.isEmpty())
            column->addWidget(centredNote(capped, "report_row_note", false));
        if (linked)
            column->addWidget(centredNote(tx("Tap a row to open it."), "report_tap_hint", true));
    }
    setContent(box);
    Q_EMIT shown();
}

std::optional<QString> ReportScreen::currentKey() const
{
    // The key must match the one run builds, or upToDate would never be true.
    const std::shared_ptr<const Business> business = ctx_.state.business().value();
    if (!business)
        return std::nullopt;
    return ReportCache::cacheKey(business->id, ctx_.state.rev().value(), i18n::currentLang(), paramsFor(*def_, choice_));
}

bool ReportScreen::upToDate() const
{
    // For example, a cached result with pendingKey_ set after a write is not up to date, so no
    // file is written from the old rows.
    return cache_ && !pendingKey_ && !failure_ && !locked() && cacheKey_ == currentKey();
}

void ReportScreen::updateActions()
{
    // The buttons do not exist before buildPage.
    if (!printButton_)
        return;
    // Actions need an unlocked, non-empty, error-free result, and a party where the report
    // requires one.
    const bool has = !locked() && cache_ && !cache_->isEmpty() && !needsParty() && !failure_;
    // On a tablet the three buttons show; otherwise the single export menu shows.
    const bool tablet = ui::isTablet(this);
    for (QToolButton* b : {printButton_, pdfButton_, excelButton_})
        b->setVisible(has && tablet);
    exportMenu_->setVisible(has && !tablet);
    const bool current = upToDate();
    ui::showUpdating(printButton_, !current, true, busy_);
    ui::showUpdating(pdfButton_, !current, true, busy_);
    ui::showUpdating(excelButton_, !current);
    ui::showUpdating(exportMenu_, !current);
}

QString ReportScreen::fileName() const
{
    return reportFileName(*def_, choice_.range);
}

QString ReportScreen::subtitle() const
{
    return pdfSubtitle(*def_, choice_, nameOf(accounts_, choice_.accountId).value_or(QString()),
                       nameOf(godowns_, choice_.godownId).value_or(QString()));
}

void ReportScreen::makePdf(bool print)
{
    // A second PDF while one is in progress, or a PDF of stale rows, is ignored.
    if (busy_ || !upToDate())
        return;
    const std::shared_ptr<const Business> business = ctx_.state.business().value();
    // The guard around the button reports this error.
    if (!business)
        throw AppError(QStringLiteral("No business is open"));
    // busy_ is set before any step that can fail; every path below ends in pdfMade, and that
    // clears it.
    busy_ = true;
    updateActions();
    const QString name = fileName();
    try {
        (void)PdfFonts::load(); // once, on this thread: the worker only lays out
    } catch (const std::exception& e) {
        pdfMade(print, name, {}, QString::fromUtf8(e.what()));
        return;
    }
    QPointer<ReportScreen> self(this);
    // The result, title, subtitle and a copy of the business are taken on the window's thread; the
    // worker touches only these copies.
    const ReportData data = shownResult();
    const QString title = i18n::tr(def_->title);
    const QString line = subtitle();
    // A year of bills makes a PDF of thousands of pages: it is laid out beside the window.
    QThreadPool::globalInstance()->start([self, b = *business, data, title, line, print, name] {
        QByteArray bytes;
        QString error;
        try {
            bytes = reportPdf(b, data, title, line);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // The answer is queued to the application object, so pdfMade runs on the window's thread,
        // and only if the screen still exists.
        QMetaObject::invokeMethod(
            qApp,
            [self, print, name, bytes, error] {
                if (self)
                    self->pdfMade(print, name, bytes, error);
            },
            Qt::QueuedConnection);
    });
}

void ReportScreen::pdfMade(bool print, const QString& name, const QByteArray& bytes, const QString& error)
{
    QPointer<ReportScreen> self(this);
    // finish runs either at once or from the print or share callback later; the QPointer covers a
    // screen closed in between. An empty reason means the job succeeded or was cancelled.
    const auto finish = [self](const QString& why) {
        if (!self)
            return;
        if (!why.isEmpty())
            ui::showMessage(self, tx("Could not make the PDF") + QStringLiteral(": ") + why);
        self->busy_ = false;
        self->updateActions();
        Q_EMIT self->pdfDone();
    };
    if (!error.isEmpty()) {
        finish(error);
        return;
    }
    try {
        if (print) {
            ctx_.files.printPdf(bytes, name, [finish](const platform::PrintResult& result) {
                // A print that is not marked failed, such as a cancelled one, finishes without a
                // message.
                finish(result.status == platform::PrintResult::Status::failed ? result.error : QString());
            });
        } else {
            ctx_.files.sharePdf(ui::fileContext(this), bytes, name, [finish](const files::Outcome<void>& outcome) {
                finish(outcome.failed() ? ui::reasonOf(outcome.error()) : QString());
            });
        }
    } catch (...) {
        // A throw from printPdf or sharePdf still resets busy_ and emits pdfDone.
        finish(ui::reasonOf(std::current_exception()));
    }
}

void ReportScreen::exportTable()
{
    // Export checks only that the result is current; busy_ does not block it.
    if (!upToDate())
        return;
    const ReportData data = shownResult();
    const QString name = fileName();
    QPointer<ReportScreen> self(this);
    // Converting a year of rows takes a moment: done beside the window, then the format sheet opens.
    QThreadPool::globalInstance()->start([self, data, name] {
        QStringList headers;
        for (const RCol& c : data.columns)
            headers << c.label;
        const QList<QVariantList> rows = exportRows(data);
        QMetaObject::invokeMethod(
            qApp,
            [self, headers, rows, name] {
                // The screen's file services are reached through self, after checking the screen
                // still exists.
                if (self)
                    ui::exportTable(self, self->ctx_.files, headers, rows, name);
            },
            Qt::QueuedConnection);
    });
}

} // namespace reports
