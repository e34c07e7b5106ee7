/*
 * Edits one sales or purchase document on a single page. The document is loaded into a
 * DocEditorScreenState model. The page builds one set of cards per document type and lays them out
 * either in two columns that scroll on their own or in one column, chosen by window width. Signals
 * from the model, the preferences and the window width all lead to refresh(), which recalculates
 * the model and updates each card in place; lines, charges, payment splits and the party body are
 * rebuilt only when their shape changes. A Redraw guard wraps every rebuild so the keyboard
 * follows its control to wherever that control is drawn next. Saving runs a chain of checks and
 * then writes through editorsave; a refused save is kept as a card and as marks on the lines until
 * the lines change or the data stops refusing it.
 */
#include "features/docs/doc_editor_screen.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "data/repo.h"
#include "data/repo_checks.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_text.h"
#include "features/docs/editor_parts.h"
#include "features/docs/editor_save.h"
#include "features/docs/line_editor.h"
#include "platform/platform.h"
#include "state/appprefs.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kv.h"
#include "ui/controls/refusalnote.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/apppage.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <memory>

namespace docs {

namespace {

using text::tx;

// Width of the right-hand column in the two-column layout. buildPage adds the column's 16-pixel
// right margin to it, so the cards themselves get exactly this width.
constexpr int wideRightColumn = 400;
// Widest the single column grows; on a wider window the one-column content stops at this width and
// the canvas around it takes the rest.
constexpr int phoneColumnMax = 760;

// Turns one of the theme's fixed RGB values into a QColor through theme::argb, so that every
// coloured strip, label and chip here builds its colour the same way.
QColor fixedColor(QRgb rgb)
{
    return theme::argb(rgb);
}

// Menu buttons show their own icon; the toolkit's small arrow below it would only crowd the bar.
void noMenuArrow(QWidget* button)
{
    // Appends to the button's current style sheet rather than replacing it, so any rules already
    // set on the button stay in force.
    button->setStyleSheet(button->styleSheet()
                          + QStringLiteral(" QToolButton::menu-indicator, QPushButton::menu-indicator { image: none; width: 0; }"));
}

// The fields of a row side by side while they fit; in a narrow column the first takes a row of its own
// and the others share the next; below a 600-pixel window every field stands alone, as in FieldRow.
class FitRow : public QWidget {
public:
    // Keeps the fields and the width from which they fit on one line, then lays them out in one
    // row at once, so the widget has a layout before its first resize event arrives.
    FitRow(const QList<QWidget*>& fields, int oneRowWidth) : fields_(fields), oneRowWidth_(oneRowWidth)
    {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(12);
        place(Shape::oneRow);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The window's width decides whether the fields stack; the row's own width decides between
        // one row and the first field alone. Example with oneRowWidth 560: in a tablet-width
        // window, a row 500 wide puts the first field on a line of its own and the other two side
        // by side beneath it.
        const int windowWidth = window() ? window()->width() : width();
        place(!ui::isTabletWidth(windowWidth) ? Shape::stacked
              : width() >= oneRowWidth_      ? Shape::oneRow
                                             : Shape::firstAlone);
    }

private:
    enum class Shape { oneRow, firstAlone, stacked };
    // Moves the fields between grid cells for one of the three shapes. The widgets themselves are
    // never recreated, so any text or focus in them survives the change.
    void place(Shape shape)
    {
        // A resize that keeps the same shape does nothing. Without this check, every pixel of
        // dragging would take all the fields out of the grid and put them back.
        if (shape == shape_)
            return;
        shape_ = shape;
        // Every field is taken out before any is placed again, so no widget ever sits in two cells
        // at once.
        for (QWidget* f : fields_)
            grid_->removeWidget(f);
        // Clears the stretch of the first four columns. A shape that uses fewer columns then
        // leaves the columns it does not use without stretch.
        for (int c = 0; c < 4; ++c)
            grid_->setColumnStretch(c, 0);
        for (int i = 0; i < fields_.size(); ++i) {
            if (shape == Shape::oneRow) {
                grid_->addWidget(fields_[i], 0, i);
                grid_->setColumnStretch(i, 1);
            } else if (shape == Shape::stacked) {
                grid_->addWidget(fields_[i], i, 0);
                grid_->setColumnStretch(0, 1);
            } else if (i == 0) {
                // The first field spans one column fewer than the number of fields, so it is as
                // wide as the fields on the row below it. With three fields it spans two columns,
                // and the second and third fields share row 1.
                grid_->addWidget(fields_[i], 0, 0, 1, int(fields_.size()) - 1);
            } else {
                grid_->addWidget(fields_[i], 1, i - 1);
                grid_->setColumnStretch(i - 1, 1);
            }
        }
    }
    QList<QWidget*> fields_;
    int oneRowWidth_;
    QGridLayout* grid_;
    // Empty until the first call to place(), so that first call always lays the fields out
    // whatever shape it asks for.
    std::optional<Shape> shape_{};
};

// The narrowest line area that holds the line table: its fixed columns and a readable item column.
constexpr int tableMinWidth = linecols::position + linecols::qty + linecols::rate + linecols::disc + linecols::gst
    + linecols::amount + linecols::remove + 2 * linecols::gap + 180;

// Empties a layout completely. Widgets are deleted later, so a widget whose own signal led to this
// call is not destroyed while that signal is still running. Nested layouts are emptied recursively
// before their items are deleted. Callers that need a widget gone from the screen at once hide it
// first.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout())
            clearLayout(l);
        delete item;
    }
}

// A label with a theme font of the given pixel size and weight, coloured through a style sheet
// with a transparent background, so that it shows up against tinted boxes.
QLabel* coloured(const QString& text, const QColor& color, int size, int weight = QFont::Normal)
{
    auto* label = new QLabel(text);
    label->setFont(theme::current().font(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// A container widget with a zero-margin vertical layout. The layout is handed back through `out`
// so the caller can fill it while the widget goes into the page.
QWidget* column(QVBoxLayout** out, int spacing = 10)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *out = layout;
    return box;
}

// Wraps a column in a scroll area and sets the column's margins: `side` on the left and right, 12
// at the top and 24 at the bottom. buildPage overrides these margins for the right column.
QScrollArea* scrollFor(QWidget* content, int side)
{
    auto* scroll = ui::plainScroll(content);
    // A column scrolls to the control Tab reaches and takes no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    content->layout()->setContentsMargins(side, 12, side, 24);
    return scroll;
}

// The icon shown beside each type in the type menu. A value outside the switch falls back to the
// receipt icon.
Icon typeIcon(DocType type)
{
    switch (DocType::Value(type)) {
    case DocType::sale: return Icon::receipt;
    case DocType::saleReturn: return Icon::salesReturn;
    case DocType::quotation: return Icon::quote;
    case DocType::proforma: return Icon::clipboard;
    case DocType::saleOrder: return Icon::pointOfSale;
    case DocType::challan: return Icon::truck;
    case DocType::purchase: return Icon::bag;
    case DocType::purchaseReturn: return Icon::salesReturn;
    case DocType::purchaseOrder: return Icon::addBox;
    }
    return Icon::receipt;
}

// The state codes sorted as text, so "96" comes before "97".
QList<ChoiceField::Choice> stateChoices()
{
    QList<ChoiceField::Choice> out;
    for (const auto& s : constants::stateCodes)
        out.append({s.code.toString(), s.code.toString() + QLatin1Char('-') + s.name.toString()});
    // The sort compares the code strings as text. The value is the code and the label is
    // "code-name".
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
    return out;
}

// The transport modes offered, as stored values. buildTransportCard falls back to the first of
// these, "Road", when the model's mode is not one of them.
const QStringList& transportModes()
{
    static const QStringList modes{QStringLiteral("Road"), QStringLiteral("Rail"), QStringLiteral("Air"),
                                   QStringLiteral("Ship")};
    return modes;
}

// The labels of the transport fields, in the order the card shows them.
QString transportLabel(const QString& key)
{
    // Transport keys mapped to untranslated labels; tx translates the label at lookup time. A key
    // missing from the table gets the translation of an empty label.
    static const QHash<QString, const char*> labels{
        {QStringLiteral("vehicle_no"), "Vehicle no."},
        {QStringLiteral("transporter"), "Transporter name"},
        {QStringLiteral("transporter_id"), "Transporter ID / GSTIN"},
        {QStringLiteral("distance_km"), "Distance (km)"},
        {QStringLiteral("trans_doc_no"), "LR / Docket no."},
        {QStringLiteral("eway_bill_no"), "E-way bill no."},
        {QStringLiteral("eway_bill_date"), "E-way bill date"},
        {QStringLiteral("irn"), "IRN (e-invoice)"},
        {QStringLiteral("ack_no"), "Ack no."},
        {QStringLiteral("ack_date"), "Ack date"},
    };
    return tx(labels.value(key, ""));
}

// What of its line w is: the named control inside the line's row or card, or the card itself.
QString lineRole(QWidget* row, QWidget* w)
{
    for (QWidget* p = w; p && p != row; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->objectName() != u"num_cell_edit")
            return p->objectName();
    return row->objectName();
}

// The stop of a line drawn anew that does what `role` did, in whichever shape the line now has: a card
// has no cells, so they become the card, which opens the line as the item cell does; the stepper of a
// card becomes the quantity. A control the new shape lacks gives way to what opens the line.
QWidget* lineCounterpart(QWidget* row, const QString& role)
{
    // A line drawn as a card is told apart from a table row only by its object name.
    const bool card = row->objectName() == u"phone_line_card";
    static const QHash<QString, QString> onCard{{QStringLiteral("line_item_cell"), QStringLiteral("phone_line_card")},
                                                {QStringLiteral("line_qty"), QStringLiteral("phone_line_card")},
                                                {QStringLiteral("line_rate"), QStringLiteral("phone_line_card")},
                                                {QStringLiteral("line_disc"), QStringLiteral("phone_line_card")}};
    static const QHash<QString, QString> onRow{{QStringLiteral("phone_line_card"), QStringLiteral("line_item_cell")},
                                               {QStringLiteral("step_minus"), QStringLiteral("line_qty")},
                                               {QStringLiteral("step_plus"), QStringLiteral("line_qty")}};
    // The role is translated for the shape the line has now; roles missing from both maps keep
    // their own name. Example: focus was on line_rate of a table row and the window narrowed, so
    // the line is now a card. onCard maps line_rate to phone_line_card, which is the row's own
    // name, so the card itself is the control.
    const QString name = (card ? onCard : onRow).value(role, role);
    QWidget* control = name == row->objectName() ? row : row->findChild<QWidget*>(name);
    // A role the line no longer has falls back to the card, or to the item cell of a table row.
    if (!control)
        control = card ? row : row->findChild<QWidget*>(QStringLiteral("line_item_cell"));
    // The answer is the first tab stop inside the chosen control, or null when it has none.
    QList<QWidget*> stops;
    if (control)
        ui::tabStops(control, stops);
    return stops.value(0);
}

} // namespace

// The widgets the page refreshes in place. Every pointer is owned by the widget tree.
struct DocEditorScreen::Cards {
    // Frame
    QVBoxLayout* root = nullptr;
    QWidget* page = nullptr;
    QFrame* bar = nullptr;
    QHBoxLayout* titleBox = nullptr;
    QLabel* title = nullptr;
    QToolButton* typeMenu = nullptr;
    QWidget* wideActions = nullptr;
    QWidget* phoneActions = nullptr;
    QPushButton* barSaveNew = nullptr;
    QPushButton* barSavePrint = nullptr;
    QPushButton* barSave = nullptr;
    QWidget* wideBody = nullptr;
    QScrollArea* leftScroll = nullptr;
    QScrollArea* phoneScroll = nullptr;
    QVBoxLayout* leftCol = nullptr;
    QVBoxLayout* rightCol = nullptr;
    QVBoxLayout* phoneCol = nullptr;
    QWidget* phoneContent = nullptr;

    // Bottom bar (one column)
    QFrame* bottomBar = nullptr;
    QLabel* bottomCount = nullptr;
    QLabel* bottomTotal = nullptr;
    QLabel* bottomBalance = nullptr;
    QPushButton* bottomSave = nullptr;

    // Every card of the current type, in no particular order (for rebuilding).
    QList<QWidget*> all;

    QWidget* banner = nullptr;
    WarnBanner* bannerStrip = nullptr;

    QWidget* header = nullptr;
    AppField* number = nullptr;
    DateField* date = nullptr;
    DateField* due = nullptr;
    WarnBanner* duplicate = nullptr;
    AppField* supplierNo = nullptr;
    DateField* supplierDate = nullptr;

    QWidget* party = nullptr;
    QVBoxLayout* partyBody = nullptr;
    QWidget* partyActions = nullptr;
    // The party id the party body was last filled for. Together with partyShownShipping and
    // partyFilled, this is what refreshParty compares before it rebuilds the body.
    std::optional<QString> partyShownId{};
    bool partyShownShipping = false;
    bool partyFilled = false;
    AppField* billing = nullptr;
    AppField* shipping = nullptr;
    AppField* walkName = nullptr;
    AppField* walkPhone = nullptr;
    WarnBanner* creditWarn = nullptr;
    ChoiceField* pos = nullptr;
    QCheckBox* igst = nullptr;
    QLabel* igstNote = nullptr;

    // Holds the card of a refused save; empty and hidden without one.
    QWidget* refusal = nullptr;
    QVBoxLayout* refusalLayout = nullptr;
    // The refusal the card shows, to draw it again only when that changes.
    std::optional<RestoreRefusal> refusalShown{};

    QWidget* items = nullptr;
    QLabel* itemsTitle = nullptr;
    QPushButton* scanButton = nullptr;
    SearchBox* search = nullptr;
    QToolButton* searchClear = nullptr;
    QWidget* suggestions = nullptr;
    QVBoxLayout* suggestionsLayout = nullptr;
    QString searchText{};
    // The suggestions read for the search text after a pause in typing; redraws show them again.
    QTimer* suggestPause = nullptr;
    QList<Item> suggested{};
    QWidget* lines = nullptr;
    QVBoxLayout* linesLayout = nullptr;
    // The drawn line widgets, one per document line in order: table rows or cards. The table
    // header and the dividers are not included.
    QList<QWidget*> rows{};
    // The model key of each drawn line, in the same order as rows. Redraw and focusRefusedLine use
    // these keys to find a line wherever it now stands.
    QList<quint64> rowKeys{};
    // Whether each line had an amount discount when the table was built. A change in any of these
    // forces a full rebuild of the table rows.
    QList<bool> rowDiscAmount{};
    // For each drawn card, one string joining everything the card shows. A card is replaced only
    // when its string changes.
    QStringList rowLooks{};
    // Whether the drawn lines are table rows (true) or cards (false).
    bool rowsWide = false;
    // False after buildCards or arrange, which forces refreshLines to rebuild every line.
    bool rowsBuilt = false;
    QWidget* empty = nullptr;
    WarnBanner* stockBanner = nullptr;
    QLabel* inclNote = nullptr;

    QWidget* adjust = nullptr;
    QWidget* discountBox = nullptr;
    QHBoxLayout* discountRow = nullptr;
    NumCell* billDiscount = nullptr;
    // The unit the current bill-discount cell was built for. The cell's prefix and suffix are
    // fixed when it is made, so a change of unit replaces the whole cell.
    bool billDiscountRupees = false;
    SegmentedButton* discountMode = nullptr;
    QLabel* discountEq = nullptr;
    QVBoxLayout* chargesLayout = nullptr;
    // Working copies of the charges that the charge rows edit. Each row's change callback sends
    // copy i to the model. The copies are reassigned only when the number of charges changes.
    std::deque<Charge> chargeCopies{};
    QWidget* loyalty = nullptr;
    QLabel* loyaltyInfo = nullptr;
    NumCell* points = nullptr;

    QWidget* summary = nullptr;
    QVBoxLayout* summaryLayout = nullptr;

    QWidget* payment = nullptr;
    QPushButton* markPaid = nullptr;
    QLabel* already = nullptr;
    QVBoxLayout* splitsLayout = nullptr;
    // The amount cell of each payment split, updated in place while the list of modes stays the
    // same.
    QList<NumCell*> splitAmounts{};
    // The split modes the split rows were built for. Any difference, in count or in any mode,
    // rebuilds every split row.
    QStringList splitModes{};
    QLabel* balanceLabel = nullptr;
    QLabel* balanceValue = nullptr;

    QWidget* notes = nullptr;
    AppField* notesField = nullptr;
    AppField* termsField = nullptr;

    QWidget* transport = nullptr;
    QWidget* transportBody = nullptr;
    // Every transport field by its key, so that readTexts can write the model's transport texts
    // back into the fields.
    QMap<QString, AppField*> transportFields{};
    ChoiceField* transportMode = nullptr;

    QWidget* recurring = nullptr;
    ChoiceField* repeat = nullptr;
    DateField* stopAfter = nullptr;
    QLabel* nextOn = nullptr;

    QWidget* saveButtons = nullptr;
    QPushButton* saveMain = nullptr;
    QPushButton* saveNew = nullptr;
    QPushButton* savePrint = nullptr;

    // Set while the page writes into its own fields, so that their change signals are not taken as typing.
    bool quiet = false;
};

// Marks a stretch of code that may destroy and recreate controls. Redraws nest, counted in
// redrawing_, and only the outermost one records the lines and the focus and hands the FocusKeeper
// the tab ring and standIn. While redrawing_ is above zero, focusNextPrevChild swallows the
// requests of controls that are dropping out.
class DocEditorScreen::Redraw {
public:
    explicit Redraw(DocEditorScreen& screen) : screen_(screen)
    {
        // An inner Redraw, such as the one refresh opens inside arrange, only counts itself. The
        // snapshot belongs to the outermost one.
        if (screen_.redrawing_++ > 0)
            return;
        const Cards& c = *screen_.cards_;
        // Pairs each drawn line with its key. The loop is bounded by both lists in case they
        // differ in length.
        for (qsizetype i = 0; i < c.rows.size() && i < c.rowKeys.size(); ++i)
            lines_.append({c.rows[i], c.rowKeys[i]});
        // The focus before the redraw, so the destructor can tell whether the keyboard moved to
        // another control.
        focus_ = screen_.window()->focusWidget();
        keep_.emplace(&screen_, [this] { return screen_.tabRing(true); },
                      [this](QWidget* gone) { return standIn(gone); });
    }
    ~Redraw()
    {
        // The keeper is released while redrawing_ still counts this redraw, so Tab requests raised
        // while the keyboard is handed over are still swallowed.
        keep_.reset();
        if (--screen_.redrawing_ > 0)
            return;
        // The keyboard given to another control (the line that took a removed line's place) is shown there.
        QWidget* now = screen_.window()->focusWidget();
        // The page scrolls only when the focus landed on a different control inside it; a control
        // that kept the focus is left where it is.
        if (now && now != focus_ && screen_.isAncestorOf(now))
            ui::showWholeSoon(now, &screen_);
    }
    Redraw(const Redraw&) = delete;
    Redraw& operator=(const Redraw&) = delete;

private:
    // A control of a line drawn anew (a table row that became a card when the window narrowed, or the
    // rows of another document type) is found on the same line, wherever the line now stands. One of a
    // removed line gives way to the line that took its place, else to the last line left, where it opens
    // the line (the card, the item cell): another line's stepper or remove would act on the very next
    // Enter. With no line left the item search takes it, never what follows the lines (a discount the
    // next digit sets).
    [[nodiscard]] QWidget* standIn(QWidget* gone) const
    {
        const Cards& c = *screen_.cards_;
        // Maps a line key to its row as drawn now, or to null when the line is gone.
        const auto rowNow = [&c](quint64 key) -> QWidget* {
            const qsizetype at = c.rowKeys.indexOf(key);
            return at >= 0 && at < c.rows.size() ? c.rows[at] : nullptr;
        };
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const QPointer<QWidget>& row = lines_[i].first;
            // Skips recorded lines that have been deleted and lines that did not hold the lost
            // control.
            if (!row || (row != gone && !row->isAncestorOf(gone)))
                continue;
            // The same line is still drawn, possibly in the other shape, so the control doing the
            // same job takes the keyboard.
            if (QWidget* same = rowNow(lines_[i].second))
                return lineCounterpart(same, lineRole(row, gone));
            QWidget* now = nullptr;
            // The following lines are tried first, then the earlier ones. Example: lines A, B and
            // C, with the focus on B's remove button. B is removed, so C's card or item cell takes
            // the focus; if C is gone as well, A's does.
            for (qsizetype j = i + 1; !now && j < lines_.size(); ++j)
                now = rowNow(lines_[j].second);
            for (qsizetype j = i - 1; !now && j >= 0; --j)
                now = rowNow(lines_[j].second);
            if (now)
                return lineCounterpart(now, QStringLiteral("phone_line_card"));
            // With no line left, the keyboard goes to the item search if it is visible on the
            // page, else to the Add item button.
            if (c.search && c.search->isVisibleTo(&screen_))
                return c.search->lineEdit();
            return c.items ? c.items->findChild<QWidget*>(QStringLiteral("items_add")) : nullptr;
        }
        // The lost control was not part of any recorded line, so standIn offers nothing for it.
        return nullptr;
    }

    DocEditorScreen& screen_;
    // The lines as drawn before the redraw, each with the key of its line.
    QList<std::pair<QPointer<QWidget>, quint64>> lines_;
    std::optional<ui::FocusKeeper> keep_;
    QPointer<QWidget> focus_;
};

// Loads the document for the route. When it loads, the constructor builds the frame and the cards,
// lays them out for the current width, wires the model, preferences, data revision and window
// width to refreshes, and installs the keyboard shortcuts.
DocEditorScreen::DocEditorScreen(const AppContext& ctx, const EditorRoute& route, QWidget* parent)
    : QWidget(parent), ctx_(ctx), route_(route), cards_(std::make_unique<Cards>())
{
    setObjectName(QStringLiteral("doc_editor"));
    // The two columns need more room than a narrow window has; they give way to the single column as
    // soon as the window narrows, so they must not hold the window wide meanwhile.
    setMinimumWidth(1);
    // The page holds the keyboard when it opens, but a click on a bare part of it, or on a button that
    // takes no focus (the type menu), leaves the keyboard on the control of the page that has it.
    setFocusPolicy(Qt::TabFocus);
    cards_->root = new QVBoxLayout(this);
    cards_->root->setContentsMargins(0, 0, 0, 0);
    cards_->root->setSpacing(0);

    const auto biz = ctx_.state.biz();
    model_ = std::make_unique<DocEditorScreenState>(ctx_.state.repo(), *biz);
    model_->load(route_);
    // A document that did not load gets a page with only an error and a back button. The
    // constructor returns before any card exists, and the other entry points check hasDoc() before
    // they touch the cards.
    if (!model_->hasDoc()) {
        auto* empty = new EmptyState(Icon::warning, model_->loadError().value_or(tx("Document not found")));
        empty->setObjectName(QStringLiteral("doc_editor_error"));
        cards_->root->addWidget(new AppPage(tx("Document"), empty, AppPage::Options{.onBack = [this] { leave(); }}));
        return;
    }
    buildPage();
    buildCards();
    // The router's view width is used when there is a view; the page's own width is used
    // otherwise.
    arrange(ui::isWideWidth(ctx_.router.view() ? ctx_.router.view()->width() : width()));

    // Changes to the model, to the saving state and to the preferences all lead to one scheduled
    // refresh. Text changes, in contrast, are copied into the fields straight away by readTexts.
    connect(model_.get(), &DocEditorScreenState::changed, this, &DocEditorScreen::scheduleRefresh);
    connect(model_.get(), &DocEditorScreenState::savingChanged, this, &DocEditorScreen::scheduleRefresh);
    connect(model_.get(), &DocEditorScreenState::textsChanged, this, [this] { readTexts(); });
    connect(&ctx_.state.prefs(), &AppPrefsNotifier::changed, this, &DocEditorScreen::scheduleRefresh);
    // Only a kept refusal reads the data again: the rest of the page holds what the owner typed.
    ui::watchRev(this, ctx_.state, [this] { reaskRefusal(); });
    // Crossing the wide threshold rearranges the cards, and arrange refreshes them. A width change
    // that stays on the same side still refreshes, because the choice between table rows and cards
    // depends on the column's width.
    new ui::WindowWidthWatch(this, [this](int width) {
        if (ui::isWideWidth(width) != wide_)
            arrange(ui::isWideWidth(width));
        else
            scheduleRefresh();
        // The control that keeps the keyboard may stand elsewhere at the new width (in the other layout,
        // or below fields that now stack): the owner sees it there once the page is redrawn.
        if (QWidget* focus = window()->focusWidget(); focus && isAncestorOf(focus))
            ui::showWholeSoon(focus, this);
    });

    // Each shortcut acts only while the focus is inside this page, through
    // WidgetWithChildrenShortcut.
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    // The action string tells afterSave where to go after a successful save: "view" shows the
    // document, "new" opens a blank document of the same type, and "print" prints it first.
    shortcut(QKeySequence(QStringLiteral("Ctrl+S")), [this] { save(QStringLiteral("view")); });
    shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] { save(QStringLiteral("new")); });
    shortcut(QKeySequence(QStringLiteral("Ctrl+P")), [this] { save(QStringLiteral("print")); });
    shortcut(QKeySequence(QStringLiteral("Ctrl+I")), [this] { pickItem(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { chooseParty(); });
    // Escape goes through close(), which asks before discarding unsaved changes.
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    // The starting focus is set on the next turn, once the page is in its window and laid out. The
    // route's target is used when there is one; otherwise the page itself takes the focus, so that
    // one Tab reaches the party.
    QTimer::singleShot(0, this, [this] {
        QWidget* target = routedFocus();
        if (!target) {
            setFocus(Qt::OtherFocusReason);
            return;
        }
        focusInView(target);
    });
    // The first refresh fills every card from the loaded document.
    refresh();
}

DocEditorScreen::~DocEditorScreen() = default;

// ---- Frame ----

void DocEditorScreen::buildPage()
{
    Cards& c = *cards_;
    c.page = new QWidget;
    c.page->setObjectName(QStringLiteral("doc_editor_page"));
    c.page->setProperty("kind", QStringLiteral("page"));
    c.page->setAttribute(Qt::WA_StyledBackground);
    auto* pageColumn = new QVBoxLayout(c.page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    c.root->addWidget(c.page);

    c.bar = new QFrame;
    c.bar->setObjectName(QStringLiteral("app_bar"));
    c.bar->setProperty("kind", QStringLiteral("appbar"));
    c.bar->setMinimumHeight(64);
    auto* barRow = new QHBoxLayout(c.bar);
    barRow->setContentsMargins(8, 8, 12, 8);
    barRow->setSpacing(4);
    auto* back = ui::iconButton(Icon::back, tx("Back"));
    back->setObjectName(QStringLiteral("app_bar_back"));
    connect(back, &QToolButton::clicked, this, [this] { close(); });
    barRow->addWidget(back);
    barRow->addSpacing(4);
    // Left empty here; buildTitle fills it each time the cards are built.
    c.titleBox = new QHBoxLayout;
    c.titleBox->setSpacing(0);
    barRow->addLayout(c.titleBox, 1);

    // Called once for each set of bar actions, so each set gets its own button and menu. Every
    // entry calls save with its action string.
    const auto moreMenu = [this] {
        auto* more = ui::iconButton(Icon::more, tx("More"));
        more->setObjectName(QStringLiteral("doc_editor_more"));
        more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(more);
        const auto entry = [this, menu](const char* label, Icon icon, const QString& action) {
            QAction* a = menu->addAction(icons::icon(icon, theme::current().text), ui::literalAmp(tx(label)));
            // The object name is "more_" followed by the action, for example more_print.
            a->setObjectName(QStringLiteral("more_") + action);
            connect(a, &QAction::triggered, this, [this, action] { save(action); });
        };
        entry("Save & New", Icon::add, QStringLiteral("new"));
        entry("Save & Print", Icon::print, QStringLiteral("print"));
        entry("Save & Share PDF", Icon::share, QStringLiteral("share"));
        more->setMenu(menu);
        noMenuArrow(more);
        return more;
    };

    c.wideActions = new QWidget;
    auto* wideRow = new QHBoxLayout(c.wideActions);
    wideRow->setContentsMargins(0, 0, 0, 0);
    wideRow->setSpacing(8);
    c.barSaveNew = ui::textButton(ui::literalAmp(tx("Save & New")));
    c.barSaveNew->setObjectName(QStringLiteral("bar_save_new"));
    connect(c.barSaveNew, &QPushButton::clicked, this, [this] { save(QStringLiteral("new")); });
    c.barSavePrint = ui::outlinedButton(ui::literalAmp(tx("Save & Print")), Icon::print);
    c.barSavePrint->setObjectName(QStringLiteral("bar_save_print"));
    connect(c.barSavePrint, &QPushButton::clicked, this, [this] { save(QStringLiteral("print")); });
    c.barSave = ui::filledButton(tx("Save"), Icon::check);
    c.barSave->setObjectName(QStringLiteral("bar_save"));
    connect(c.barSave, &QPushButton::clicked, this, [this] { save(QStringLiteral("view")); });
    wideRow->addWidget(c.barSaveNew);
    wideRow->addWidget(c.barSavePrint);
    wideRow->addWidget(c.barSave);
    wideRow->addWidget(moreMenu());
    barRow->addWidget(c.wideActions);

    // The one-column bar holds only a scan button and the overflow menu; saving in that layout is
    // done from the bottom bar.
    c.phoneActions = new QWidget;
    auto* phoneRow = new QHBoxLayout(c.phoneActions);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    phoneRow->setSpacing(4);
    auto* scanAction = ui::iconButton(Icon::scan, tx("Scan barcode"));
    scanAction->setObjectName(QStringLiteral("bar_scan"));
    connect(scanAction, &QToolButton::clicked, this, [this] { scan(); });
    phoneRow->addWidget(scanAction);
    phoneRow->addWidget(moreMenu());
    barRow->addWidget(c.phoneActions);
    pageColumn->addWidget(c.bar);

    // Two columns that scroll on their own, or one centred column.
    c.wideBody = new QWidget;
    auto* wideLayout = new QHBoxLayout(c.wideBody);
    wideLayout->setContentsMargins(0, 0, 0, 0);
    wideLayout->setSpacing(0);
    QVBoxLayout* left = nullptr;
    QVBoxLayout* right = nullptr;
    QWidget* leftContent = column(&left, 12);
    QWidget* rightContent = column(&right, 12);
    c.leftCol = left;
    c.rightCol = right;
    auto* leftScroll = c.leftScroll = scrollFor(leftContent, 16);
    leftScroll->setObjectName(QStringLiteral("doc_editor_left"));
    auto* rightScroll = scrollFor(rightContent, 0);
    // The right column has no left margin and 16 pixels on the right, replacing the side margins
    // scrollFor gave it.
    rightContent->layout()->setContentsMargins(0, 12, 16, 24);
    rightScroll->setObjectName(QStringLiteral("doc_editor_right"));
    // The extra 16 pixels pay for that right margin, so the cards inside are exactly
    // wideRightColumn wide.
    rightScroll->setFixedWidth(wideRightColumn + 16);
    wideLayout->addWidget(leftScroll, 1);
    wideLayout->addWidget(rightScroll);
    pageColumn->addWidget(c.wideBody, 1);

    QVBoxLayout* phone = nullptr;
    c.phoneContent = column(&phone, 12);
    c.phoneCol = phone;
    c.phoneContent->setMaximumWidth(phoneColumnMax);
    auto* canvas = new QWidget;
    auto* canvasRow = new QHBoxLayout(canvas);
    canvasRow->setContentsMargins(12, 8, 12, 16);
    // AlignTop keeps short content at the top of the canvas.
    canvasRow->addWidget(c.phoneContent, 1, Qt::AlignTop);
    c.phoneScroll = ui::plainScroll(canvas);
    c.phoneScroll->setFocusPolicy(Qt::NoFocus);
    c.phoneScroll->setObjectName(QStringLiteral("doc_editor_column"));
    pageColumn->addWidget(c.phoneScroll, 1);

    // The cast is sound because buildBottomBar always builds a QFrame.
    c.bottomBar = static_cast<QFrame*>(buildBottomBar());
    pageColumn->addWidget(c.bottomBar);
}

// Fills the title slot again for the current type. When the document is being edited, or the model
// forbids a change of type, the slot holds a plain label; otherwise it holds a menu of the types
// in the document's own family. In both cases refreshTitle sets the text.
void DocEditorScreen::buildTitle()
{
    Cards& c = *cards_;
    // The previous title widgets are deleted and their pointers cleared, so refreshTitle only
    // touches the widget that exists now.
    clearLayout(c.titleBox);
    c.title = nullptr;
    c.typeMenu = nullptr;
    const Doc& doc = model_->doc();
    if (model_->editing() || !model_->canChangeType()) {
        c.title = ui::textLabel(QString(), theme::Text::titleLarge, QFont::Bold);
        c.title->setObjectName(QStringLiteral("app_bar_title"));
        c.title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        c.titleBox->addWidget(c.title, 1);
        return;
    }
    c.typeMenu = new QToolButton;
    c.typeMenu->setObjectName(QStringLiteral("doc_editor_type_menu"));
    c.typeMenu->setToolTip(tx("Change document type"));
    c.typeMenu->setPopupMode(QToolButton::InstantPopup);
    c.typeMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left puts the chevron icon after the text.
    c.typeMenu->setLayoutDirection(Qt::RightToLeft);
    c.typeMenu->setAutoRaise(true);
    c.typeMenu->setFont(theme::current().font(theme::Text::titleLarge));
    QFont f = c.typeMenu->font();
    f.setBold(true);
    c.typeMenu->setFont(f);
    c.typeMenu->setIcon(icons::icon(Icon::chevronDown, theme::current().text));
    c.typeMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    c.typeMenu->setMinimumWidth(0);
    auto* menu = new QMenu(c.typeMenu);
    // Sales documents can switch only among sales types, and purchase documents only among
    // purchase types.
    const QList<DocType> group = doc.type.isSales()
        ? QList<DocType>{DocType::sale, DocType::quotation, DocType::proforma, DocType::saleOrder, DocType::challan,
                         DocType::saleReturn}
        : QList<DocType>{DocType::purchase, DocType::purchaseOrder, DocType::purchaseReturn};
    for (DocType type : group) {
        QAction* a = menu->addAction(icons::icon(typeIcon(type), docColor(type)), ui::literalAmp(typeLabel(type)));
        a->setObjectName(QStringLiteral("type_") + type.code());
        connect(a, &QAction::triggered, this, [this, type] {
            // changeType alters the model. The refresh that follows sees a type different from
            // builtType_ and rebuilds every card.
            ui::guard(this, tx("Something went wrong"), [&] { model_->changeType(type); });
        });
    }
    c.typeMenu->setMenu(menu);
    noMenuArrow(c.typeMenu);
    c.titleBox->addWidget(c.typeMenu, 0);
    c.titleBox->addStretch(1);
}

void DocEditorScreen::refreshTitle()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    // When editing, the text is "Edit", the short type and the number; for a new document it is
    // "New" and the full type label.
    const QString text = model_->editing()
        ? QString(tx("Edit") + QLatin1Char(' ') + typeShort(doc.type) + QLatin1Char(' ') + doc.number)
        : QString(tx("New") + QLatin1Char(' ') + typeLabel(doc.type));
    if (c.title) {
        c.title->setText(text);
        c.title->setToolTip(text);
    }
    if (c.typeMenu) {
        // The text is cut with an ellipsis when the bar is too narrow for it.
        const int room = std::max(80, c.bar->width() - (wide_ ? c.wideActions->sizeHint().width()
                                                              : c.phoneActions->sizeHint().width()) - 110);
        c.typeMenu->setText(QFontMetrics(c.typeMenu->font()).elidedText(text, Qt::ElideRight, room));
        c.typeMenu->setToolTip(tx("Change document type"));
    }
}

// The one-column footer: item count, total, balance line and a Save button. arrange shows it only
// in the one-column layout.
QWidget* DocEditorScreen::buildBottomBar()
{
    Cards& c = *cards_;
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("doc_editor_bottom_bar"));
    bar->setProperty("kind", QStringLiteral("nav"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    c.bottomCount = ui::label(QString(), "caption");
    c.bottomCount->setObjectName(QStringLiteral("bottom_count"));
    c.bottomTotal = ui::textLabel(QString(), theme::Text::headlineSmall, QFont::Bold);
    c.bottomTotal->setObjectName(QStringLiteral("bottom_total"));
    // Ignored width means a long total is cut rather than widening the bar.
    c.bottomTotal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    c.bottomBalance = new QLabel;
    c.bottomBalance->setObjectName(QStringLiteral("bottom_balance"));
    c.bottomBalance->setFont(theme::current().font(12, QFont::DemiBold));
    left->addWidget(c.bottomCount);
    left->addWidget(c.bottomTotal);
    left->addWidget(c.bottomBalance);
    row->addLayout(left, 1);
    c.bottomSave = ui::filledButton(tx("Save"), Icon::check);
    c.bottomSave->setObjectName(QStringLiteral("bottom_save"));
    c.bottomSave->setMinimumSize(132, 52);
    connect(c.bottomSave, &QPushButton::clicked, this, [this] { save(QStringLiteral("view")); });
    row->addWidget(c.bottomSave, 0, Qt::AlignVCenter);
    return bar;
}

// ---- Cards and layout ----

void DocEditorScreen::buildCards()
{
    Cards& c = *cards_;
    for (QWidget* card : c.all) {
        // Old cards are hidden at once so they leave the screen in this pass; their deletion waits
        // for the event loop.
        card->hide();
        card->deleteLater();
    }
    c.all.clear();
    c.rows.clear();
    c.rowKeys.clear();
    c.rowDiscAmount.clear();
    c.rowLooks.clear();
    c.rowsBuilt = false;
    c.splitAmounts.clear();
    c.splitModes.clear();
    c.chargeCopies.clear();
    c.transportFields.clear();
    c.partyFilled = false;
    // Forgetting the shown refusal makes refreshRefusal draw it again into the new holder.
    c.refusalShown.reset();
    c.banner = c.header = c.party = c.refusal = c.items = c.adjust = c.summary = c.payment = c.notes = c.transport = c.recurring =
        c.saveButtons = nullptr;

    const DocType type = model_->doc().type;
    // refresh compares the model's type against this value to decide whether the cards must be
    // rebuilt.
    builtType_ = type;
    buildTitle();
    c.banner = buildBanner();
    c.header = buildHeader();
    c.party = buildPartyCard();
    c.refusal = buildRefusalCard();
    c.items = buildItemsCard();
    c.adjust = buildAdjustCard();
    c.summary = buildSummaryCard();
    // The payment card exists only for types that post to a ledger, the transport card only where
    // editorsave::hasTransport allows it, and the recurring card only for sales.
    if (type.isLedger())
        c.payment = buildPaymentCard();
    c.notes = buildNotesCard();
    if (editorsave::hasTransport(type))
        c.transport = buildTransportCard();
    if (type == DocType::sale)
        c.recurring = buildRecurringCard();
    c.saveButtons = buildSaveButtons();
    // `all` gets every card that was built and skips the cards this type does not have.
    for (QWidget* card : {c.banner, c.header, c.party, c.refusal, c.items, c.adjust, c.summary, c.payment, c.notes,
                          c.transport, c.recurring, c.saveButtons})
        if (card)
            c.all << card;
}

// Distributes the cards over the two columns or the single column and shows the matching bars and
// actions. The layout items are deleted but the cards survive, because adding them to a column
// reparents them.
void DocEditorScreen::arrange(bool wide)
{
    const Redraw redraw(*this);
    Cards& c = *cards_;
    wide_ = wide;
    // Deleting a QWidgetItem leaves its widget alive, so every card is free to be placed again
    // below.
    for (QVBoxLayout* col : {c.leftCol, c.rightCol, c.phoneCol})
        while (QLayoutItem* item = col->takeAt(0))
            delete item;
    const auto place = [](QVBoxLayout* col, const QList<QWidget*>& cards) {
        for (QWidget* card : cards)
            if (card)
                col->addWidget(card);
        // A trailing stretch keeps the cards packed at the top of each column.
        col->addStretch(1);
    };
    if (wide) {
        // In the wide layout, the left column takes what is typed (header, lines, adjustments,
        // notes, transport) and the right column takes the party, the totals, the payment and the
        // save buttons.
        place(c.leftCol, {c.banner, c.header, c.refusal, c.items, c.adjust, c.notes, c.transport});
        place(c.rightCol, {c.party, c.summary, c.payment, c.recurring, c.saveButtons});
    } else {
        place(c.phoneCol, {c.banner, c.party, c.header, c.refusal, c.items, c.adjust, c.summary, c.payment, c.notes,
                           c.transport, c.recurring});
        // The one-column layout saves from the bottom bar, so the save buttons are parked under
        // the hidden two-column body, out of view but still owned.
        if (c.saveButtons)
            c.saveButtons->setParent(c.wideBody);
    }
    // In the wide layout the save buttons were placed back in the right column above, and this
    // shows them again.
    if (c.saveButtons)
        c.saveButtons->setVisible(wide);
    c.wideBody->setVisible(wide);
    c.phoneScroll->setVisible(!wide);
    c.bottomBar->setVisible(!wide);
    c.wideActions->setVisible(wide);
    c.phoneActions->setVisible(!wide);
    // The card's Scan button shows only in the wide layout; the one-column bar has its own scan
    // button.
    if (c.scanButton)
        c.scanButton->setVisible(wide);
    // The line area may switch between table rows and cards, so the lines are rebuilt from
    // scratch.
    c.rowsBuilt = false;
    refresh();
}

void DocEditorScreen::scheduleRefresh()
{
    // Refreshing on the next turn lets the control that reported the change finish its own signal first
    // (a stepper button may be removed with its line), and merges the changes of one turn into one pass.
    if (refreshQueued_)
        return;
    // The flag lets only one refresh be queued per turn. It is cleared before the refresh runs, so
    // a change made during that refresh schedules another.
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        ui::guard(this, tx("Something went wrong"), [this] { refresh(); });
    });
}

// Brings every card up to date with the model, inside a Redraw so the focus survives any controls
// it replaces.
void DocEditorScreen::refresh()
{
    // The error page has no cards to refresh.
    if (!model_->hasDoc())
        return;
    const Redraw redraw(*this);
    // After a change of type, the cards are built anew and arranged; arrange calls refresh again,
    // which then finds the types equal.
    if (model_->doc().type != builtType_) {
        buildCards();
        arrange(wide_);
        return;
    }
    // The model recalculates first, so every card below shows the same totals.
    model_->recalc();
    refreshTitle();
    refreshBanner();
    refreshHeader();
    refreshParty();
    refreshRefusal();
    refreshLines();
    refreshSuggestions();
    refreshAdjust();
    refreshSummary();
    refreshPayment();
    refreshRecurring();
    refreshSaveControls();
    // The tab order is set last, so it covers the widgets this pass has just created.
    keyboardOrder();
}

// The keyboard's path through the page: the tab stops of each section in reading order, ending
// with the app bar. With `all` false, hidden and disabled stops are dropped. keyboardOrder and
// Redraw use the full list.
QList<QWidget*> DocEditorScreen::tabRing(bool all) const
{
    const Cards& c = *cards_;
    // Both layouts start with the party, as the one-column layout shows it; the two-column one then
    // reads its left column down before its right one.
    const QList<QWidget*> sections = wide_
        ? QList<QWidget*>{c.party, c.banner, c.header, c.refusal, c.items, c.adjust, c.notes, c.transport, c.summary,
                          c.payment, c.recurring, c.saveButtons, c.bar}
        : QList<QWidget*>{c.banner, c.party, c.header, c.refusal, c.items, c.adjust, c.summary, c.payment, c.notes,
                          c.transport, c.recurring, c.bottomBar, c.bar};
    QList<QWidget*> ring;
    for (QWidget* section : sections)
        if (section)
            ui::tabStops(section, ring);
    if (!all)
        ring.removeIf([](QWidget* w) { return !w->isVisible() || !w->isEnabled(); });
    return ring;
}

// Tab and Shift+Tab move around the page's own ring, wrapping at both ends, and scroll the new
// control into view.
bool DocEditorScreen::focusNextPrevChild(bool next)
{
    // A control hidden or dropped by a redraw asks for the next stop; the redraw itself decides where
    // the keyboard goes once the page is whole again.
    if (redrawing_ > 0)
        return true;
    const QList<QWidget*> ring = model_->hasDoc() ? tabRing() : QList<QWidget*>{};
    // With no ring, which happens on the error page, Qt's own focus chain takes over.
    if (ring.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype at = ring.indexOf(QApplication::focusWidget());
    const qsizetype n = ring.size();
    // Example with 10 stops: Tab from stop 9 gives (9+1)%10 = 0, and Shift+Tab from stop 0 gives
    // (0+9)%10 = 9. Focus outside the ring goes to the first stop on Tab and to the last on
    // Shift+Tab.
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    QWidget* target = ring[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    ui::showWhole(target, this);
    return true;
}

// A click inside the page while the focus is elsewhere, or nowhere, gives the page the focus. The
// page's TabFocus policy would not take it from a click on its own.
void DocEditorScreen::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focus = QApplication::focusWidget(); focus != this && !isAncestorOf(focus))
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// The control that the route's focus key names: "party", "charge_hsn" or "line_hsn". Any other
// key, or none, gives null, and the page then holds the focus itself.
QWidget* DocEditorScreen::routedFocus() const
{
    const Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const QString focus = route_.focus.value_or(QString());
    if (focus == u"party") {
        // "Change" while a party is chosen, else "Select customer".
        for (const char* name : {"party_change", "party_select"})
            if (auto* w = c.party ? c.party->findChild<QWidget*>(QLatin1String(name)) : nullptr; w && w->isVisibleTo(c.party))
                return w;
        return nullptr;
    }
    if (focus == u"charge_hsn") {
        // The charge of that name without a valid code (none, or one an earlier version let through);
        // any charge without one when the name has changed since.
        const QString name = route_.charge.value_or(QString()).trimmed();
        // Example: charges Delivery (with a valid code), Packing (no code) and Freight (no code).
        // A route naming Freight picks index 2. A route naming Loading, which is not there, picks
        // index 1, the first charge without a valid code.
        qsizetype at = -1;
        for (qsizetype i = 0; i < doc.charges.size(); ++i) {
            if (checks::isHsnCode(doc.charges[i].hsn))
                continue;
            if (doc.charges[i].name.trimmed() == name) {
                at = i;
                break;
            }
            if (at < 0)
                at = i;
        }
        // Charge row i sits at layout index i, because refreshAdjust adds exactly one row per
        // charge, in order.
        QLayoutItem* row = at >= 0 && c.chargesLayout ? c.chargesLayout->itemAt(int(at)) : nullptr;
        return row && row->widget() ? row->widget()->findChild<QWidget*>(QStringLiteral("charge_hsn")) : nullptr;
    }
    if (focus == u"line_hsn") {
        // Only the first line without a code is considered. When it offers no focusable control
        // the result is null, and later lines are not tried.
        for (qsizetype i = 0; i < doc.lines.size() && i < c.rows.size(); ++i) {
            if (doc.lines[i].hsn && !doc.lines[i].hsn->trimmed().isEmpty())
                continue;
            // The line itself, where its editor opens; else the first of its controls.
            QWidget* row = c.rows[i];
            QWidget* cell = row->findChild<QWidget*>(QStringLiteral("line_item_cell"));
            QWidget* line = cell ? cell : row;
            if (line->focusPolicy() & Qt::TabFocus)
                return line;
            QList<QWidget*> stops;
            ui::tabStops(row, stops);
            for (QWidget* w : stops)
                if (w->isVisibleTo(row) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                    return w;
            return nullptr;
        }
    }
    return nullptr;
}

// Chains Qt's tab order through the full ring, hidden stops included, so that Qt's own order
// matches tabRing once those stops show.
void DocEditorScreen::keyboardOrder()
{
    // The editor itself holds the focus first, so one Tab reaches the party.
    QWidget* previous = this;
    for (QWidget* w : tabRing(true)) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Copies the model's texts into the fields. `quiet` keeps the change signals from being sent back
// to the model as typing. A field that already holds the text is left alone, so its cursor does
// not jump.
void DocEditorScreen::readTexts()
{
    Cards& c = *cards_;
    const EditorTexts& t = model_->texts();
    c.quiet = true;
    const auto put = [](AppField* field, const QString& text) {
        if (field && field->text() != text)
            field->setText(text);
    };
    put(c.number, t.number);
    put(c.notesField, t.notes);
    put(c.termsField, t.terms);
    put(c.billing, t.billingAddress);
    put(c.shipping, t.shippingAddress);
    put(c.walkName, t.walkName);
    put(c.walkPhone, t.walkPhone);
    put(c.supplierNo, t.supplierInvoiceNo);
    for (auto it = c.transportFields.begin(); it != c.transportFields.end(); ++it)
        put(it.value(), t.transport.value(it.key()));
    c.quiet = false;
}

// ---- Banner ----

QWidget* DocEditorScreen::buildBanner()
{
    Cards& c = *cards_;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("doc_editor_banner"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    c.bannerStrip = new WarnBanner(QString(), fixedColor(theme::fixed::brand));
    layout->addWidget(c.bannerStrip);
    return box;
}

// One banner at most, by priority: a cancelled document first, then a return against a known
// original number, then a document being converted from another.
void DocEditorScreen::refreshBanner()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    std::optional<std::pair<QString, QRgb>> shown;
    if (doc.isCancelled()) {
        shown = std::pair{tx("This document is cancelled and cannot be changed."), theme::fixed::red};
    } else if (doc.type.isReturn() && text::hasText(doc.extra.value(u"original_number").toString())) {
        shown = std::pair{tx("Return against") + QLatin1Char(' ') + doc.extra.value(u"original_number").toString(),
                          theme::fixed::brand};
    } else if (model_->derived() && model_->deriveMode() == u"convert" && doc.refDocId) {
        if (const std::optional<Doc> source = ctx_.state.repo().doc(*doc.refDocId))
            shown = std::pair{tx("Converting") + QLatin1Char(' ') + typeShort(source->type) + QLatin1Char(' ')
                                  + source->number,
                              theme::fixed::brand};
    }
    c.banner->setVisible(shown.has_value());
    if (!shown)
        return;
    // A new strip is made only when the text or colour differs. The colour is remembered as the
    // "rgb" property on each new strip.
    if (c.bannerStrip->text() != shown->first || c.bannerStrip->property("rgb").toUInt() != shown->second) {
        auto* fresh = new WarnBanner(shown->first, fixedColor(shown->second));
        fresh->setProperty("rgb", shown->second);
        c.banner->layout()->replaceWidget(c.bannerStrip, fresh);
        c.bannerStrip->deleteLater();
        c.bannerStrip = fresh;
    }
}

// ---- Header ----

QWidget* DocEditorScreen::buildHeader()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 10);

    c.number = new AppField(typeShort(doc.type) + QLatin1Char(' ') + tx("No."),
                            {.text = model_->texts().number, .capitals = AppField::Capitals::characters});
    c.number->setObjectName(QStringLiteral("header_number"));
    // Typing sets the number in the model; text written by the page itself, under `quiet`, does
    // not.
    connect(c.number, &AppField::changed, this, [this](const QString& text) {
        if (!cards_->quiet)
            model_->setNumber(text);
    });
    c.date = new DateField(tx("Date"), doc.date.date());
    c.date->setObjectName(QStringLiteral("header_date"));
    // An invalid date is ignored, so the document date can never be cleared. The time of day of
    // the existing date is kept.
    connect(c.date, &DateField::changed, this, [this](const QDate& d) {
        if (!d.isValid())
            return;
        ui::guard(this, tx("Something went wrong"),
                  [&] { model_->setDate(QDateTime(d, model_->doc().date.time())); });
    });
    c.due = new DateField(dueLabel(doc.type), doc.dueDate ? doc.dueDate->date() : QDate(), true);
    c.due->setObjectName(QStringLiteral("header_due"));
    connect(c.due, &DateField::changed, this, [this](const QDate& d) {
        // An invalid date clears the due date; a valid one is set at the start of that day.
        model_->setDueDate(d.isValid() ? std::optional(d.startOfDay()) : std::nullopt);
    });
    body->addWidget(new FitRow({c.number, c.date, c.due}, 560));
    c.duplicate = new WarnBanner(tx("This number is already used by another document."), fixedColor(theme::fixed::amber));
    c.duplicate->setObjectName(QStringLiteral("header_duplicate"));
    body->addWidget(c.duplicate);

    c.supplierNo = nullptr;
    c.supplierDate = nullptr;
    // Only types outside the sales family record the supplier's own invoice number and date.
    if (!doc.type.isSales()) {
        c.supplierNo = new AppField(tx("Supplier invoice no."), {.text = model_->texts().supplierInvoiceNo,
                                                                  .capitals = AppField::Capitals::characters});
        c.supplierNo->setObjectName(QStringLiteral("header_supplier_no"));
        connect(c.supplierNo, &AppField::changed, this, [this](const QString& text) {
            if (!cards_->quiet)
                model_->setText(DocEditorScreenState::TextField::supplierInvoiceNo, text);
        });
        c.supplierDate = new DateField(tx("Supplier invoice date"), model_->supplierInvoiceDate().value_or(QDate()), true);
        c.supplierDate->setObjectName(QStringLiteral("header_supplier_date"));
        connect(c.supplierDate, &DateField::changed, this, [this](const QDate& d) {
            model_->setSupplierInvoiceDate(d.isValid() ? std::optional(d) : std::nullopt);
        });
        body->addWidget(new FieldRow({c.supplierNo, c.supplierDate}));
    }

    const auto biz = ctx_.state.biz();
    if (biz->enableGodowns()) {
        const QList<Godown> godowns = ctx_.state.repo().godowns(model_->businessId());
        if (godowns.size() > 1) {
            QList<ChoiceField::Choice> choices;
            bool known = false;
            for (const Godown& g : godowns) {
                choices.append({g.id, g.name});
                // Tracks whether the document's godown is still in the list.
                known = known || (doc.godownId && *doc.godownId == g.id);
            }
            // A document whose godown was deleted takes the first live one, as the list shows it, so
            // that it never posts to a godown other than the one shown.
            if (!known)
                model_->setGodown(godowns.first().id);
            // The initial value reflects the setGodown above, with the first godown as a last
            // resort.
            auto* godown = new ChoiceField(tx("Godown"), choices, model_->doc().godownId.value_or(godowns.first().id));
            godown->setObjectName(QStringLiteral("header_godown"));
            connect(godown, &ChoiceField::chosen, this, [this](const QString& id) { model_->setGodown(id); });
            body->addWidget(godown);
        }
    }
    // The header card is built with no title.
    return new EditorCard(std::nullopt, content);
}

// Writes the model's values into the header controls and checks whether the number is taken.
void DocEditorScreen::refreshHeader()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    c.date->setDate(doc.date.date());
    c.due->setDate(doc.dueDate ? doc.dueDate->date() : QDate());
    // The number is written back only while its field is not being typed in and the trimmed texts
    // differ, so a refresh never moves the cursor under the owner.
    if (!c.number->input()->hasFocus() && c.number->text().trimmed() != doc.number.trimmed()) {
        c.quiet = true;
        c.number->setText(doc.number);
        c.quiet = false;
    }
    const QString number = doc.number.trimmed();
    // The number counts as used when another document of this business and type has it in the same
    // financial year as the document's date. This document's own id is excluded, so an edited
    // document does not clash with itself.
    const bool used = !number.isEmpty()
        && ctx_.state.repo().numberExists(model_->businessId(), doc.type, number, calc::finYear(doc.date.date()), doc.id);
    c.duplicate->setVisible(used);
    if (c.supplierDate)
        c.supplierDate->setDate(model_->supplierInvoiceDate().value_or(QDate()));
}

// ---- Party ----

QWidget* DocEditorScreen::buildPartyCard()
{
    Cards& c = *cards_;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 10);
    c.partyBody = body;
    c.partyActions = new QWidget;
    auto* actions = new QHBoxLayout(c.partyActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    auto* change = ui::iconButton(Icon::swap, tx("Change"));
    change->setObjectName(QStringLiteral("party_change"));
    connect(change, &QToolButton::clicked, this, [this] { chooseParty(); });
    actions->addWidget(change);
    if (model_->doc().type.isSales()) {
        auto* cash = ui::iconButton(Icon::close, tx("Make cash sale"));
        cash->setObjectName(QStringLiteral("party_cash_sale"));
        connect(cash, &QToolButton::clicked, this, [this] { model_->clearParty(); });
        actions->addWidget(cash);
    }
    auto* card = new EditorCard(model_->doc().type.isSales() ? tx("Customer") : tx("Supplier"), content, c.partyActions);
    card->setObjectName(QStringLiteral("party_card"));
    return card;
}

// Place of supply on sales, or the supplier's state on purchases. When the model has GST on, an
// IGST checkbox and a note on the tax split follow.
QWidget* DocEditorScreen::buildPosField()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    QVBoxLayout* body = nullptr;
    QWidget* box = column(&body, 6);
    c.pos = new ChoiceField(doc.type.isSales() ? tx("Place of supply") : tx("Supplier state"), stateChoices(),
                            doc.placeOfSupply.value_or(QString()));
    c.pos->setObjectName(QStringLiteral("party_pos"));
    c.pos->combo()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c.pos->combo()->setMinimumContentsLength(8);
    connect(c.pos, &ChoiceField::chosen, this, [this](const QString& code) { model_->choosePos(code); });
    body->addWidget(c.pos);
    c.igst = nullptr;
    c.igstNote = nullptr;
    if (model_->gstOn()) {
        c.igst = new QCheckBox(tx("Inter-state (IGST)"));
        c.igst->setObjectName(QStringLiteral("party_igst"));
        // `clicked` fires only when the owner clicks, never when refreshParty sets the box, so the
        // model hears only choices made by hand.
        connect(c.igst, &QCheckBox::clicked, this, [this](bool on) { model_->setIgstByHand(on); });
        body->addWidget(c.igst);
        c.igstNote = ui::label(QString(), "caption");
        body->addWidget(c.igstNote);
    }
    return box;
}

// Rebuilds the party body from nothing and records what it was drawn for. Without a party it shows
// a select button, walk-in fields on sales, and the place of supply. With a party it shows an
// avatar, contact details, the balance, a credit warning, the addresses and the place of supply.
void DocEditorScreen::fillPartyCard()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const std::optional<Party>& party = model_->party();
    const bool sales = doc.type.isSales();
    clearLayout(c.partyBody);
    c.billing = c.shipping = c.walkName = c.walkPhone = nullptr;
    c.creditWarn = nullptr;
    c.pos = nullptr;
    c.igst = nullptr;
    c.igstNote = nullptr;
    c.partyShownId = party ? std::optional(party->id) : std::nullopt;
    c.partyShownShipping = model_->showShipping();
    c.partyFilled = true;
    c.partyActions->setVisible(party.has_value());
    // Whether the place-of-supply field appears depends on whether the business is registered for
    // GST. This is separate from the model's gstOn, which decides the IGST checkbox.
    const bool gst = ctx_.state.biz()->isGst();
    const auto textField = [this](const QString& label, DocEditorScreenState::TextField which, const QString& text,
                                  int lines, AppField::Capitals caps, const QString& name) {
        auto* field = new AppField(label, {.text = text, .lines = lines, .capitals = caps});
        field->setObjectName(name);
        // Each address or walk-in field writes its text to the model under its TextField, except
        // while `quiet` is set.
        connect(field, &AppField::changed, this, [this, which](const QString& t) {
            if (!cards_->quiet)
                model_->setText(which, t);
        });
        return field;
    };
    const EditorTexts& t = model_->texts();

    if (!party) {
        auto* select = ui::outlinedButton(sales ? tx("Select customer") : tx("Select supplier"), Icon::search);
        select->setObjectName(QStringLiteral("party_select"));
        select->setToolTip(QStringLiteral("F3"));
        connect(select, &QPushButton::clicked, this, [this] { chooseParty(); });
        c.partyBody->addWidget(select);
        if (sales) {
            auto* walkRow = new QHBoxLayout;
            walkRow->setSpacing(6);
            walkRow->addWidget(new ui::IconView(Icon::store, 16, theme::Role::muted));
            walkRow->addWidget(ui::label(tx("Cash sale (walk-in)"), "muted"), 1);
            c.partyBody->addLayout(walkRow);
            c.walkName = textField(tx("Name (optional)"), DocEditorScreenState::TextField::walkName, t.walkName, 1,
                                   AppField::Capitals::words, QStringLiteral("party_walk_name"));
            c.walkPhone = textField(tx("Phone (optional)"), DocEditorScreenState::TextField::walkPhone, t.walkPhone, 1,
                                    AppField::Capitals::none, QStringLiteral("party_walk_phone"));
            c.walkPhone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            c.partyBody->addWidget(new FieldRow({c.walkName, c.walkPhone}));
        }
        if (gst)
            c.partyBody->addWidget(buildPosField());
        return;
    }

    auto* who = new QHBoxLayout;
    who->setSpacing(10);
    // The avatar shows the first letter of the trimmed name in upper case, or "?" for a blank
    // name.
    const QString initial = party->name.trimmed().isEmpty() ? QStringLiteral("?") : party->name.trimmed().left(1).toUpper();
    auto* avatar = new QLabel(initial);
    avatar->setObjectName(QStringLiteral("party_avatar"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(theme::current().font(16, QFont::Bold));
    const QColor brand = fixedColor(theme::fixed::brand);
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; }")
                              .arg(theme::withAlpha(brand, 0.14).name(QColor::HexArgb), theme::current().scheme.primary.name()));
    who->addWidget(avatar, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = ui::textLabel(party->name, theme::Text::bodyLarge, QFont::Bold);
    name->setObjectName(QStringLiteral("party_name"));
    name->setWordWrap(true);
    names->addWidget(name);
    QStringList sub;
    if (text::hasText(party->phone))
        sub << *party->phone;
    if (text::hasText(party->gstin))
        sub << *party->gstin;
    if (!sub.isEmpty())
        names->addWidget(ui::label(sub.join(QStringLiteral(" · ")), "muted"));
    who->addLayout(names, 1);
    // A balance under 0.01 either way is not shown. A positive balance is money to collect and
    // shows green; a negative one is money to pay and shows red.
    if (std::abs(party->balance) >= 0.01) {
        auto* money = new QVBoxLayout;
        money->setSpacing(0);
        const bool collect = party->balance > 0;
        const QColor color = fixedColor(collect ? theme::fixed::green : theme::fixed::red);
        auto* amount = ui::textLabel(calc::inr(std::abs(party->balance)), theme::Text::bodyLarge, QFont::Bold);
        amount->setObjectName(QStringLiteral("party_balance"));
        amount->setAlignment(Qt::AlignRight);
        money->addWidget(amount);
        auto* word = coloured(collect ? tx("To collect") : tx("To pay"), color, 12, QFont::DemiBold);
        word->setAlignment(Qt::AlignRight);
        money->addWidget(word);
        who->addLayout(money);
    }
    c.partyBody->addLayout(who);
    c.creditWarn = new WarnBanner(QString(), fixedColor(theme::fixed::red));
    c.creditWarn->setObjectName(QStringLiteral("party_credit_warning"));
    c.creditWarn->hide();
    c.partyBody->addWidget(c.creditWarn);
    c.billing = textField(tx("Billing address"), DocEditorScreenState::TextField::billingAddress, t.billingAddress, 2,
                          AppField::Capitals::sentences, QStringLiteral("party_billing"));
    c.partyBody->addWidget(c.billing);
    // The shipping field appears only after the owner asks for a different shipping address, or
    // when the model already shows one.
    if (model_->showShipping()) {
        c.shipping = textField(tx("Shipping address"), DocEditorScreenState::TextField::shippingAddress,
                               t.shippingAddress, 2, AppField::Capitals::sentences, QStringLiteral("party_shipping"));
        c.partyBody->addWidget(c.shipping);
    } else {
        auto* add = ui::textButton(tx("Different shipping address"), Icon::add);
        add->setObjectName(QStringLiteral("party_add_shipping"));
        connect(add, &QPushButton::clicked, this, [this] { model_->setShowShipping(true); });
        c.partyBody->addWidget(add, 0, Qt::AlignLeft);
    }
    if (gst)
        c.partyBody->addWidget(buildPosField());
}

// Rebuilds the party body only when its inputs changed, then updates the place of supply, the IGST
// box and the credit warning in place.
void DocEditorScreen::refreshParty()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const std::optional<Party>& party = model_->party();
    const std::optional<QString> id = party ? std::optional(party->id) : std::nullopt;
    // A new party, a cleared party, the shipping field toggled, or a body never filled each cause
    // a rebuild.
    if (!c.partyFilled || id != c.partyShownId || model_->showShipping() != c.partyShownShipping)
        fillPartyCard();
    if (c.pos) {
        const QString code = doc.placeOfSupply.value_or(QString());
        // A code missing from the list, or an empty one, gives index −1, which leaves the combo
        // with no selection.
        const int index = c.pos->combo()->findData(code);
        if (c.pos->combo()->currentIndex() != index) {
            // The signals are blocked so that writing the model's own value back does not call
            // choosePos again.
            QSignalBlocker block(c.pos->combo());
            c.pos->combo()->setCurrentIndex(index);
        }
    }
    if (c.igst) {
        QSignalBlocker block(c.igst);
        c.igst->setChecked(doc.isIgst);
        c.igstNote->setText(doc.isIgst ? tx("IGST will be charged") : tx("CGST + SGST will be charged"));
    }
    if (c.creditWarn) {
        const std::optional<double> projected = model_->projectedBalance();
        // The warning shows only on a sale to a party with a positive credit limit, when the
        // projected balance is above that limit; it names both the limit and the projected figure.
        const bool over = doc.type == DocType::sale && party && party->creditLimit > 0 && projected
            && *projected > party->creditLimit;
        c.creditWarn->setVisible(over);
        if (over)
            c.creditWarn->setText(tx("Credit limit") + QLatin1Char(' ') + calc::inr(party->creditLimit) + QLatin1Char(' ')
                                  + tx("will be crossed") + QStringLiteral(" (") + calc::inr(*projected) + QLatin1Char(')'));
    }
}

// ---- Items ----

QWidget* DocEditorScreen::buildItemsCard()
{
    Cards& c = *cards_;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 8);

    auto* trailing = new QWidget;
    auto* actions = new QHBoxLayout(trailing);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    auto* more = ui::iconButton(Icon::more, tx("More"));
    more->setObjectName(QStringLiteral("items_more"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QAction* custom = menu->addAction(tx("Add line without item"));
    custom->setObjectName(QStringLiteral("items_add_custom"));
    connect(custom, &QAction::triggered, this, [this] { addCustomLine(); });
    more->setMenu(menu);
    noMenuArrow(more);
    actions->addWidget(more);
    c.scanButton = ui::textButton(tx("Scan"), Icon::scan);
    c.scanButton->setObjectName(QStringLiteral("items_scan"));
    connect(c.scanButton, &QPushButton::clicked, this, [this] { scan(); });
    actions->addWidget(c.scanButton);
    auto* add = ui::outlinedButton(tx("Add item"), Icon::add);
    add->setObjectName(QStringLiteral("items_add"));
    add->setToolTip(QStringLiteral("Ctrl/⌘ + I"));
    connect(add, &QPushButton::clicked, this, [this] { pickItem(); });
    actions->addWidget(add);

    c.searchClear = ui::iconButton(Icon::close, tx("Clear"));
    c.searchClear->setObjectName(QStringLiteral("items_search_clear"));
    c.searchClear->setFixedSize(28, 28);
    c.searchClear->hide();
    c.search = new SearchBox({.hint = tx("Search item, type code or scan barcode"), .trailing = c.searchClear});
    c.search->setObjectName(QStringLiteral("items_search"));
    // The pause timer is a child of the search box, so it goes with the card.
    c.suggestPause = new QTimer(c.search);
    c.suggestPause->setSingleShot(true);
    c.suggestPause->setInterval(suggestDelayMs);
    // Suggestions are read once typing pauses. When the search has the keyboard and suggestions
    // show, the layouts settle and both the list and the search are scrolled into view.
    connect(c.suggestPause, &QTimer::timeout, this, [this] {
        ui::guard(this, tx("Something went wrong"), [this] {
            cards_->suggested = model_->suggestions(cards_->searchText);
            refreshSuggestions();
            // What is typed and what it finds show together, the search first when both do not fit.
            QLineEdit* edit = cards_->search->lineEdit();
            if (edit->window()->focusWidget() == edit && !cards_->suggestions->isHidden()) {
                ui::settleLayouts(this);
                ui::showWhole(cards_->suggestions, this);
                ui::showWhole(edit, this);
            }
        });
    });
    connect(c.searchClear, &QToolButton::clicked, this, [this] { clearSearch(); });
    connect(c.search, &SearchBox::changed, this, [this](const QString& text) { searchChanged(text); });
    connect(c.search, &SearchBox::submitted, this, [this](const QString& text) {
        // The text is copied before clearSearch empties the box.
        const QString code = text;
        clearSearch();
        QLineEdit* edit = cards_->search->lineEdit();
        // The search takes the keyboard before the item is added. If the line editor then opens,
        // it takes the keyboard away, and the check below tells the two cases apart.
        edit->setFocus();
        ui::guard(this, tx("Something went wrong"), [&] { addFromCode(code); });
        // The next code goes in here, in view, unless the line editor opened for a batch or serial.
        if (edit->window()->focusWidget() == edit)
            focusItemSearch();
    });
    body->addWidget(c.search);
    QVBoxLayout* suggestions = nullptr;
    c.suggestions = column(&suggestions, 0);
    c.suggestions->setObjectName(QStringLiteral("items_suggestions"));
    c.suggestionsLayout = suggestions;
    body->addWidget(c.suggestions);

    QVBoxLayout* lines = nullptr;
    c.lines = column(&lines, 0);
    c.lines->setObjectName(QStringLiteral("items_lines"));
    c.linesLayout = lines;
    body->addWidget(c.lines);

    c.empty = new QFrame;
    c.empty->setObjectName(QStringLiteral("items_empty"));
    c.empty->setStyleSheet(QStringLiteral("QFrame#items_empty { background: %1; border-radius: 12px; }")
                               .arg(theme::withAlpha(fixedColor(theme::fixed::brand), 0.04).name(QColor::HexArgb)));
    auto* emptyColumn = new QVBoxLayout(c.empty);
    emptyColumn->setContentsMargins(16, 20, 16, 20);
    emptyColumn->setSpacing(6);
    emptyColumn->addWidget(new ui::IconView(Icon::pointOfSale, 32, theme::Role::muted), 0, Qt::AlignHCenter);
    auto* emptyTitle = ui::textLabel(tx("No items yet"), theme::Text::bodyLarge, QFont::Bold);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto* emptyHint = ui::label(tx("Search above, scan a barcode or tap Add item."), "muted");
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setWordWrap(true);
    emptyColumn->addWidget(emptyHint);
    body->addWidget(c.empty);

    c.inclNote = ui::label(QStringLiteral("* ") + tx("rate includes tax"), "caption");
    body->addWidget(c.inclNote);
    c.stockBanner = new WarnBanner(tx("Not enough stock. Negative stock is turned off in settings."),
                                   fixedColor(theme::fixed::red));
    c.stockBanner->setObjectName(QStringLiteral("items_stock_banner"));
    body->addWidget(c.stockBanner);

    auto* card = new EditorCard(tx("Items"), content, trailing);
    card->setObjectName(QStringLiteral("items_card"));
    // The card's title label is looked up by name so that refreshLines can add the line count to
    // it.
    c.itemsTitle = card->findChild<QLabel*>(QStringLiteral("editor_card_title"));
    return card;
}

// Draws the lines as table rows or as cards. It first gathers, for each line, its key, its
// discount kind, its warning or refusal and a string of what a card shows. Then it takes one of
// three paths: update the table rows in place, replace only the cards whose string changed, or
// rebuild everything.
void DocEditorScreen::refreshLines()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const bool gst = model_->gstOn();
    const bool showHsn = ctx_.state.biz()->isGst();
    // The title reads "Items (n)" with the current number of lines.
    c.itemsTitle->setText(tx("Items") + QStringLiteral(" (") + QString::number(doc.lines.size()) + QLatin1Char(')'));

    QList<quint64> keys;
    QList<bool> discAmount;
    QStringList looks;
    QList<std::optional<QString>> warnings;
    QList<std::optional<LineError>> errors;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocLine& line = doc.lines[i];
        keys << model_->lineKey(i);
        discAmount << (line.discountAmt > 0);
        // A refused save says why beside its line until it is mended; it outweighs a stock warning.
        const std::optional<QString> refusal = model_->lineRefusal(i);
        // A line refused by a save shows the refusal and not its stock warning.
        warnings << (refusal ? std::nullopt : model_->stockWarning(line.itemId));
        // The error notes whether the refusal concerns the quantity, so the row can mark that
        // cell.
        errors << (refusal ? std::optional(LineError{
                                 *refusal, model_->refusedField(i) == DocEditorScreenState::RefusedField::quantity})
                           : std::nullopt);
        // What a line card shows; a card is made again only when this changes.
        looks << QStringList{line.name, PhoneLineCard::figuresText(line, gst), lineSubtitle(line, showHsn),
                             calc::inr(lineAmount(line, gst, doc.isIgst)), calc::qtyStr(line.qty), warnings.last().value_or(QString()),
                             refusal.value_or(QString()), errors.last() && errors.last()->onQty ? QStringLiteral("q") : QString()}
                     .join(QChar(0x1f));
    }
    // The table needs room for its fixed columns; a two-column window too narrow for it lists the lines
    // as cards, like the one-column layout, rather than cutting the amounts off.
    const bool table = wide_ && c.leftScroll->viewport()->width() - 32 - 28 >= tableMinWidth;
    // The drawn lines can be reused only if they were built, have the same shape, and have the
    // same keys in the same order. Table rows also need the same discount kinds. Anything else
    // rebuilds every line.
    const bool same = c.rowsBuilt && c.rowsWide == table && keys == c.rowKeys && (!table || discAmount == c.rowDiscAmount);

    // Wraps a row callback so that a failure shows an error message instead of escaping the event
    // handler.
    const auto act = [this](auto f) {
        return [this, f](auto... args) { ui::guard(this, tx("Something went wrong"), [&] { f(args...); }); };
    };
    const auto makeRow = [&](int i) -> QWidget* {
        const quint64 key = keys[i];
        // The line's index is looked up by key when the callback fires. A row still acts on its
        // own line after earlier lines are removed, and a line already gone (index −1) is ignored.
        const auto index = [this, key] { return model_->indexOfKey(key); };
        if (table) {
            WideLineRow::Callbacks callbacks{
                .onQty = act([this, index](double v) { if (index() >= 0) model_->setLineQty(index(), v); }),
                .onRate = act([this, index](double v) { if (index() >= 0) model_->setLineRate(index(), v); }),
                .onDisc = act([this, index](double v) { if (index() >= 0) model_->setLineDiscountPct(index(), v); }),
                .onEdit = act([this, index] { if (index() >= 0) editLine(index()); }),
                .onRemove = act([this, index] { if (index() >= 0) model_->removeLine(index()); }),
            };
            return new WideLineRow(i, doc.lines[i], gst, doc.isIgst, showHsn, callbacks, warnings[i], errors[i]);
        }
        return new PhoneLineCard(doc.lines[i], gst, doc.isIgst, showHsn,
                                 act([this, index](double step) { if (index() >= 0) model_->stepLine(index(), int(step)); }),
                                 act([this, index] { if (index() >= 0) editLine(index()); }),
                                 act([this, index] { if (index() >= 0) model_->removeLine(index()); }), warnings[i],
                                 errors[i]);
    };

    // Reusing table rows keeps any cell being typed in, together with its cursor.
    if (same && table) {
        for (int i = 0; i < doc.lines.size(); ++i)
            static_cast<WideLineRow*>(c.rows[i])->refresh(i, doc.lines[i], doc.isIgst, warnings[i], errors[i]);
    } else if (same) {
        for (int i = 0; i < doc.lines.size(); ++i) {
            if (looks[i] == c.rowLooks.value(i))
                continue;
            QWidget* fresh = makeRow(i);
            // replaceWidget returns the old layout item, which is deleted here. The old card is
            // hidden at once and deleted on a later turn, since its own button may have started
            // this refresh.
            delete c.linesLayout->replaceWidget(c.rows[i], fresh);
            c.rows[i]->hide();
            c.rows[i]->deleteLater();
            c.rows[i] = fresh;
        }
    } else {
        // Full rebuild: a column header comes first in table shape, and cards are separated by
        // dividers. rows gets only the line widgets, so row i still matches line i.
        clearLayout(c.linesLayout);
        c.rows.clear();
        if (!doc.lines.isEmpty() && table)
            c.linesLayout->addWidget(new LineHeader(gst));
        for (int i = 0; i < doc.lines.size(); ++i) {
            if (i > 0 && !table)
                c.linesLayout->addWidget(ui::divider());
            QWidget* row = makeRow(i);
            c.linesLayout->addWidget(row);
            c.rows << row;
        }
        c.rowKeys = keys;
        c.rowDiscAmount = discAmount;
        c.rowsWide = table;
        c.rowsBuilt = true;
    }
    // The card strings are stored on every path, so the next comparison is against what is drawn
    // now.
    c.rowLooks = looks;
    c.lines->setVisible(!doc.lines.isEmpty());
    c.empty->setVisible(doc.lines.isEmpty());
    const bool inclusive = gst && std::any_of(doc.lines.begin(), doc.lines.end(), [](const DocLine& l) { return l.priceInclTax; });
    // The note on tax-inclusive rates appears only in table shape, when GST is on and some line's
    // rate includes tax.
    c.inclNote->setVisible(table && inclusive);
    // The stock banner appears when negative stock is blocked and at least one line is short.
    c.stockBanner->setVisible(model_->blocksNegative() && !model_->stockWarnings().isEmpty());
}

// Blank text clears the suggestions at once. Anything else restarts the pause timer, so typing
// three letters in quick succession reads suggestions only once, after the last key.
void DocEditorScreen::searchChanged(const QString& text)
{
    Cards& c = *cards_;
    c.searchText = text;
    c.searchClear->setVisible(!text.isEmpty());
    if (text.trimmed().isEmpty()) {
        c.suggestPause->stop();
        c.suggested.clear();
        refreshSuggestions();
        return;
    }
    c.suggestPause->start();
}

// Empties the box, then runs searchChanged with empty text, which stops any pending lookup and
// hides the suggestions.
void DocEditorScreen::clearSearch()
{
    Cards& c = *cards_;
    c.search->setText(QString());
    searchChanged(QString());
}

// Rebuilds the suggestion list from the last lookup. It stays hidden when the search is blank or
// the lookup found nothing.
void DocEditorScreen::refreshSuggestions()
{
    Cards& c = *cards_;
    clearLayout(c.suggestionsLayout);
    c.searchClear->setVisible(!c.searchText.isEmpty());
    const bool shown = !c.searchText.trimmed().isEmpty() && !c.suggested.isEmpty();
    c.suggestions->setVisible(shown);
    if (!shown)
        return;
    const bool purchase = !model_->doc().type.isSales();
    for (const Item& item : std::as_const(c.suggested)) {
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("items_suggestion"));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        auto* left = new QVBoxLayout;
        left->setSpacing(0);
        left->addWidget(ui::textLabel(item.name, theme::Text::bodyMedium, QFont::DemiBold));
        QStringList sub;
        if (text::hasText(item.code))
            sub << *item.code;
        // Stock is listed for every item except services.
        if (item.type != u"service")
            sub << tx("Stock") + QStringLiteral(": ") + calc::qtyStr(item.stock) + QLatin1Char(' ') + item.unit;
        if (!sub.isEmpty()) {
            // The line turns red when stock is tracked and at or below the item's low-stock mark.
            const bool low = item.trackStock && item.type != u"service" && item.stock <= item.lowStock;
            auto* subLabel = low ? coloured(sub.join(QStringLiteral(" · ")), fixedColor(theme::fixed::red), 12)
                                 : ui::label(sub.join(QStringLiteral(" · ")), "caption");
            left->addWidget(subLabel);
        }
        line->addLayout(left, 1);
        // Purchase documents show the item's purchase price; sales documents show the model's tier
        // price for a quantity of one.
        const double price = purchase ? item.purchasePrice : model_->tierPrice(item, 1);
        line->addWidget(ui::textLabel(calc::inr(price), theme::Text::bodyMedium, QFont::Bold));
        row->setMinimumHeight(row->sizeHint().height());
        row->setMinimumHeight(44);
        // The item is captured by value, because the list that holds it is rebuilt on the next
        // refresh.
        connect(row, &QPushButton::clicked, this, [this, item] {
            clearSearch();
            ui::guard(this, tx("Something went wrong"), [&] { addItem(item); });
        });
        c.suggestionsLayout->addWidget(row);
    }
}

// ---- Discount & charges ----

QWidget* DocEditorScreen::buildAdjustCard()
{
    Cards& c = *cards_;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 10);
    c.discountBox = new QWidget;
    c.discountRow = new QHBoxLayout(c.discountBox);
    c.discountRow->setContentsMargins(0, 0, 0, 0);
    c.discountRow->setSpacing(10);
    c.billDiscount = nullptr;
    c.discountMode = new SegmentedButton({{QStringLiteral("pct"), QStringLiteral("%")}, {QStringLiteral("inr"), QStringLiteral("₹")}},
                                         model_->discountInRupees() ? QStringLiteral("inr") : QStringLiteral("pct"));
    c.discountMode->setObjectName(QStringLiteral("adjust_discount_mode"));
    c.discountMode->setFixedWidth(120);
    connect(c.discountMode, &SegmentedButton::chosen, this,
            [this](const QString& v) { model_->setDiscountInRupees(v == u"inr"); });
    c.discountRow->addStretch(1);
    c.discountRow->addWidget(c.discountMode, 0, Qt::AlignBottom);
    body->addWidget(c.discountBox);
    c.discountEq = ui::label(QString(), "caption");
    c.discountEq->setObjectName(QStringLiteral("adjust_discount_eq"));
    body->addWidget(c.discountEq);

    QVBoxLayout* charges = nullptr;
    QWidget* chargesBox = column(&charges, 8);
    c.chargesLayout = charges;
    body->addWidget(chargesBox);
    auto* addCharge = ui::textButton(tx("Add charge (delivery, packing…)"), Icon::add);
    addCharge->setObjectName(QStringLiteral("adjust_add_charge"));
    addCharge->setToolTip(tx("Add charge"));
    auto* menu = new QMenu(addCharge);
    for (const char* name : {"Delivery charges", "Packing charges", "Freight", "Installation", "Loading / unloading"}) {
        QAction* a = menu->addAction(ui::literalAmp(tx(name)));
        // The lambda keeps a pointer to a string literal, which lives for the whole program. tx
        // translates it when the charge is added.
        connect(a, &QAction::triggered, this, [this, name] {
            model_->addCharge(tx(name));
            // The new charge is drawn at once and its first field to fill takes the keyboard.
            focusAdded(cards_->chargesLayout, [](QWidget* row) -> QWidget* {
                auto* charge = qobject_cast<ChargeRow*>(row);
                return charge ? charge->firstToFill() : nullptr;
            });
        });
    }
    addCharge->setMenu(menu);
    noMenuArrow(addCharge);
    body->addWidget(addCharge, 0, Qt::AlignLeft);

    c.loyalty = new QWidget;
    c.loyalty->setObjectName(QStringLiteral("adjust_loyalty"));
    auto* loyaltyColumn = new QVBoxLayout(c.loyalty);
    loyaltyColumn->setContentsMargins(0, 0, 0, 0);
    loyaltyColumn->addWidget(ui::divider());
    auto* loyaltyRow = new QHBoxLayout;
    loyaltyRow->setSpacing(10);
    loyaltyRow->addWidget(new ui::IconView(Icon::sparkle, 20, fixedColor(theme::fixed::amber)));
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(ui::textLabel(tx("Redeem loyalty points"), theme::Text::bodyMedium, QFont::Bold));
    c.loyaltyInfo = ui::label(QString(), "caption");
    c.loyaltyInfo->setWordWrap(true);
    words->addWidget(c.loyaltyInfo);
    loyaltyRow->addLayout(words, 1);
    c.points = new NumCell(model_->pointsToRedeem(),
                           [this](double v) { model_->setPointsToRedeem(v); },
                           {.label = tx("Points"), .align = Qt::AlignRight, .padded = true});
    c.points->setObjectName(QStringLiteral("adjust_points"));
    c.points->setFixedWidth(110);
    loyaltyRow->addWidget(c.points);
    loyaltyColumn->addLayout(loyaltyRow);
    body->addWidget(c.loyalty);

    auto* card = new EditorCard(tx("Discount & charges"), content);
    card->setObjectName(QStringLiteral("adjust_card"));
    return card;
}

// Keeps the bill discount, the charges and loyalty in step with the model, rebuilding each only
// when its shape changes.
void DocEditorScreen::refreshAdjust()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const bool rupees = model_->discountInRupees();
    // The cell is built on the first pass and whenever the unit flips. Example: switching from %
    // to ₹ replaces a cell with a "%" suffix showing billDiscountPct by one with a "₹ " prefix
    // showing billDiscount.
    if (!c.billDiscount || c.billDiscountRupees != rupees) {
        auto* cell = new NumCell(rupees ? doc.billDiscount : doc.billDiscountPct,
                                 [this](double v) { model_->setBillDiscount(v); },
                                 {.prefix = rupees ? QStringLiteral("₹ ") : QString(),
                                  .suffix = rupees ? QString() : QStringLiteral("%"),
                                  .label = tx("Bill discount"), .blankZero = true, .align = Qt::AlignRight,
                                  .padded = true});
        cell->setObjectName(QStringLiteral("adjust_bill_discount"));
        if (c.billDiscount) {
            c.discountRow->replaceWidget(c.billDiscount, cell);
            c.billDiscount->deleteLater();
        } else {
            c.discountRow->insertWidget(0, cell, 1);
        }
        c.billDiscount = cell;
        c.billDiscountRupees = rupees;
    } else {
        c.billDiscount->setValue(rupees ? doc.billDiscount : doc.billDiscountPct);
    }
    c.discountMode->setValue(rupees ? QStringLiteral("inr") : QStringLiteral("pct"));
    // The rupee amount shows only in percent mode, and only when the discount is positive.
    c.discountEq->setVisible(!rupees && doc.billDiscount > 0);
    c.discountEq->setText(QStringLiteral("= ") + calc::inr(doc.billDiscount));

    // Charge rows are rebuilt only when the number of charges changes. An edit to one charge
    // updates its copy and the model without rebuilding the rows.
    if (int(c.chargeCopies.size()) != doc.charges.size()) {
        clearLayout(c.chargesLayout);
        c.chargeCopies.assign(doc.charges.begin(), doc.charges.end());
        for (int i = 0; i < int(c.chargeCopies.size()); ++i) {
            auto* row = new ChargeRow(
                c.chargeCopies[i], model_->gstOn(),
                [this, i] {
                    // The check keeps a late callback from reading past the copies if the list has
                    // shrunk since the row was made.
                    if (i < int(cards_->chargeCopies.size()))
                        model_->setCharge(i, cards_->chargeCopies[i]);
                },
                [this, i] { model_->removeCharge(i); }, ctx_.state.biz()->isGst(),
                [this](const QString& name) { return model_->chargeHsnFor(name); });
            c.chargesLayout->addWidget(row);
        }
    }

    const bool redeem = model_->canRedeem();
    c.loyalty->setVisible(redeem);
    if (redeem) {
        const double value = ctx_.state.biz()->loyaltyPointValue();
        const double avail = model_->availPts();
        // Example: 250 points available at a point value of 0.5 reads "250 points available =
        // ₹125.00", rounded to two decimals.
        c.loyaltyInfo->setText(calc::qtyStr(avail) + QLatin1Char(' ') + tx("points available") + QStringLiteral(" = ")
                               + calc::inr(calc::round2(avail * value)));
        c.points->setValue(model_->pointsToRedeem());
    }
}

// ---- Summary ----

QWidget* DocEditorScreen::buildSummaryCard()
{
    Cards& c = *cards_;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 6);
    c.summaryLayout = body;
    auto* card = new EditorCard(tx("Summary"), content);
    card->setObjectName(QStringLiteral("summary_card"));
    return card;
}

// Rebuilds the summary every refresh. Discounts, cess, charges, loyalty and round-off appear only
// when they are non-zero; then come the total, the total in words and, when allowed, the estimated
// profit.
void DocEditorScreen::refreshSummary()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const bool gst = model_->gstOn();
    clearLayout(c.summaryLayout);
    const auto kv = [&](const QString& label, const QString& value, const char* name) {
        auto* row = new KV(label, value);
        row->setObjectName(QString::fromLatin1(name));
        c.summaryLayout->addWidget(row);
    };
    kv(tx("Subtotal"), calc::inr(doc.subtotal), "sum_subtotal");
    if (doc.itemDiscount > 0)
        kv(tx("Item discount"), QStringLiteral("- ") + calc::inr(doc.itemDiscount), "sum_item_discount");
    if (doc.billDiscount > 0)
        kv(tx("Bill discount"), QStringLiteral("- ") + calc::inr(doc.billDiscount), "sum_bill_discount");
    // Tax rows appear only when GST is on for the document: IGST on an inter-state document,
    // otherwise CGST and SGST.
    if (gst) {
        kv(tx("Taxable value"), calc::inr(doc.taxable), "sum_taxable");
        if (doc.isIgst) {
            kv(QStringLiteral("IGST"), calc::inr(doc.igst), "sum_igst");
        } else {
            kv(QStringLiteral("CGST"), calc::inr(doc.cgst), "sum_cgst");
            kv(QStringLiteral("SGST"), calc::inr(doc.sgst), "sum_sgst");
        }
        if (doc.cess > 0)
            kv(tx("Cess"), calc::inr(doc.cess), "sum_cess");
    }
    double charges = 0;
    for (const Charge& ch : doc.charges)
        charges += ch.amount;
    // The charges are summed and rounded to two decimals, and the row is hidden when they come to
    // zero.
    if (calc::round2(charges) != 0)
        kv(tx("Charges"), calc::inr(calc::round2(charges)), "sum_charges");
    if (doc.loyaltyRedeemed > 0)
        kv(tx("Loyalty redeemed"), QStringLiteral("- ") + calc::inr(doc.loyaltyRedeemed), "sum_loyalty");
    // Round-off is shown as its absolute value with an explicit sign, for example "- ₹0.40".
    if (doc.roundOff != 0)
        kv(tx("Round off"),
           (doc.roundOff > 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + calc::inr(std::abs(doc.roundOff)),
           "sum_round_off");
    c.summaryLayout->addWidget(ui::divider());
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(ui::textLabel(tx("Total"), theme::Text::titleMedium, QFont::Bold), 1);
    auto* total = ui::textLabel(calc::inr(doc.total), theme::Text::headlineSmall, QFont::Bold);
    total->setObjectName(QStringLiteral("sum_total"));
    totalRow->addWidget(total);
    c.summaryLayout->addLayout(totalRow);
    auto* words = ui::label(calc::amountInWords(doc.total), "caption");
    words->setObjectName(QStringLiteral("sum_words"));
    words->setWordWrap(true);
    QFont italic = words->font();
    italic.setItalic(true);
    words->setFont(italic);
    c.summaryLayout->addWidget(words);
    if (ctx_.state.biz()->isComposition())
        c.summaryLayout->addWidget(ui::label(tx("Composition dealer: bill of supply, no GST charged."), "caption"));
    // Example: taxable value 1,000 and cost 800 give a profit of 200 and a margin of 20.0%. A
    // taxable value of 0 gives a margin of 0, which avoids dividing by zero.
    if (!ctx_.state.prefs().value().hideProfit && model_->sellSide() && !doc.lines.isEmpty()) {
        const double profit = calc::round2(doc.taxable - doc.costTotal);
        const double margin = doc.taxable > 0 ? profit / doc.taxable * 100 : 0;
        const QColor color = fixedColor(profit >= 0 ? theme::fixed::green : theme::fixed::red);
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("sum_profit"));
        box->setStyleSheet(QStringLiteral("QFrame#sum_profit { background: %1; border-radius: 10px; }")
                               .arg(theme::withAlpha(color, 0.08).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(new ui::IconView(Icon::barChart, 18, color));
        row->addWidget(coloured(tx("Estimated profit"), color, 13, QFont::DemiBold), 1);
        auto* figure = coloured(calc::inr(profit) + QStringLiteral("  (") + QString::number(margin, 'f', 1)
                                    + QStringLiteral("%)"),
                                color, 13, QFont::Bold);
        figure->setObjectName(QStringLiteral("sum_profit_value"));
        row->addWidget(figure);
        c.summaryLayout->addWidget(box);
    }
}

// ---- Payment ----

QWidget* DocEditorScreen::buildPaymentCard()
{
    Cards& c = *cards_;
    const DocType type = model_->doc().type;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 8);
    c.markPaid = ui::textButton(tx("Mark fully paid"), Icon::check);
    c.markPaid->setObjectName(QStringLiteral("pay_mark_paid"));
    connect(c.markPaid, &QPushButton::clicked, this, [this] { model_->markFullyPaid(); });
    c.already = new QLabel;
    c.already->setObjectName(QStringLiteral("pay_already"));
    body->addWidget(c.already);
    QVBoxLayout* splits = nullptr;
    QWidget* splitsBox = column(&splits, 10);
    c.splitsLayout = splits;
    body->addWidget(splitsBox);
    auto* split = ui::textButton(tx("Split payment"), Icon::swap);
    split->setObjectName(QStringLiteral("pay_split"));
    connect(split, &QPushButton::clicked, this, [this] {
        model_->splitPayment();
        // The new line's amount, filled with what is left to pay: typing replaces it.
        focusAdded(cards_->splitsLayout, [](QWidget* row) -> QWidget* {
            auto* amount = row->findChild<NumCell*>(QStringLiteral("pay_amount"));
            return amount ? amount->lineEdit() : nullptr;
        });
    });
    body->addWidget(split, 0, Qt::AlignLeft);
    body->addWidget(ui::divider());
    auto* balance = new QHBoxLayout;
    c.balanceLabel = ui::textLabel(QString(), theme::Text::bodyMedium, QFont::DemiBold);
    c.balanceValue = new QLabel;
    c.balanceValue->setObjectName(QStringLiteral("pay_balance"));
    c.balanceValue->setFont(theme::current().font(16, QFont::Bold));
    balance->addWidget(c.balanceLabel, 1);
    balance->addWidget(c.balanceValue);
    body->addLayout(balance);
    const QString title = type == DocType::sale       ? tx("Payment received")
                          : type == DocType::purchase ? tx("Payment made")
                          : type == DocType::saleReturn ? tx("Refund paid")
                                                        : tx("Refund received");
    auto* card = new EditorCard(title, content, c.markPaid);
    card->setObjectName(QStringLiteral("payment_card"));
    return card;
}

// Updates the payment card. The split rows are rebuilt only when their modes change; otherwise
// only their amounts are updated.
void DocEditorScreen::refreshPayment()
{
    Cards& c = *cards_;
    if (!c.payment)
        return;
    const Doc& doc = model_->doc();
    c.markPaid->setEnabled(model_->canMarkFullyPaid());
    // Anything at or below 0.009 counts as nothing already paid, so rounding dust is hidden. The
    // amount is HTML-escaped because the label shows rich text.
    c.already->setVisible(model_->storedPaid() > 0.009);
    c.already->setText(tx("Already") + QLatin1Char(' ') + paidWord(doc.type).toLower() + QLatin1Char(' ')
                       + QStringLiteral("<b style='color:%1'>%2</b>")
                             .arg(fixedColor(theme::fixed::green).name(), calc::inr(model_->storedPaid()).toHtmlEscaped()));

    const QList<PayLine>& lines = model_->splits();
    QStringList modes;
    for (const PayLine& l : lines)
        modes << l.mode;
    // A change of mode or of count rebuilds every split row, since a row's reference field depends
    // on its mode and its remove button on the count. Otherwise only the amounts change, and a
    // cell being typed in survives.
    if (modes != c.splitModes) {
        clearLayout(c.splitsLayout);
        c.splitAmounts.clear();
        for (int i = 0; i < lines.size(); ++i) {
            const PayLine& line = lines[i];
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("pay_split_line"));
            auto* blockColumn = new QVBoxLayout(block);
            blockColumn->setContentsMargins(0, 0, 0, 0);
            blockColumn->setSpacing(6);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            QList<ChoiceField::Choice> choices;
            for (const QString& mode : DocEditorScreenState::payModes())
                choices.append({mode, tx(constants::modeLabel(mode).toUtf8().constData())});
            auto* mode = new ChoiceField(tx("Mode"), choices, line.mode);
            mode->setObjectName(QStringLiteral("pay_mode"));
            connect(mode, &ChoiceField::chosen, this, [this, i](const QString& m) { model_->setSplitMode(i, m); });
            row->addWidget(mode, 1);
            auto* amount = new NumCell(line.amount, [this, i](double v) { model_->setSplitAmount(i, v); },
                                       {.prefix = QStringLiteral("₹ "), .label = tx("Amount"), .align = Qt::AlignRight,
                                        .padded = true});
            amount->setObjectName(QStringLiteral("pay_amount"));
            row->addWidget(amount, 1, Qt::AlignBottom);
            c.splitAmounts << amount;
            // A remove button appears only when there are two or more splits, so one split always
            // remains.
            if (lines.size() >= 2) {
                auto* remove = ui::iconButton(Icon::close, tx("Remove"));
                remove->setObjectName(QStringLiteral("pay_remove"));
                connect(remove, &QToolButton::clicked, this, [this, i] { model_->removeSplit(i); });
                row->addWidget(remove, 0, Qt::AlignBottom);
            }
            blockColumn->addLayout(row);
            // Cash has no reference. A cheque asks for the cheque number and bank; other modes ask
            // for an optional reference.
            if (line.mode != u"cash") {
                auto* ref = new AppField(line.mode == u"cheque" ? tx("Cheque no. / bank") : tx("Reference / UTR (optional)"),
                                         {.text = line.reference, .capitals = AppField::Capitals::characters});
                ref->setObjectName(QStringLiteral("pay_reference"));
                connect(ref, &AppField::changed, this, [this, i](const QString& t) { model_->setSplitReference(i, t); });
                blockColumn->addWidget(ref);
            }
            c.splitsLayout->addWidget(block);
        }
        c.splitModes = modes;
    } else {
        for (int i = 0; i < lines.size() && i < c.splitAmounts.size(); ++i)
            c.splitAmounts[i]->setValue(lines[i].amount);
    }

    const double balance = model_->balance();
    // A balance of −0.009 or more counts as due, with anything negative shown as 0. It shows amber
    // on money coming in, red otherwise, and green once it is 0.009 or less. Example: total 1,000
    // and 1,200 paid give −200, shown as "Change to return ₹200".
    if (balance >= -0.009) {
        c.balanceLabel->setText(tx("Balance due"));
        const QRgb rgb = balance > 0.009 ? (moneyIn(doc.type) ? theme::fixed::amber : theme::fixed::red) : theme::fixed::green;
        c.balanceValue->setText(calc::inr(std::max(0.0, balance)));
        c.balanceValue->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(rgb).name()));
    } else {
        c.balanceLabel->setText(tx("Change to return"));
        c.balanceValue->setText(calc::inr(-balance));
        c.balanceValue->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::amber).name()));
    }
}

// ---- Notes, transport, recurring ----

QWidget* DocEditorScreen::buildNotesCard()
{
    Cards& c = *cards_;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 10);
    c.notesField = new AppField(tx("Notes"), {.text = model_->texts().notes, .lines = 2});
    c.notesField->setObjectName(QStringLiteral("notes_notes"));
    connect(c.notesField, &AppField::changed, this, [this](const QString& t) {
        if (!cards_->quiet)
            model_->setText(DocEditorScreenState::TextField::notes, t);
    });
    body->addWidget(c.notesField);
    c.termsField = new AppField(ui::literalAmp(tx("Terms & conditions")), {.text = model_->texts().terms, .lines = 4});
    c.termsField->setObjectName(QStringLiteral("notes_terms"));
    connect(c.termsField, &AppField::changed, this, [this](const QString& t) {
        if (!cards_->quiet)
            model_->setText(DocEditorScreenState::TextField::terms, t);
    });
    body->addWidget(c.termsField);
    auto* card = new EditorCard(tx("Notes & terms"), content);
    card->setObjectName(QStringLiteral("notes_card"));
    return card;
}

// A collapsible card of transport and e-way bill fields. It opens at build time only if some
// transport text is filled; its header toggles the body open and shut.
QWidget* DocEditorScreen::buildTransportCard()
{
    Cards& c = *cards_;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("transport_card"));
    ui::setKind(card, "card");
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(14, 10, 14, 12);
    outer->setSpacing(8);

    auto* head = new QPushButton;
    head->setObjectName(QStringLiteral("transport_toggle"));
    head->setFlat(true);
    head->setCursor(Qt::PointingHandCursor);
    head->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 4, 0, 4);
    headRow->setSpacing(10);
    headRow->addWidget(new ui::IconView(Icon::truck, 22, theme::Role::primary));
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(ui::textLabel(tx("Transport & e-way bill"), theme::Text::titleSmall, QFont::Bold));
    auto* subtitle = ui::label(tx("Vehicle, transporter, e-way bill, IRN"), "caption");
    subtitle->setWordWrap(true);
    words->addWidget(subtitle);
    headRow->addLayout(words, 1);
    auto* chevron = new ui::IconView(Icon::chevronDown, 20, theme::Role::muted);
    headRow->addWidget(chevron);
    head->setMinimumHeight(48);
    outer->addWidget(head);

    QVBoxLayout* body = nullptr;
    c.transportBody = column(&body, 10);
    c.transportBody->setObjectName(QStringLiteral("transport_body"));
    const EditorTexts& t = model_->texts();
    bool filled = false;
    for (const QString& key : DocEditorScreenState::transportKeys()) {
        // Keys ending in "_date" become read-only fields that are filled only through a calendar.
        const bool date = key.endsWith(QStringLiteral("_date"));
        AppField* field = nullptr;
        if (date) {
            // Picked only: a tap opens the calendar at the field's date, or today.
            auto holder = std::make_shared<QPointer<AppField>>();
            auto open = [this, key, holder] {
                if (!*holder)
                    return;
                // The calendar opens at the field's date when it reads as yyyy-MM-dd, and at today
                // otherwise.
                const QDate shown = QDate::fromString((*holder)->text(), QStringLiteral("yyyy-MM-dd"));
                QPointer<AppField> guarded = *holder;
                ui::pickDate(this, shown.isValid() ? shown : QDate::currentDate(), [this, key, guarded](std::optional<QDate> d) {
                    if (!d || !guarded)
                        return;
                    // The picked date is written into the field under `quiet`, then passed to the
                    // model through update.
                    cards_->quiet = true;
                    guarded->setText(calc::ymd(*d));
                    cards_->quiet = false;
                    model_->update([this, key, d] { model_->setTransportText(key, calc::ymd(*d)); });
                });
            };
            auto* calendar = new ui::IconView(Icon::calendar, 18, theme::Role::muted);
            field = new AppField(transportLabel(key), {.text = t.transport.value(key), .hint = QStringLiteral("YYYY-MM-DD"),
                                                       .trailing = calendar, .readOnly = true, .onTap = open});
            *holder = field;
        } else {
            // Distance takes whole numbers only; the other text keys are entered in capitals.
            field = new AppField(transportLabel(key), {.text = t.transport.value(key),
                                                       .integer = key == u"distance_km",
                                                       .capitals = AppField::Capitals::characters});
            connect(field, &AppField::changed, this, [this, key](const QString& text) {
                if (!cards_->quiet)
                    model_->setTransportText(key, text);
            });
        }
        field->setObjectName(QStringLiteral("transport_") + key);
        c.transportFields.insert(key, field);
        filled = filled || !t.transport.value(key).trimmed().isEmpty();
    }
    QList<ChoiceField::Choice> modes;
    for (const QString& m : transportModes())
        modes.append({m, tx(m.toUtf8().constData())});
    // A mode the list does not offer shows as "Road".
    const QString mode = transportModes().contains(model_->transportMode()) ? model_->transportMode() : QStringLiteral("Road");
    c.transportMode = new ChoiceField(tx("Mode"), modes, mode);
    c.transportMode->setObjectName(QStringLiteral("transport_mode"));
    connect(c.transportMode, &ChoiceField::chosen, this, [this](const QString& m) { model_->setTransportMode(m); });
    const auto& f = c.transportFields;
    body->addWidget(new FieldRow({f[QStringLiteral("vehicle_no")], c.transportMode}));
    body->addWidget(new FieldRow({f[QStringLiteral("transporter")], f[QStringLiteral("transporter_id")]}));
    body->addWidget(new FieldRow({f[QStringLiteral("distance_km")], f[QStringLiteral("trans_doc_no")]}));
    body->addWidget(new FieldRow({f[QStringLiteral("eway_bill_no")], f[QStringLiteral("eway_bill_date")]}));
    body->addWidget(f[QStringLiteral("irn")]);
    body->addWidget(new FieldRow({f[QStringLiteral("ack_no")], f[QStringLiteral("ack_date")]}));
    outer->addWidget(c.transportBody);
    c.transportBody->setVisible(filled);
    chevron->setIcon(filled ? Icon::chevronDown : Icon::chevronRight);
    // The chevron points down while the body is open and right while it is closed.
    connect(head, &QPushButton::clicked, this, [this, chevron] {
        const bool open = !cards_->transportBody->isVisible();
        cards_->transportBody->setVisible(open);
        chevron->setIcon(open ? Icon::chevronDown : Icon::chevronRight);
    });
    return card;
}

// How often a sale repeats, an optional end date, and the date of the next invoice.
QWidget* DocEditorScreen::buildRecurringCard()
{
    Cards& c = *cards_;
    QVBoxLayout* body = nullptr;
    QWidget* content = column(&body, 8);
    const QList<ChoiceField::Choice> choices{{QStringLiteral("none"), tx("Never")},
                                            {QStringLiteral("weekly"), tx("Weekly")},
                                            {QStringLiteral("monthly"), tx("Monthly")},
                                            {QStringLiteral("quarterly"), tx("Quarterly")},
                                            {QStringLiteral("yearly"), tx("Yearly")}};
    c.repeat = new ChoiceField(tx("Repeat"), choices, model_->recurringFrequency());
    c.repeat->setObjectName(QStringLiteral("recurring_repeat"));
    connect(c.repeat, &ChoiceField::chosen, this,
            [this](const QString& f) { model_->setRecurringFrequency(f.isEmpty() ? QStringLiteral("none") : f); });
    body->addWidget(c.repeat);
    c.stopAfter = new DateField(tx("Stop after (optional)"), model_->recurringEnd().value_or(QDate()), true);
    c.stopAfter->setObjectName(QStringLiteral("recurring_stop"));
    connect(c.stopAfter, &DateField::changed, this,
            [this](const QDate& d) { model_->setRecurringEnd(d.isValid() ? std::optional(d) : std::nullopt); });
    body->addWidget(c.stopAfter);
    c.nextOn = ui::label(QString(), "caption");
    c.nextOn->setObjectName(QStringLiteral("recurring_next"));
    body->addWidget(c.nextOn);
    auto* card = new EditorCard(tx("Repeat this invoice"), content);
    card->setObjectName(QStringLiteral("recurring_card"));
    return card;
}

void DocEditorScreen::refreshRecurring()
{
    Cards& c = *cards_;
    if (!c.recurring)
        return;
    const QString frequency = model_->recurringFrequency();
    c.repeat->setValue(frequency);
    // The end date and the next date appear only when the invoice repeats. The next date is
    // computed from the document's date and the frequency.
    const bool on = frequency != u"none";
    c.stopAfter->setVisible(on);
    c.nextOn->setVisible(on);
    c.stopAfter->setDate(model_->recurringEnd().value_or(QDate()));
    if (on)
        c.nextOn->setText(tx("Next invoice on") + QLatin1Char(' ')
                          + calc::dateStr(nextRecurring(model_->doc().date, frequency).date()));
}

// ---- Save controls ----

QWidget* DocEditorScreen::buildSaveButtons()
{
    Cards& c = *cards_;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("save_buttons"));
    auto* body = new QVBoxLayout(box);
    body->setContentsMargins(0, 0, 0, 12);
    body->setSpacing(8);
    c.saveMain = ui::filledButton(QString(), Icon::check);
    c.saveMain->setObjectName(QStringLiteral("save_main"));
    c.saveMain->setFixedHeight(52);
    connect(c.saveMain, &QPushButton::clicked, this, [this] { save(QStringLiteral("view")); });
    body->addWidget(c.saveMain);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    c.saveNew = ui::outlinedButton(ui::literalAmp(tx("Save & New")));
    c.saveNew->setObjectName(QStringLiteral("save_new"));
    connect(c.saveNew, &QPushButton::clicked, this, [this] { save(QStringLiteral("new")); });
    c.savePrint = ui::outlinedButton(ui::literalAmp(tx("Save & Print")));
    c.savePrint->setObjectName(QStringLiteral("save_print"));
    connect(c.savePrint, &QPushButton::clicked, this, [this] { save(QStringLiteral("print")); });
    row->addWidget(c.saveNew, 1);
    row->addWidget(c.savePrint, 1);
    body->addLayout(row);
    auto* hint = ui::label(tx("Ctrl/⌘+S save · Ctrl/⌘+I add item · Esc close"), "caption");
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    body->addWidget(hint);
    return box;
}

// Enables the save buttons and fills the bottom bar. Every save button is off while a save runs.
// The three plain Save buttons are also off on a cancelled document, while Save & New and Save &
// Print stay on.
void DocEditorScreen::refreshSaveControls()
{
    Cards& c = *cards_;
    const Doc& doc = model_->doc();
    const bool saving = model_->saving();
    const bool cancelled = doc.isCancelled();
    for (QPushButton* b : {c.barSaveNew, c.barSavePrint, c.saveNew, c.savePrint})
        if (b)
            b->setEnabled(!saving);
    for (QPushButton* b : {c.barSave, c.saveMain, c.bottomSave})
        if (b)
            b->setEnabled(!saving && !cancelled);
    if (c.saveMain)
        c.saveMain->setText(tx("Save") + QStringLiteral("  ·  ") + calc::inr(doc.total));

    c.bottomCount->setText(tx("Total") + QStringLiteral(" · ") + QString::number(doc.lines.size()) + QLatin1Char(' ')
                           + tx("items"));
    c.bottomTotal->setText(calc::inr(doc.total));
    const bool showBalance = doc.type.isLedger() && !doc.lines.isEmpty();
    c.bottomBalance->setVisible(showBalance);
    if (showBalance) {
        // Example: 1,500 due and 1,000 paid now give "Balance due ₹500". A result of 0.009 or less
        // reads "Fully paid".
        const double balance = calc::round2(model_->due() - model_->payNowTotal());
        const bool paid = balance <= 0.009;
        c.bottomBalance->setText(paid ? tx("Fully paid") : tx("Balance due") + QLatin1Char(' ') + calc::inr(balance));
        c.bottomBalance->setStyleSheet(
            QStringLiteral("color: %1;").arg(fixedColor(paid ? theme::fixed::green : theme::fixed::amber).name()));
    }
}

// ---- Actions ----

void DocEditorScreen::pickItem()
{
    ui::guard(this, tx("Something went wrong"), [this] {
        if (!model_->hasDoc())
            return;
        QPointer<DocEditorScreen> self(this);
        ui::pickItem(this, ctx_, [self](std::optional<Item> item) {
            if (item && self)
                ui::guard(self, tx("Something went wrong"), [&] { self->addItem(*item); });
        }, {.purchase = !model_->doc().type.isSales()});
    });
}

// Does nothing when no scanner service is available. A scanned code is added as if typed in the
// search.
void DocEditorScreen::scan()
{
    ui::guard(this, tx("Something went wrong"), [this] {
        if (!model_->hasDoc() || !ctx_.services.scanner)
            return;
        QPointer<DocEditorScreen> self(this);
        ui::scanBarcode(this, *ctx_.services.scanner, [self](std::optional<QString> code) {
            if (code && self)
                ui::guard(self, tx("Something went wrong"), [&] { self->addFromCode(*code); });
        });
    });
}

// When the model asks for the line editor, for example to pick a batch or serial, the editor opens
// on the new line. Otherwise the keyboard returns to the item search for the next item.
void DocEditorScreen::addItem(const Item& item)
{
    const AddedLine added = model_->addItem(item);
    if (added.openEditor && added.index >= 0)
        editLine(added.index);
    else
        focusItemSearch();
}

// Draws a newly added row now and gives the keyboard to the control that `field` picks in it. The
// row is the last item of `rows`. The layout is watched by a guarded pointer in case refresh
// rebuilt the cards.
void DocEditorScreen::focusAdded(QLayout* rows, const std::function<QWidget*(QWidget* row)>& field)
{
    const QPointer<QLayout> layout(rows);
    // The row is drawn now rather than on the next turn, so that the keyboard reaches it at once and
    // the redraw that follows finds it there.
    refresh();
    QLayoutItem* last = layout && layout->count() > 0 ? layout->itemAt(layout->count() - 1) : nullptr;
    QWidget* row = last ? last->widget() : nullptr;
    QWidget* target = row ? field(row) : nullptr;
    if (!target || !focusInView(target))
        return;
    ui::showWhole(row, this);
    ui::showWhole(target, this);
}

// Refreshes, then gives the keyboard to the first line with a refusal: to its quantity when the
// refusal is about the quantity, otherwise to what opens the line. Later refused lines are not
// tried, even when the first cannot take the keyboard.
void DocEditorScreen::focusRefusedLine()
{
    refresh();
    const Cards& c = *cards_;
    for (int i = 0; i < int(model_->doc().lines.size()); ++i) {
        if (!model_->lineRefusal(i))
            continue;
        // The row is found by the line's key, not by its position.
        const qsizetype at = c.rowKeys.indexOf(model_->lineKey(i));
        QWidget* row = at >= 0 && at < c.rows.size() ? c.rows[at] : nullptr;
        // The field the refusal is mended in: the quantity, or the line's editor (on a card, both).
        const bool onQty = model_->refusedField(i) == DocEditorScreenState::RefusedField::quantity;
        QWidget* target =
            row ? lineCounterpart(row, onQty ? QStringLiteral("line_qty") : QStringLiteral("phone_line_card")) : nullptr;
        // The row whole, with the reason under it, and the control in it.
        if (target && focusInView(target)) {
            ui::showWhole(row, this);
            ui::showWhole(target, this);
        }
        return;
    }
}

namespace {

// The lines as they stand, to tell whether the owner changed them since.
QList<Row> linesOf(const Doc& doc)
{
    QList<Row> out;
    for (const DocLine& line : doc.lines)
        out << line.toMap();
    return out;
}

} // namespace

// An empty, hidden holder that refreshRefusal fills with the refusal card.
QWidget* DocEditorScreen::buildRefusalCard()
{
    Cards& c = *cards_;
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("doc_editor_refusal_holder"));
    c.refusalLayout = new QVBoxLayout(holder);
    c.refusalLayout->setContentsMargins(0, 0, 0, 0);
    holder->hide();
    return holder;
}

// Shows, replaces or removes the refusal card. It drops the refusal once the lines differ from the
// snapshot taken at the refused save, and draws the card only when the refusal to show has
// changed.
void DocEditorScreen::refreshRefusal()
{
    Cards& c = *cards_;
    // Lines changed since say nothing of what the next save would meet: the owner acted on it.
    if (saveRefusal_ && saveRefusal_->lines != linesOf(model_->doc()))
        saveRefusal_.reset();
    const std::optional<RestoreRefusal> wanted = saveRefusal_ ? std::optional(saveRefusal_->refusal) : std::nullopt;
    // An unchanged refusal keeps its card, and any focus inside it.
    if (wanted == c.refusalShown)
        return;
    c.refusalShown = wanted;
    // The old card is hidden before the layout is cleared, because its deletion waits for the
    // event loop.
    for (QWidget* old : c.refusal->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        old->hide();
    clearLayout(c.refusalLayout);
    c.refusal->setVisible(wanted.has_value());
    if (!wanted)
        return;
    QPointer<DocEditorScreen> self(this);
    // A document named in the refusal opens at /doc/<id> when clicked.
    auto* note = new RefusalNote(ctx_.state.repo(), *wanted, [self](const QString& docId) {
        if (self)
            ui::guard(self, tx("Something went wrong"), [&] { self->ctx_.router.push(QStringLiteral("/doc/") + docId); });
    });
    auto* close = ui::iconButton(Icon::close, tx("Close"));
    close->setObjectName(QStringLiteral("doc_editor_refusal_close"));
    // Closing drops the refusal. On the next turn, focusRefusedLine refreshes, which removes the
    // card, and moves the keyboard to the marked line.
    connect(close, &QToolButton::clicked, this, [this] {
        saveRefusal_.reset();
        // The button goes with its card: drawn on the next turn, and the keyboard to the marked line.
        QTimer::singleShot(0, this, [this] { ui::guard(this, tx("Something went wrong"), [this] { focusRefusedLine(); }); });
    });
    auto* card = new EditorCard(tx("Could not save"), note, close);
    card->setObjectName(QStringLiteral("doc_editor_refusal"));
    c.refusalLayout->addWidget(card);
}

namespace {

// What Repo::refuseDocSave says of the document now, with the item (and batch) it is about; none when
// it lets the save through.
struct Reasked {
    // The refusal the repository gives now, with the item and batch from the error, for marking
    // the line.
    RestoreRefusal refusal;
    QString itemId;
    QString batchNo;
};
// Asks the repository whether it would refuse this document now. A DocConflictError counts as a
// refusal; a refusal that RestoreRefusal::of cannot read becomes an empty RestoreRefusal. Any
// other exception passes to the caller.
std::optional<Reasked> reask(Repo& repo, const Doc& doc)
{
    try {
        repo.refuseDocSave(doc);
    } catch (const DocConflictError& e) {
        return Reasked{RestoreRefusal::of(std::current_exception()).value_or(RestoreRefusal{}), e.itemId(), e.batchNo()};
    }
    return std::nullopt;
}

} // namespace

// Keeps or drops the refusal of the last save, then shows it. A kept refusal records the current
// lines. It is re-askable only if asking the repository again now gives the same refusal.
void DocEditorScreen::keepRefusal(std::optional<RestoreRefusal> refusal)
{
    if (refusal) {
        const std::optional<Reasked> now = reask(ctx_.state.repo(), model_->toSave());
        saveRefusal_ = SaveRefusal{*refusal, linesOf(model_->doc()), now && now->refusal == *refusal};
    } else {
        saveRefusal_.reset();
    }
    refresh();
    if (!saveRefusal_)
        return;
    const Cards& c = *cards_;
    auto* close = c.refusal->findChild<QWidget*>(QStringLiteral("doc_editor_refusal_close"));
    // The keyboard goes to the card's close button, and the whole card is scrolled into view
    // around it.
    if (!close || !focusInView(close))
        return;
    // The whole card, reason and all, with the keyboard on it.
    ui::showWhole(c.refusal, this);
    ui::showWhole(close, this);
}

// Runs when the data revision changes. Only a re-askable refusal is checked again, and never while
// a save is running.
void DocEditorScreen::reaskRefusal()
{
    if (!saveRefusal_ || !saveRefusal_->reaskable || !model_->hasDoc() || model_->saving())
        return;
    const std::optional<Reasked> now = reask(ctx_.state.repo(), model_->toSave());
    // The same refusal still stands, so the card and the marks stay as they are.
    if (now && now->refusal == saveRefusal_->refusal)
        return;
    // A different refusal replaces the one on the card. The line of its item is marked, or, when
    // the refusal names no item, the line marks are cleared.
    if (now) {
        saveRefusal_->refusal = now->refusal;
        if (!now->itemId.isEmpty())
            model_->markItemRefused(now->itemId, now->batchNo, tx("Its quantity was refused: see why above."));
        else
            model_->forgetLineRefusal();
    } else {
        // Nothing refuses the save any more, so the card and the line marks are dropped.
        saveRefusal_.reset();
        model_->forgetLineRefusal();
    }
    scheduleRefresh();
}

// Gives target the keyboard once the layouts have settled, and scrolls it into view. It returns
// false, doing nothing, when target was deleted meanwhile, is not visible within the page, or is
// disabled.
bool DocEditorScreen::focusInView(QWidget* target)
{
    const QPointer<QWidget> alive(target);
    ui::settleLayouts(this);
    if (!alive || !target->isVisibleTo(this) || !target->isEnabled())
        return false;
    target->setFocus(Qt::OtherFocusReason);
    ui::showWhole(target, this);
    return true;
}

void DocEditorScreen::focusItemSearch()
{
    // Safe to call before the items card exists; it then does nothing.
    if (!cards_ || !cards_->search)
        return;
    // Drawn now: a party card grown around the chosen party, or a bottom bar grown by a balance line,
    // moves the search or narrows the column above the bar, and the search must show where it then is.
    refresh();
    focusInView(cards_->search->lineEdit());
}

// Adds the item whose code matches the trimmed text, or shows an error naming the code. The code
// is then given to attachScannedSerial, either at once or, when the line editor opens, after the
// editor closes.
void DocEditorScreen::addFromCode(const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    const std::optional<Item> item = model_->findByCode(code.trimmed());
    if (!item) {
        ui::toast(this, tx("No item found for") + QStringLiteral(" \"") + code.trimmed() + QLatin1Char('"'), true);
        return;
    }
    const AddedLine added = model_->addItem(*item);
    if (!added.openEditor || added.index < 0) {
        model_->attachScannedSerial(*item, code.trimmed());
        return;
    }
    // The serial is attached once the line editor is closed, to the item's last line.
    const quint64 key = model_->lineKey(added.index);
    QPointer<DocEditorScreen> self(this);
    docs::editLine(this, ctx_.state, ctx_.services.scanner.get(), model_->doc().lines[added.index],
                   model_->lineEditFor(added.index),
                   [self, key, item = *item, code = code.trimmed()](std::optional<LineEditResult> result) {
                       if (!self)
                           return;
                       ui::guard(self, tx("Something went wrong"), [&] {
                           // The edit is applied only if the editor returned one, but the scanned
                           // code is attached in either case.
                           if (result)
                               self->model_->applyLineEdit(key, *result);
                           self->model_->attachScannedSerial(item, code);
                       });
                   });
}

// Opens the line editor. The result is applied to the line by key, so it reaches the right line
// even if others moved meanwhile.
void DocEditorScreen::editLine(int index)
{
    const quint64 key = model_->lineKey(index);
    // Opened to give lines their codes: a line without one opens on its code.
    const bool onCode = route_.focus.value_or(QString()) == u"line_hsn" && !text::hasText(model_->doc().lines[index].hsn);
    QPointer<DocEditorScreen> self(this);
    ui::Overlay* sheet = docs::editLine(
        this, ctx_.state, ctx_.services.scanner.get(), model_->doc().lines[index], model_->lineEditFor(index),
        [self, key](std::optional<LineEditResult> result) {
            if (!self || !result)
                return;
            ui::guard(self, tx("Something went wrong"), [&] { self->model_->applyLineEdit(key, *result); });
        });
    if (sheet && onCode) {
        if (auto* code = sheet->findChild<QWidget*>(QStringLiteral("le_hsn")); code && code->isVisible()) {
            code->setFocus(Qt::OtherFocusReason);
            ui::showWhole(code, sheet);
        }
    }
}

// Edits a blank line from the model and adds it only when the editor returns a line.
void DocEditorScreen::addCustomLine()
{
    ui::guard(this, tx("Something went wrong"), [this] {
        const DocLine line = model_->customLine();
        const Doc& doc = model_->doc();
        QPointer<DocEditorScreen> self(this);
        docs::editLine(this, ctx_.state, ctx_.services.scanner.get(), line,
                       LineEditFor{.type = doc.type, .partyId = doc.partyId, .isIgst = doc.isIgst},
                       [self](std::optional<LineEditResult> result) {
                           if (!self || !result || !result->line)
                               return;
                           ui::guard(self, tx("Something went wrong"), [&] { self->model_->addCustomLine(*result->line); });
                       });
    });
}

// Opens the party picker for customers on sales and for suppliers on purchases. Once a party is
// chosen, the keyboard goes to the item search.
void DocEditorScreen::chooseParty()
{
    ui::guard(this, tx("Something went wrong"), [this] {
        QPointer<DocEditorScreen> self(this);
        const QString type = model_->doc().type.isSales() ? QStringLiteral("customer") : QStringLiteral("supplier");
        ui::pickParty(this, ctx_, type, [self](std::optional<Party> party) {
            if (!party || !self)
                return;
            ui::guard(self, tx("Something went wrong"), [&] { self->model_->chooseParty(*party); });
            // The party card is redrawn around the party, and the button that opened the chooser goes
            // with it: the next thing to do is to add items.
            self->focusItemSearch();
        });
    });
}

// Leaves at once when there is no document or nothing has changed; otherwise it asks before
// discarding. Discarding marks the model clean before leaving.
void DocEditorScreen::close()
{
    ui::guard(this, tx("Something went wrong"), [this] {
        if (!model_->hasDoc() || !model_->dirty()) {
            leave();
            return;
        }
        QPointer<DocEditorScreen> self(this);
        ui::confirm(this, tx("Discard changes?"), tx("Discard"),
                    [self](bool discard) {
                        if (!discard || !self)
                            return;
                        self->model_->setDirty(false);
                        self->leave();
                    },
                    {.danger = true, .message = tx("Your changes to this document will be lost.")});
    });
}

// Goes back when the router can; otherwise it goes to the home route.
void DocEditorScreen::leave()
{
    if (!ctx_.router.pop())
        ctx_.router.go(QStringLiteral("/"));
}

// Starts a save. Nothing happens without a document, while a save is running, after a load error,
// or on a cancelled document. editorsave::collect runs on the model, the totals are recalculated,
// and the checks start at their first step.
void DocEditorScreen::save(const QString& action)
{
    ui::guard(this, tx("Could not save"), [&] {
        if (!model_->hasDoc() || model_->saving() || model_->loadError() || model_->doc().isCancelled())
            return;
        editorsave::collect(*model_);
        model_->recalc();
        runChecks(action, int(editorsave::SaveCheck::Step::noLines));
    });
}

// Runs the save checks from fromStep. With none left, it writes. A stop is marked on its line,
// which then takes the keyboard, or is shown as a message when it concerns no line. A warning asks
// for confirmation and resumes at the step after it. Example: a warning at step 3, once confirmed,
// resumes at step 4, so the same warning is not asked twice.
void DocEditorScreen::runChecks(const QString& action, int fromStep)
{
    const std::optional<editorsave::SaveCheck> check =
        editorsave::nextCheck(*model_, editorsave::SaveCheck::Step(fromStep));
    if (!check) {
        commit(action);
        return;
    }
    if (check->kind == editorsave::SaveCheck::Kind::stop) {
        // A stop about a line is said beside it, as a form says it beside a field, and the keyboard goes
        // where it is mended; a message at the foot of the window would name no line and could cover it.
        if (check->line >= 0) {
            editorsave::markStop(*model_, *check);
            focusRefusedLine();
        } else {
            ui::toast(this, check->message, true);
        }
        return;
    }
    QPointer<DocEditorScreen> self(this);
    const int next = int(check->step) + 1;
    ui::confirm(this, check->title, tx("Save anyway"),
                [self, action, next](bool yes) {
                    if (yes && self)
                        ui::guard(self, tx("Could not save"), [&] { self->runChecks(action, next); });
                },
                {.safeFirst = editorsave::asksSafeFirst(check->step), .message = check->message});
}

// Writes the document, then moves on according to the action. On a conflict it marks the serial or
// item concerned, keeps a refusal that names another document, and leaves the model usable for
// another try.
void DocEditorScreen::commit(const QString& action)
{
    if (model_->saving())
        return;
    model_->setSaving(true);
    QString id;
    const QList<PaySplit> payNow = model_->payNow();
    // The number typed before saving, compared afterwards with the number the document was
    // actually saved under.
    const QString givenNumber = model_->doc().number;
    // A return's lines at 0 are not coming back: what is written leaves them out.
    Doc toSave = model_->toSave();
    bool lineMarked = false;
    std::optional<RestoreRefusal> refusal;
    // `saved` is the value ui::guard returns, and the code treats false as a failed write. The
    // conflict handler rethrows, so the failure also goes through the guard.
    const bool saved = ui::guard(this, tx("Could not save"), [&] {
        try {
            id = editorsave::write(ctx_.state.repo(), toSave, payNow, editorsave::recurringOf(*model_));
            model_->tookSaved(toSave);
        } catch (const DocConflictError& e) {
            // The message goes after a few seconds; the card keeps the reason and the documents in the
            // way, and the line it is about says so until it changes.
            const QString reason = ui::reasonOf(std::current_exception());
            refusal = RestoreRefusal::of(std::current_exception());
            // A refusal that names no other document is not kept as a card.
            if (refusal && refusal->otherDocId.isEmpty())
                refusal.reset();
            // A conflict about a serial marks that serial's line; otherwise a conflict about an
            // item marks the item's line, pointing to the card when there is one.
            if (!e.serial().isEmpty())
                lineMarked = model_->markSerialRefused(e.serial(), reason);
            else if (!e.itemId().isEmpty())
                lineMarked = model_->markItemRefused(e.itemId(), e.batchNo(),
                                                     refusal ? tx("Its quantity was refused: see why above.") : reason);
            throw;
        }
    });
    // The flag goes off on failure too, so the editor stays usable and a retry saves once.
    model_->setSaving(false);
    if (!saved) {
        // A kept refusal is shown as a card, and the keyboard goes to its close button.
        if (refusal) {
            keepRefusal(std::move(refusal));
            return;
        }
        // Other failures drop any earlier refusal.
        keepRefusal(std::nullopt);
        // The owner mends the line that says why, so the keyboard goes there, not where Save left it.
        if (lineMarked)
            focusRefusedLine();
        return;
    }
    model_->setDirty(false);
    const Doc& doc = model_->doc();
    QString message = tx("Saved") + QLatin1Char(' ') + typeShort(doc.type) + QLatin1Char(' ') + doc.number;
    // Another window took the next number meanwhile: the document got the one after.
    if (!givenNumber.isEmpty() && givenNumber != doc.number)
        message += QStringLiteral(" (") + givenNumber + QLatin1Char(' ') + tx("was taken meanwhile") + QLatin1Char(')');
    ui::toast(window(), message);
    afterSave(action, id);
}

// "new" replaces this page with a blank document of the same type. "print" and "share" read the
// saved document back, print or share it from the window, then show it. Otherwise an edit returns
// to the previous page with the id when there is one; in every other case the page is replaced by
// the document's view.
void DocEditorScreen::afterSave(const QString& action, const QString& id)
{
    if (action == u"new") {
        ctx_.router.replace(QStringLiteral("/doc/new?type=") + model_->doc().type.code());
        return;
    }
    if (action == u"print" || action == u"share") {
        if (const std::optional<Doc> saved = ctx_.state.repo().doc(id)) {
            // The window outlives this page, so a late failure of the dialog still reaches the user.
            QWidget* where = window();
            const auto biz = ctx_.state.biz();
            if (action == u"print")
                printDoc(where, ctx_.files, ctx_.state.repo(), *biz, *saved);
            else
                shareDoc(where, ctx_.files, ctx_.state.repo(), *biz, *saved);
        }
        ctx_.router.replace(QStringLiteral("/doc/") + id);
        return;
    }
    if (model_->editing() && ctx_.router.canPop())
        ctx_.router.pop(id);
    else
        ctx_.router.replace(QStringLiteral("/doc/") + id);
}

} // namespace docs
