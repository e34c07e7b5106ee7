/*
 * Builds the item and party choosers shown in an overlay panel. ChooserPanel is their shared body:
 * the search box feeds a debounced query into a list model, and arrow and page keys in the search
 * field move the list highlight. Clicks, Enter and the add row call the onPick, onSubmit and onAdd
 * hooks that each chooser sets. pickItem and pickParty supply a paged repository model and hooks
 * that finish the panel with the chosen record. answerWith then turns the finish value into an
 * optional record for the caller, inside the action guard.
 */
#include "ui/pickers/pickers.h"

#include "core/i18n.h"
#include "data/repo.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "ui/appcontext.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pickers/pickerlists.h"
#include "ui/tablekeys.h"
#include "ui/watch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// Typing re-reads the list once the typist pauses this long, so that a keystroke never waits on a read.
constexpr int searchPauseMs = 120;

// The body of a chooser: title, search field, add row, and the list (or its empty state). It re-reads
// the list after a pause in typing and on every database change, and moves the list's highlight with
// the keys typed into the search field.
class ChooserPanel : public QWidget {
public:
    // Everything that differs between the choosers. It is copied into spec_ so the add label can
    // be rebuilt from addText on every keystroke.
    struct Spec {
        QString title;
        QString hint;
        Icon addIcon;
        QString addText;       // translated; the search text follows it in quotation marks
        Icon emptyIcon;
        QString emptyText;
        // Passed to the row delegate, which then draws the initial disc and the collect or pay
        // caption.
        bool avatar = false;
        // The item chooser puts its scan button here; the party chooser leaves it null.
        QWidget* trailing = nullptr; // at the end of the search field
    };

    // Templated on the model so that setQuery and reload, which QAbstractItemModel lacks, are
    // captured as functions, while model_ keeps only the base type.
    template <typename Model>
    ChooserPanel(Overlay* panel, AppState& state, Model* model, const Spec& spec)
        : panel_(panel), model_(model), spec_(spec)
    {
        // Reparenting makes this panel the model's Qt owner, so the model is deleted along with
        // the panel.
        model->setParent(this);
        setQuery_ = [model](const QString& text) { model->setQuery(text); };
        reload_ = [model] { model->reload(); };

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 16, 0, 0);
        column->setSpacing(0);

        auto* top = new QHBoxLayout;
        top->setContentsMargins(20, 0, 12, 8);
        auto* title = textLabel(spec.title, theme::Text::titleLarge, QFont::DemiBold);
        title->setObjectName(QStringLiteral("picker_title"));
        top->addWidget(title, 1);
        auto* close = iconButton(Icon::close, i18n::tr(QStringLiteral("Close")));
        close->setObjectName(QStringLiteral("picker_close"));
        // Closing goes through the overlay's dismiss, not by hiding this widget.
        connect(close, &QToolButton::clicked, panel, &Overlay::dismiss);
        top->addWidget(close);
        column->addLayout(top);

        search_ = new SearchBox({.hint = spec.hint, .trailing = spec.trailing});
        search_->setObjectName(QStringLiteral("picker_search"));
        auto* searchRow = new QHBoxLayout;
        searchRow->setContentsMargins(16, 0, 16, 4);
        searchRow->addWidget(search_);
        column->addLayout(searchRow);

        add_ = textButton(spec.addText, spec.addIcon);
        add_->setObjectName(QStringLiteral("picker_add"));
        add_->setStyleSheet(QStringLiteral("text-align: left; padding-left: 20px;"));
        column->addWidget(add_);
        column->addWidget(divider());

        list_ = new QListView;
        list_->setObjectName(QStringLiteral("picker_list"));
        ui::tabLeavesTable(list_);
        list_->setModel(model);
        list_->setItemDelegate(new pickers::RowDelegate(spec.avatar, list_));
        // Uniform sizes let the view take every row's height from one row; the page step in
        // eventFilter likewise uses the first row's height.
        list_->setUniformItemSizes(true);
        list_->setFrameShape(QFrame::NoFrame);
        // The list never takes focus. The keyboard stays in the search field, whose event filter
        // moves the highlight.
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setMouseTracking(true);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->viewport()->setAutoFillBackground(false);
        list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        empty_ = new EmptyState(spec.emptyIcon, spec.emptyText);
        empty_->setObjectName(QStringLiteral("picker_empty"));
        // Page 0 is the list and page 1 the empty state; read_ chooses between them after each
        // read.
        stack_ = new QStackedWidget;
        stack_->addWidget(list_);
        stack_->addWidget(empty_);
        column->addWidget(stack_, 1);

        // A single-shot timer restarted on every change, so only the last keystroke of a burst
        // causes a read, searchPauseMs after it. For example, keys at 0, 50 and 100 ms give one
        // read at 220 ms.
        pause_.setSingleShot(true);
        pause_.setInterval(searchPauseMs);
        connect(&pause_, &QTimer::timeout, this, [this] { safeRead_(); });
        connect(search_, &SearchBox::changed, this, [this](const QString&) {
            // The add label follows the text at once, while the list waits for the pause.
            showAddLabel_();
            pause_.start();
        });
        connect(search_, &SearchBox::submitted, this, [this](const QString& text) { submit_(text); });
        connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { pick_(index.row()); });
        connect(add_, &QPushButton::clicked, this, [this] {
            // A click after the panel has finished is ignored, so no add runs once an answer was
            // given.
            guard(this, i18n::tr(QStringLiteral("Could not save")), [this] {
                if (onAdd && !panel_->isFinished())
                    onAdd(query());
            });
        });
        // The filter sees key presses before the line edit does, which lets Up and Down move the
        // list instead of the text cursor.
        search_->lineEdit()->installEventFilter(this);

        // On a database change the same query is read again through reload, rather than set anew.
        ui::watchRev(this, state, [this] { read_(false); });
        // The first read runs at once, without the typing pause.
        safeRead_();
    }

    // What a chooser does with the picked row, the submitted text (Enter without a highlighted row) and
    // the add row.
    std::function<void(int row)> onPick;
    std::function<void(const QString& text)> onSubmit;
    std::function<void(const QString& query)> onAdd;

    [[nodiscard]] SearchBox* search() const { return search_; }
    // The search text as the add row and quick add take it.
    [[nodiscard]] QString query() const { return search_->text().trimmed(); }
    // Makes text the search at once (a scanned code).
    void setSearch(const QString& text)
    {
        // If setting the text starts the typing pause, flush runs that read right away.
        search_->setText(text);
        flush();
    }
    // Runs a read that waits for the typing pause now.
    void flush()
    {
        // Does nothing when no read is pending, so calling it twice reads only once.
        if (pause_.isActive()) {
            pause_.stop();
            safeRead_();
        }
    }
    [[nodiscard]] QSize sizeHint() const override { return {560, 720}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == search_->lineEdit() && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Rows per page: the viewport height divided by the first row's height. Both the
            // divisor and the result are kept at 1 or more. For example, a 600 px viewport with 60
            // px rows gives a page step of 10.
            const int page = std::max(1, list_->viewport()->height() / std::max(1, list_->sizeHintForRow(0)));
            const int steps = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : key == Qt::Key_PageDown ? page : key == Qt::Key_PageUp ? -page : 0;
            if (steps != 0) {
                // A pending read runs first, so the highlight moves over the rows that match the
                // typed text.
                flush();
                moveHighlight_(steps);
                // Returning true keeps the line edit from also handling the key.
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void showAddLabel_() { add_->setText(pickers::addLabel(spec_.addText, query())); }

    // Reads the list for the search text; a failure is shown and the list keeps what it showed.
    void safeRead_()
    {
        // A throw while reading is shown as a message, and the stack keeps its current page,
        // because read_ never reached its last line.
        guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this] { read_(true); });
    }

    // Reads the list for the search text (newQuery) or again for the same one.
    void read_(bool newQuery)
    {
        // setQuery gets the untrimmed text; only query() trims, for the add row and quick add.
        if (newQuery)
            setQuery_(search_->text());
        else
            reload_();
        // Shows the empty state whenever the read left no rows.
        stack_->setCurrentWidget(model_->rowCount() > 0 ? static_cast<QWidget*>(list_) : empty_);
    }

    void moveHighlight_(int steps)
    {
        const int rows = model_->rowCount();
        // An empty list has nothing to highlight.
        if (rows == 0)
            return;
        const QModelIndex current = list_->currentIndex();
        // With no current row, moving down starts at the first row and moving up at the last.
        // Otherwise the target is clamped to the ends. For example, with 5 rows and row 3 current,
        // PageDown by 10 lands on row 4.
        const int row = current.isValid() ? std::clamp(current.row() + steps, 0, rows - 1) : (steps > 0 ? 0 : rows - 1);
        list_->setCurrentIndex(model_->index(row, 0));
        list_->scrollTo(list_->currentIndex());
    }

    void submit_(const QString& text)
    {
        // Captures by reference, which holds because guard runs the lambda before submit_ returns.
        guard(this, i18n::tr(QStringLiteral("Something went wrong")), [&] {
            // The pending read runs first, so onSubmit sees the list for the text just typed, as
            // the item chooser's one-result rule needs.
            flush();
            // A highlighted row wins over the typed text.
            if (const QModelIndex current = list_->currentIndex(); current.isValid())
                pick_(current.row());
            else if (onSubmit)
                onSubmit(text);
        });
    }

    void pick_(int row)
    {
        // Rejects rows outside the current list, calls when no hook is set, and picks after the
        // panel has finished.
        if (row >= 0 && row < model_->rowCount() && onPick && !panel_->isFinished())
            onPick(row);
    }

    Overlay* panel_;
    // Held as the base type; the concrete model's query and reload are reached only through
    // setQuery_ and reload_.
    QAbstractItemModel* model_;
    Spec spec_;
    std::function<void(const QString&)> setQuery_;
    std::function<void()> reload_;
    SearchBox* search_;
    QPushButton* add_;
    QListView* list_;
    EmptyState* empty_;
    QStackedWidget* stack_;
    // The typing pause. While it is active a read is pending, which is what flush checks.
    QTimer pause_;
};

// True while the chooser can still take an answer.
bool stillOpen(const QPointer<Overlay>& panel) { return panel && !panel->isFinished(); }

// Hands the panel's answer to the caller inside the action guard.
template <typename Record>
std::function<void(const QVariant&)> answerWith(QWidget* context, std::function<void(std::optional<Record>)> done)
{
    // The window is held by QPointer. If it is gone, guard gets a null widget, and a failure then
    // goes to the sink or a message box instead of a toast.
    return [window = QPointer<QWidget>(context->window()), done = std::move(done)](const QVariant& value) {
        if (!done)
            return;
        guard(window, i18n::tr(QStringLiteral("Something went wrong")), [&] {
            // An invalid value becomes nullopt, and a valid one is unpacked as Record.
            done(value.isValid() ? std::optional<Record>(value.value<Record>()) : std::nullopt);
        });
    };
}

} // namespace

Overlay* pickItem(QWidget* context, const AppContext& app, std::function<void(std::optional<Item>)> picked,
                  const ItemPickOptions& options)
{
    AppState& state = app.state;
    platform::BarcodeScanner* scanner = app.services.scanner.get();
    // The business id is read once here, so the chooser keeps listing that business's items even
    // if the current business changes while it is open.
    const QString bizId = state.bizId();
    QWidget* window = context->window();
    auto build = [&state, scanner, bizId, window, options](Overlay* panel) -> QWidget* {
        Repo& repo = state.repo();
        auto* model = new pickers::ItemListModel(
            [&repo, bizId](const QString& query, int offset, int limit) {
                // Each page request searches by the current query, with offset and limit chosen by
                // the model's paging.
                return repo.itemsPage(bizId, {.search = query}, offset, limit);
            },
            options.purchase);
        auto* scan = iconButton(Icon::scan, i18n::tr(QStringLiteral("Scan barcode")));
        scan->setObjectName(QStringLiteral("picker_scan"));
        // The scan button is shown, and wired below, only when a scanner service exists.
        scan->setVisible(scanner != nullptr);
        auto* chooser = new ChooserPanel(panel, state, model,
                                         {.title = i18n::tr(QStringLiteral("Select item")),
                                          .hint = QStringLiteral("Name, code or barcode"),
                                          .addIcon = Icon::addBox,
                                          .addText = i18n::tr(QStringLiteral("Add item")),
                                          .emptyIcon = Icon::inventory,
                                          .emptyText = QStringLiteral("No items found"),
                                          .trailing = scan});
        // A QPointer to the panel for callbacks that may come after it closed: the code lookup,
        // quick add and the scanner.
        const QPointer<Overlay> open(panel);
        // A code picks the item whose barcode, code or in-stock serial number it is.
        auto lookUp = [&repo, bizId, open](const QString& code) {
            // The lookup still queries the repository when the panel has closed, but only an open
            // panel is finished with the item.
            if (const auto item = repo.itemByCode(bizId, code); item && stillOpen(open)) {
                open->finish(QVariant::fromValue(*item));
                return true;
            }
            return false;
        };
        // Uses panel directly, because pick_ has already checked that it has not finished.
        chooser->onPick = [panel, model](int row) { panel->finish(QVariant::fromValue(model->at(row))); };
        // A typed code first; else a search that leaves one item takes it, as picking it would.
        chooser->onSubmit = [lookUp, panel, model](const QString& text) {
            // For example, a name that leaves exactly one item, submitted with nothing
            // highlighted, picks that item. A blank text never does, even when only one item is
            // listed.
            if (!lookUp(text) && !text.trimmed().isEmpty() && model->rowCount() == 1 && !panel->isFinished())
                panel->finish(QVariant::fromValue(model->at(0)));
        };
        // A quick-added item becomes the answer only if the chooser is still open once it is
        // saved.
        chooser->onAdd = [&state, window, open](const QString& query) {
            quickAddItem(window, state, query, [open](std::optional<Item> item) {
                if (item && stillOpen(open))
                    open->finish(QVariant::fromValue(*item));
            });
        };
        if (scanner) {
            QObject::connect(scan, &QToolButton::clicked, chooser, [scanner, window, chooser, lookUp, open] {
                // The chooser may be gone by the time the scan answers, so alive is checked before
                // setSearch.
                const QPointer<ChooserPanel> alive(chooser);
                scanBarcode(window, *scanner, [alive, lookUp, open](std::optional<QString> code) {
                    if (!code || !stillOpen(open) || !alive)
                        return;
                    // An unknown code goes into the search field, which reads the list for it at
                    // once.
                    if (!lookUp(*code))
                        alive->setSearch(*code);
                });
            });
        }
        return chooser;
    };
    return showPanel(context, build, answerWith<Item>(context, std::move(picked)), 640);
}

Overlay* pickParty(QWidget* context, const AppContext& app, const std::optional<QString>& type,
                   std::function<void(std::optional<Party>)> picked)
{
    AppState& state = app.state;
    const QString bizId = state.bizId();
    QWidget* window = context->window();
    // An empty type leaves the filter's type unset, so parties of every type are listed.
    const QString onlyType = type.value_or(QString()); // empty: every party
    auto build = [&state, bizId, window, onlyType](Overlay* panel) -> QWidget* {
        Repo& repo = state.repo();
        auto* model = new pickers::PartyListModel([&repo, bizId, onlyType](const QString& query, int offset, int limit) {
            PartyQuery filter{.search = query};
            if (!onlyType.isEmpty())
                filter.type = onlyType;
            return repo.partiesPage(bizId, filter, offset, limit);
        });
        auto* chooser = new ChooserPanel(panel, state, model,
                                         {.title = i18n::tr(QStringLiteral("Select party")),
                                          .hint = QStringLiteral("Name, phone or GSTIN"),
                                          .addIcon = Icon::personAdd,
                                          .addText = i18n::tr(QStringLiteral("Add party")),
                                          .emptyIcon = Icon::people,
                                          .emptyText = QStringLiteral("No parties found"),
                                          .avatar = true});
        const QPointer<Overlay> open(panel);
        chooser->onPick = [panel, model](int row) { panel->finish(QVariant::fromValue(model->at(row))); };
        // Without a type filter, quick add creates a customer.
        const QString addType = onlyType.isEmpty() ? QStringLiteral("customer") : onlyType;
        chooser->onAdd = [&state, window, open, addType](const QString& query) {
            quickAddParty(window, state, query, addType, [open](std::optional<Party> party) {
                if (party && stillOpen(open))
                    open->finish(QVariant::fromValue(*party));
            });
        };
        return chooser;
    };
    return showPanel(context, build, answerWith<Party>(context, std::move(picked)), 560);
}

} // namespace ui
