/*
 * Builds the shared pieces of the GST report screens. GTable turns raw cell values into display
 * text, totals and export rows, and report_view picks the table and file name an export uses.
 * TablesPanel is the centre: setContent stores a PanelContent, and redraw rebuilds the summary
 * tiles (SummaryGrid), one chip per table and the chosen table block, capped at maxDrawnRows rows.
 * Its spreadsheet and PDF exports read the full current table and run only while setFresh has
 * marked the figures current; the PDF is laid out on a pool thread and handed back to the window's
 * thread. WarningsCard, GstinBanner and CodePreview are standalone cards.
 */
#include "features/gst/report_view.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "features/gst/gst_problems.h"
#include "services/files.h"
#include "services/pdf_fonts.h"
#include "services/table_pdf.h"
#include "state/appstate.h"
#include "ui/appcontext.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/simpletable.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/focus.h"
#include "ui/freshness.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Literals are UTF-8 English text, handed to i18n::tr for the current language.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Tints for the warnings card and the GSTIN banner below.
constexpr QRgb amber = 0xFFF5A524;
constexpr QRgb red = 0xFFE5484D;

// Only true numeric variants count: a QString holding "12.50" is not a number, so fmt prints it as
// it stands and totalRow leaves it out of a sum.
bool isNumber(const QVariant& cell)
{
    switch (cell.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A column is totalled only when flagged summed and of money, quantity or count kind; rate and
// text columns are never summed, even when flagged.
bool summable(const GCol& col)
{
    return col.summed && (col.kind == ColKind::money || col.kind == ColKind::qty || col.kind == ColKind::count);
}

// A card tinted in the colour, with the icon beside a column of content.
QFrame* tintedCard(QFrame* frame, QColor tint, Icon icon, QVBoxLayout*& column)
{
    // The fill is the tint at 10% opacity and the border at 45%. The selector names the frame's
    // object name so the rule does not cascade into the child labels and buttons, which is why
    // both callers set the object name before calling.
    const QColor fill = theme::withAlpha(tint, 0.10);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(frame->objectName(), fill.name(QColor::HexArgb),
                                  theme::withAlpha(tint, 0.45).name(QColor::HexArgb))
                             .arg(theme::current().metrics.cardRadius));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new ui::IconView(icon, 22, tint), 0, Qt::AlignTop);
    // The content column goes back through the reference for the caller to fill; it stretches to
    // take the width beside the fixed-size icon.
    column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);
    return frame;
}

} // namespace

// ---- GTable ----

QString GTable::fmt(const QVariant& cell, ColKind kind)
{
    // Invalid and null cells print as empty, whatever the column kind.
    if (!cell.isValid() || cell.isNull())
        return {};
    // Numbers are formatted by the column's kind; anything else, including text in a money column,
    // falls through to toString.
    if (isNumber(cell)) {
        const double v = cell.toDouble();
        switch (kind) {
        // Money is rounded to two places before formatting, so the text matches the rounded values
        // that totals and exports use.
        case ColKind::money: return calc::num2(calc::round2(v));
        case ColKind::qty: return calc::qtyStr(v);
        case ColKind::rate: return calc::qtyStr(v) + QLatin1Char('%');
        // Counts round to the nearest whole number, so 2.6 shows as "3".
        case ColKind::count: return QString::number(static_cast<qlonglong>(std::llround(v)));
        case ColKind::text: return cell.toString();
        }
    }
    return cell.toString();
}

// Always yields one string per column: a short row is padded with empty cells, and cells beyond
// the last column are dropped.
QStringList GTable::formatRow(const QVariantList& row) const
{
    QStringList out;
    out.reserve(cols.size());
    for (qsizetype i = 0; i < cols.size(); ++i)
        out.append(fmt(i < row.size() ? row.at(i) : QVariant(), cols.at(i).kind));
    return out;
}

// Every column not of text kind is reported as numeric, rates and counts included; the set goes
// with the labels to SimpleTable and to the PDF builder.
QSet<int> GTable::numeric() const
{
    QSet<int> out;
    for (qsizetype i = 0; i < cols.size(); ++i)
        if (cols.at(i).kind != ColKind::text)
            out.insert(static_cast<int>(i));
    return out;
}

QStringList GTable::labels() const
{
    QStringList out;
    for (const GCol& c : cols)
        out.append(c.label);
    return out;
}

// Example: money cells 10.004 and 0.004 sum to 10.008, which rounds to 10.01.
std::optional<QVariantList> GTable::totalRow() const
{
    // No total line for a table that does not ask for one or has no rows.
    if (!withTotal || rows.isEmpty())
        return std::nullopt;
    QVariantList total(cols.size());
    bool any = false;
    for (qsizetype c = 0; c < cols.size(); ++c) {
        if (!summable(cols.at(c)))
            continue;
        double sum = 0.0;
        for (const QVariantList& row : rows)
            if (c < row.size() && isNumber(row.at(c)))
                sum += row.at(c).toDouble();
        // Money sums are rounded once at the end, not per row; quantity and count sums stay
        // unrounded.
        total[c] = cols.at(c).kind == ColKind::money ? calc::round2(sum) : sum;
        any = true;
    }
    // A table with no summable column gets no total line even when withTotal is set.
    if (!any)
        return std::nullopt;
    // The first cell is overwritten with the label, so a summable first column would lose its sum
    // there.
    if (!total.isEmpty())
        total[0] = say("Total");
    return total;
}

// Formats every row with no cap on their number, unlike the on-screen block; the PDF uses this.
QList<QStringList> GTable::textRows() const
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QVariantList& row : rows)
        out.append(formatRow(row));
    return out;
}

// Exported cells keep their types so a spreadsheet sees numbers. Only money is touched, rounded to
// two places. The total row from totalRow is appended last when there is one.
QList<QVariantList> GTable::exportRows() const
{
    const auto exported = [this](const QVariantList& row) {
        QVariantList out(cols.size());
        for (qsizetype c = 0; c < cols.size() && c < row.size(); ++c) {
            const QVariant& cell = row.at(c);
            out[c] = cols.at(c).kind == ColKind::money && isNumber(cell) ? QVariant(calc::round2(cell.toDouble())) : cell;
        }
        return out;
    };
    QList<QVariantList> out;
    out.reserve(rows.size() + 1);
    for (const QVariantList& row : rows)
        out.append(exported(row));
    if (const auto total = totalRow())
        out.append(exported(*total));
    return out;
}

// ---- report_view ----

namespace report_view {

// A stacked panel exports its dedicated exportTable when it has one; otherwise the selected index
// is clamped into range. At least one table is needed, which both export paths in this file check
// first.
const GTable& currentTable(const PanelContent& content, int selected)
{
    if (content.stacked && content.exportTable)
        return *content.exportTable;
    return content.tables.at(std::clamp<qsizetype>(selected, 0, content.tables.size() - 1));
}

// Names the table only when one of several chips was picked, as "Title - B2B"; a stacked or
// single-table panel uses the panel title alone.
QString exportTitle(const PanelContent& content, int selected)
{
    if (content.stacked || content.tables.size() <= 1)
        return content.title;
    return content.title + QStringLiteral(" - ") + currentTable(content, selected).title;
}

// The stem is the export title, an underscore and the period's fp() text.
QString fileStem(const PanelContent& content, int selected, const GstPeriod& period)
{
    return exportTitle(content, selected) + QLatin1Char('_') + period.fp();
}

// Reads like "Showing first N of 1234. Export to see all rows.", with N from maxDrawnRows and each
// phrase translated separately.
QString limitLine(qsizetype rows)
{
    return say("Showing first") + QLatin1Char(' ') + QString::number(maxDrawnRows) + QLatin1Char(' ') + say("of")
           + QLatin1Char(' ') + QString::number(rows) + QStringLiteral(". ") + say("Export to see all rows.");
}

// box is set to the card's layout so the caller can add content; the margin is the same on all
// four sides.
QFrame* card(QVBoxLayout*& box, int margin)
{
    auto* frame = new QFrame;
    ui::setKind(frame, "card");
    box = new QVBoxLayout(frame);
    box->setContentsMargins(margin, margin, margin, margin);
    box->setSpacing(8);
    return frame;
}

// The text is written as UTF-8 bytes; a failed save is reported on the screen under "Could not
// save".
void shareText(QWidget* screen, const AppContext& ctx, const QString& text, const QString& fileName)
{
    ctx.files.shareBytes(ui::fileContext(screen), text.toUtf8(), fileName,
                         ui::reportFailure(screen, say("Could not save")));
}

} // namespace report_view

// ---- SummaryGrid ----

SummaryGrid::SummaryGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this))
{
    setObjectName(QStringLiteral("gst_summary_grid"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(10);
    // Hidden until setTiles brings at least one tile; the width watch re-places the tiles whenever
    // it reports a new width.
    new ui::WindowWidthWatch(this, [this](int width) { place(width); });
    hide();
}

void SummaryGrid::setTiles(const QList<QPair<QString, QString>>& tiles)
{
    // Old cards are deleted outright rather than reused; object names follow tile order:
    // gst_tile_0, gst_tile_1 and so on.
    qDeleteAll(cards_);
    cards_.clear();
    for (const auto& tile : tiles) {
        auto* card = new KpiCard(tile.first, tile.second, this);
        card->setObjectName(QStringLiteral("gst_tile_%1").arg(cards_.size()));
        cards_.append(card);
    }
    setVisible(!cards_.isEmpty());
    // Lays out by the window's width rather than this widget's; the widget's own width is used
    // only when there is no window.
    place(window() ? window()->width() : width());
}

void SummaryGrid::place(int windowWidth)
{
    // Four columns on wide windows, three on tablet widths, two otherwise. For example, 5 tiles in
    // 2 columns land at rows 0,0,1,1,2 and columns 0,1,0,1,0.
    columns_ = ui::isWideWidth(windowWidth) ? 4 : ui::isTabletWidth(windowWidth) ? 3 : 2;
    for (KpiCard* card : cards_)
        grid_->removeWidget(card);
    // All four column stretches are reset, so going from 4 columns to 3 leaves no stretch on the
    // unused fourth.
    for (int c = 0; c < 4; ++c)
        grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    for (qsizetype i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_[i], static_cast<int>(i) / columns_, static_cast<int>(i) % columns_);
}

// ---- WarningsCard ----

// The problem lines as one text whose linked lines take the keyboard one by one. A plain label takes
// the focus with no link marked, so Enter would do nothing until a second Tab; here the focus arrives
// on a marked link, the mark is the text selection (drawn in the theme's highlight), and Enter opens
// the marked link through the label's own link handling.
class ProblemLines : public QLabel {
public:
    using QLabel::QLabel;

    // The position of the marked link among the links, or -1.
    [[nodiscard]] int marked() const
    {
        if (!hasSelectedText())
            return -1;
        // The marked link is recognised by where the selection starts, so a mouse selection that
        // begins at a link's first character also counts as marking it.
        const int start = selectionStart();
        const QList<Anchor> all = anchors();
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].start == start)
                return static_cast<int>(i);
        return -1;
    }

    // Marks the link at `index`, held within the links; nothing without links.
    void mark(int index)
    {
        const QList<Anchor> all = anchors();
        if (all.isEmpty())
            return;
        // Out-of-range indexes are clamped, so INT_MAX marks the last link and a negative index
        // the first.
        const Anchor& a = all[std::clamp<qsizetype>(index, 0, all.size() - 1)];
        setSelection(a.start, a.length);
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        // A click marks nothing: it opens the link under the pointer or selects text itself.
        if (event->reason() != Qt::MouseFocusReason && marked() < 0)
            mark(event->reason() == Qt::BacktabFocusReason ? std::numeric_limits<int>::max() : 0);
    }

    bool focusNextPrevChild(bool next) override
    {
        // Example with three links: with link 2 marked, Tab gives to = 3, which is out of range,
        // so the focus moves on. With nothing marked, Shift+Tab gives to = 2 and marks the last
        // link.
        const int count = static_cast<int>(anchors().size());
        const int at = marked();
        const int to = at < 0 ? (next ? 0 : count - 1) : at + (next ? 1 : -1);
        if (count > 0 && to >= 0 && to < count) {
            mark(to);
            return true;
        }
        // Past the last link (or before the first) the focus leaves the card the usual way.
        return QWidget::focusNextPrevChild(next);
    }

private:
    // Positions are character positions in the document, the same ones the label's selection uses.
    struct Anchor {
        int start;
        int length;
    };

    // The links in the order they read, as positions in the label's text: the label lays out the same
    // HTML, so a document made from it holds them at the same places.
    [[nodiscard]] QList<Anchor> anchors() const
    {
        QList<Anchor> out;
        // Plain text carries no links, so none are returned and the card behaves as an ordinary
        // label.
        if (textFormat() != Qt::RichText)
            return out;
        QTextDocument doc;
        doc.setHtml(text());
        QString href;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const QString h = f.charFormat().anchorHref();
                // Rich-text formatting can split one link into several fragments. Touching
                // fragments with the same href are merged into one anchor, so Tab stops once per
                // link.
                if (!h.isEmpty() && h == href && !out.isEmpty() && out.last().start + out.last().length == f.position())
                    out.last().length += f.length();
                else if (!h.isEmpty())
                    out.append({f.position(), f.length()});
                href = h;
            }
        }
        return out;
    }
};

WarningsCard::WarningsCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("gst_warnings"));
    QVBoxLayout* column = nullptr;
    tintedCard(this, QColor::fromRgba(amber), Icon::warning, column);
    heading_ = ui::textLabel(QString(), theme::Text::titleSmall, QFont::Bold);
    heading_->setWordWrap(true);
    lines_ = new ProblemLines;
    lines_->setObjectName(QStringLiteral("gst_warnings_lines"));
    lines_->setWordWrap(true);
    // Starts as a mouse-selectable plain label with no links; setTargets switches it to rich text.
    // The card stays hidden until warnings arrive.
    lines_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    toggle_ = ui::textButton(QString());
    toggle_->setObjectName(QStringLiteral("gst_warnings_toggle"));
    connect(toggle_, &QPushButton::clicked, this, [this] {
        expanded_ = !expanded_;
        redraw();
    });
    column->addWidget(heading_);
    column->addWidget(lines_);
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    hide();
}

void WarningsCard::setWarnings(const QStringList& warnings, const QString& title)
{
    warnings_ = warnings;
    title_ = title;
    // The expanded or folded state is kept across new warnings.
    redraw();
}

void WarningsCard::setTargets(const AppContext& ctx, const QStringList& targets)
{
    targets_ = targets;
    // The connection is made only on the first call, while ctx_ is still null, so later calls just
    // replace the routes without adding a second handler.
    if (!ctx_) {
        lines_->setTextFormat(Qt::RichText);
        lines_->setTextInteractionFlags(Qt::TextBrowserInteraction);
        lines_->setOpenExternalLinks(false);
        // Each link's href is its line's index, and that index picks the route from targets_. A
        // non-number, or a line without a route, does nothing.
        connect(lines_, &QLabel::linkActivated, this, [this](const QString& link) {
            bool ok = false;
            const QString target = targets_.value(link.toInt(&ok));
            if (!ok || target.isEmpty() || !ctx_)
                return;
            // An overlay holding this card is dismissed before the route is pushed, so the new
            // page is not left beneath it; the work runs inside ui::guard with a generic failure
            // message.
            ui::guard(this, say("Something went wrong"), [&] {
                if (ui::Overlay* page = ui::topOverlay(this); page && page->isAncestorOf(this))
                    page->dismiss();
                ctx_->router.push(target);
            });
        });
    }
    ctx_ = &ctx;
    redraw();
}

void WarningsCard::redraw()
{
    // Hidden with no warnings. Example: five warnings, folded, give the heading "Check before
    // filing (5)", three lines, and a toggle reading "Show all (5)".
    setVisible(!warnings_.isEmpty());
    const QString count = QStringLiteral(" (%1)").arg(warnings_.size());
    heading_->setText((title_.isEmpty() ? say("Check before filing") : title_) + count);
    QStringList shown = expanded_ ? warnings_ : warnings_.mid(0, 3);
    // Lines are stored in English and translated here, so a language change shows on the next
    // redraw.
    for (QString& line : shown)
        line = gst_problems::shown(line);
    if (ctx_) {
        bool anyLink = false;
        const QString link = theme::current().scheme.primary.name();
        // The href is the line's index in shown; because the folded list is a prefix of warnings_,
        // that index also matches targets_. Lines are HTML-escaped because the label reads rich
        // text.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const bool linked = !targets_.value(i).isEmpty();
            anyLink = anyLink || linked;
            shown[i] = linked ? QStringLiteral("• <a href=\"%1\" style=\"color: %2;\">%3</a>").arg(i).arg(link, shown[i].toHtmlEscaped())
                              : QStringLiteral("• ") + shown[i].toHtmlEscaped();
        }
        // A re-read while the lines hold the keyboard keeps the same link marked.
        const int marked = lines_->hasFocus() ? lines_->marked() : -1;
        lines_->setText(shown.join(QStringLiteral("<br>")));
        if (marked >= 0)
            lines_->mark(marked);
        // Tab stops on the lines only when one of them leads somewhere.
        lines_->setFocusPolicy(anyLink ? Qt::StrongFocus : Qt::NoFocus);
    } else {
        // Without a context the lines stay plain text, one bullet per line.
        for (QString& line : shown)
            line.prepend(QStringLiteral("• "));
        lines_->setText(shown.join(QLatin1Char('\n')));
    }
    // The toggle appears only when there are more than three warnings to fold.
    toggle_->setVisible(warnings_.size() > 3);
    toggle_->setText((expanded_ ? say("Show less") : say("Show all")) + count);
}

// ---- GstinBanner ----

GstinBanner::GstinBanner(const AppContext& ctx, QWidget* parent) : QFrame(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("gst_gstin_banner"));
    QVBoxLayout* column = nullptr;
    tintedCard(this, QColor::fromRgba(red), Icon::info, column);
    title_ = ui::textLabel(QString(), theme::Text::titleSmall, QFont::Bold);
    title_->setObjectName(QStringLiteral("gst_gstin_banner_title"));
    auto* line = ui::label(say("Returns and portal files need your 15-character GSTIN. Add it in business settings."));
    line->setWordWrap(true);
    auto* fix = ui::textButton(say("Fix"));
    fix->setObjectName(QStringLiteral("gst_gstin_fix"));
    connect(fix, &QPushButton::clicked, this,
            [this] { ui::guard(this, say("Something went wrong"), [this] { ctx_.router.push(QStringLiteral("/settings/business")); }); });
    column->addWidget(title_);
    column->addWidget(line);
    column->addWidget(fix, 0, Qt::AlignLeft);
    // Follows the business, so the banner hides as soon as a valid GSTIN is saved.
    connect(&ctx_.state.business(), &BusinessHolder::changed, this, &GstinBanner::refresh);
    refresh();
}

void GstinBanner::refresh()
{
    const auto business = ctx_.state.business().value();
    // A missing business or GSTIN counts as empty; surrounding whitespace is trimmed before the
    // validity check.
    const QString gstin = business && business->gstin ? business->gstin->trimmed() : QString();
    const bool valid = !gstin.isEmpty() && constants::isValidGstin(gstin);
    // Shown only once placed: a banner shown before it has a parent would open as a window of its own.
    if (valid)
        hide();
    else if (parentWidget())
        show();
    // The title tells an empty GSTIN apart from one that is present but fails the check.
    title_->setText(gstin.isEmpty() ? say("Business GSTIN is missing") : say("Business GSTIN looks invalid"));
}

// ---- CodePreview ----

CodePreview::CodePreview(int maxChars, QWidget* parent) : QFrame(parent), maxChars_(maxChars)
{
    setObjectName(QStringLiteral("gst_code_preview"));
    ui::setKind(this, "card");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    view_ = new QPlainTextEdit;
    view_->setObjectName(QStringLiteral("gst_code_text"));
    view_->setReadOnly(true);
    // No wrapping, so long lines keep their layout. The height is held between 160 and 320 pixels,
    // and the view scrolls beyond that.
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The font size is set from the theme's small body size, scaled by 0.75.
    mono.setPointSizeF(theme::current().px(theme::current().size(theme::Text::bodySmall)) * 0.75);
    view_->setFont(mono);
    view_->setMinimumHeight(160);
    view_->setMaximumHeight(320);
    grid->addWidget(view_, 0, 0);
    QToolButton* copy = copy_ = ui::iconButton(Icon::clipboard, say("Copy"));
    copy->setObjectName(QStringLiteral("gst_code_copy"));
    // The copy button shares the text's grid cell, floating over its top-right corner.
    grid->addWidget(copy, 0, 0, Qt::AlignTop | Qt::AlignRight);
    connect(copy, &QToolButton::clicked, this, [this] {
        // Copies the full text_, not the truncated shownText.
        QApplication::clipboard()->setText(text_);
        ui::toast(this, say("Copied"));
    });
}

void CodePreview::setText(const QString& text, bool complete)
{
    text_ = text;
    // Copy is offered only when the caller marks the text complete.
    copy_->setVisible(complete);
    view_->setPlainText(shownText());
}

QString CodePreview::shownText() const
{
    // Example: with maxChars 1000, a 1500-character text shows its first 1000 characters and then
    // a last line holding "…".
    if (text_.size() <= maxChars_)
        return text_;
    return text_.left(maxChars_) + QStringLiteral("\n…");
}

// ---- TablesPanel ----

TablesPanel::TablesPanel(const AppContext& ctx, bool quarterOnly, QWidget* parent)
    : QWidget(parent), ctx_(ctx), quarterOnly_(quarterOnly)
{
    setObjectName(QStringLiteral("gst_tables_panel"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);

    // Top to bottom: summary tiles, the chip row, a header with the table title and both export
    // buttons, then body_, where redraw puts the tables.
    tiles_ = new SummaryGrid;
    box->addWidget(tiles_);

    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("gst_table_chips"));
    auto* chipRow = new QHBoxLayout(chips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipScroll_ = new QScrollArea;
    ui::keepFocusInView(chipScroll_);
    chipScroll_->setWidget(chips_);
    chipScroll_->setWidgetResizable(true);
    chipScroll_->setFrameShape(QFrame::NoFrame);
    // The chips scroll sideways inside an area with no vertical bar; redraw fixes its height.
    chipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    chipScroll_->viewport()->setAutoFillBackground(false);
    chips_->setAutoFillBackground(false);
    box->addWidget(chipScroll_);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    current_ = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
    current_->setObjectName(QStringLiteral("gst_table_title"));
    current_->setWordWrap(true);
    headerRow->addWidget(current_, 1);
    auto* pdf = pdf_ = ui::outlinedButton(QStringLiteral("PDF"), Icon::print);
    pdf->setObjectName(QStringLiteral("gst_export_pdf"));
    pdf->setToolTip(QStringLiteral("PDF"));
    auto* menu = new QMenu(pdf);
    menu->setObjectName(QStringLiteral("gst_export_pdf_menu"));
    QAction* print = menu->addAction(icons::icon(Icon::print, theme::current().text), say("Print"));
    connect(print, &QAction::triggered, this, [this] { pdfAction(QStringLiteral("print")); });
    QAction* share = menu->addAction(icons::icon(Icon::share, theme::current().text), say("Share / save PDF"));
    connect(share, &QAction::triggered, this, [this] { pdfAction(QStringLiteral("share")); });
    // The PDF button opens its menu just below itself; Print and Share both lead to pdfAction with
    // the action's name.
    connect(pdf, &QPushButton::clicked, this, [pdf, menu] { menu->popup(pdf->mapToGlobal(QPoint(0, pdf->height()))); });
    auto* sheet = sheet_ = ui::outlinedButton(say("Excel / CSV"), Icon::grid);
    sheet->setObjectName(QStringLiteral("gst_export_sheet"));
    connect(sheet, &QPushButton::clicked, this, [this] { exportSheet(); });
    headerRow->addWidget(pdf);
    headerRow->addWidget(sheet);
    box->addWidget(header);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    box->addLayout(body_);
}

int TablesPanel::selected() const
{
    // The stored index is kept as set and clamped on reading, so it survives a content with fewer
    // tables; with no tables it reads 0.
    return content_.tables.isEmpty() ? 0 : std::clamp<int>(selected_, 0, static_cast<int>(content_.tables.size()) - 1);
}

void TablesPanel::select(int index)
{
    selected_ = index;
    redraw();
}

void TablesPanel::setContent(PanelContent content)
{
    content_ = std::move(content);
    redraw();
}

GstPeriod TablesPanel::period() const
{
    // A content with its own period wins; otherwise the app's current GST period is used. A
    // quarter-only panel turns it into its quarter.
    const GstPeriod shown = content_.period.value_or(gst_period::gstPeriodProvider(ctx_.state).value());
    return quarterOnly_ ? shown.forQuarterOnly() : shown;
}

void TablesPanel::setFresh(bool fresh)
{
    fresh_ = fresh;
    // While figures are stale, both export buttons show as updating, and exportSheet and pdfAction
    // do nothing.
    ui::showUpdating(pdf_, !fresh);
    ui::showUpdating(sheet_, !fresh);
}

void TablesPanel::redraw()
{
    // With no tables nothing is rebuilt, so the previous tables stay on screen.
    if (content_.tables.isEmpty())
        return;
    tiles_->setTiles(content_.summary);

    // Chips: one per table with its row count; the chosen one selected.
    auto* chipRow = static_cast<QHBoxLayout*>(chips_->layout());
    // Old chips are deleted, widgets and layout items alike, before the new set is built.
    while (QLayoutItem* item = chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Chips appear only for a non-stacked panel with more than one table; each reads like "B2B
    // (12)", with the table's row count.
    const bool chips = !content_.stacked && content_.tables.size() > 1;
    chipScroll_->setVisible(chips);
    if (chips) {
        for (qsizetype i = 0; i < content_.tables.size(); ++i) {
            const GTable& t = content_.tables.at(i);
            auto* chip = new QPushButton(QStringLiteral("%1 (%2)").arg(t.title).arg(t.rows.size()));
            chip->setObjectName(QStringLiteral("gst_chip_%1").arg(i));
            ui::setKind(chip, "chip");
            ui::setFlag(chip, "selected", i == selected());
            connect(chip, &QPushButton::clicked, this, [this, i] { select(static_cast<int>(i)); });
            chipRow->addWidget(chip);
        }
        chipRow->addStretch(1);
        // The chips' height comes from the style sheet, known only once they are polished.
        int chipHeight = 0;
        for (QPushButton* chip : chips_->findChildren<QPushButton*>()) {
            chip->ensurePolished();
            chipHeight = std::max(chipHeight, chip->sizeHint().height());
        }
        // The scroll area gets the tallest chip's height, plus room for a horizontal scroll bar
        // and 4 pixels, so the bar does not cover the chips.
        chipScroll_->setFixedHeight(chipHeight + chipScroll_->horizontalScrollBar()->sizeHint().height() + 4);
    }
    current_->setText(content_.stacked ? QString() : content_.tables.at(selected()).title);

    // The whole table area is replaced on each redraw; deleting the old host also takes it out of
    // body_.
    delete tablesHost_;
    tablesHost_ = new QWidget;
    tablesHost_->setObjectName(QStringLiteral("gst_tables"));
    auto* column = new QVBoxLayout(tablesHost_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (content_.stacked) {
        for (const GTable& t : content_.tables) {
            column->addWidget(new SectionTitle(t.title));
            column->addWidget(tableBlock(t));
        }
    } else {
        column->addWidget(tableBlock(content_.tables.at(selected())));
    }
    body_->addWidget(tablesHost_);
}

QWidget* TablesPanel::tableBlock(const GTable& table)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("gst_table_block"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An empty table shows an empty-state card, using the content's emptyText when it has one.
    if (table.rows.isEmpty()) {
        auto* card = new QFrame;
        ui::setKind(card, "card");
        auto* inner = new QVBoxLayout(card);
        const QString message = content_.emptyText.isEmpty() ? say("No bills fall in this section for the selected period.")
                                                             : content_.emptyText;
        inner->addWidget(new EmptyState(Icon::receipt, say("Nothing in this section"), {.message = message}));
        column->addWidget(card);
    } else {
        QList<QStringList> shown;
        // Only the first maxDrawnRows rows are drawn, but the total comes from totalRow over all
        // rows, so it can exceed the sum of the shown rows; the limit line below says so.
        const qsizetype count = std::min<qsizetype>(table.rows.size(), report_view::maxDrawnRows);
        shown.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            shown.append(table.formatRow(table.rows.at(i)));
        SimpleTable::Options options;
        options.numeric = table.numeric();
        if (const auto total = table.totalRow())
            options.totals = table.formatRow(*total);
        auto* view = new SimpleTable(table.labels(), shown, options);
        view->setObjectName(QStringLiteral("gst_table"));
        column->addWidget(view);
        if (table.rows.size() > report_view::maxDrawnRows) {
            auto* limit = ui::label(report_view::limitLine(table.rows.size()), "caption");
            limit->setObjectName(QStringLiteral("gst_table_limit"));
            limit->setWordWrap(true);
            column->addWidget(limit);
        }
    }
    // A table note shows under the table and under the empty state alike.
    if (!table.note.isEmpty()) {
        auto* note = ui::label(table.note, "caption");
        note->setObjectName(QStringLiteral("gst_table_note"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    return block;
}

void TablesPanel::exportSheet()
{
    // Exports nothing with no tables or stale figures. Otherwise all rows of the current table go
    // out, money rounded, under the name from fileStem.
    if (content_.tables.isEmpty() || !fresh_)
        return;
    const GTable& table = report_view::currentTable(content_, selected());
    ui::exportTable(this, ctx_.files, table.labels(), table.exportRows(),
                    report_view::fileStem(content_, selected(), period()));
}

QByteArray TablesPanel::buildPdf(const PanelContent& content, int selected, const Business& business,
                                 const GstPeriod& period)
{
    const GTable& table = report_view::currentTable(content, selected);
    table_pdf::TableOptions options;
    if (const auto total = table.totalRow())
        options.footer = table.formatRow(*total);
    // Tables with more than seven columns go landscape. The method is static and reads no panel
    // state, so it can run on a pool thread with copies of its inputs.
    options.landscape = table.cols.size() > 7;
    return table_pdf::buildTablePdf(business, table.labels(), table.numeric(), table.textRows(),
                                    say("Period") + QStringLiteral(": ") + period.label(), content.summary,
                                    report_view::exportTitle(content, selected), options);
}

void TablesPanel::pdfAction(const QString& action)
{
    if (content_.tables.isEmpty() || !fresh_)
        return;
    const QString failure = say("Could not create PDF");
    const auto business = ctx_.state.biz();
    if (!business) {
        ui::toast(this, failure + QStringLiteral(": ") + say("No business selected"), true);
        return;
    }
    try {
        (void)PdfFonts::load(); // once, here: the pool thread only lays out
    } catch (const std::exception& e) {
        ui::toast(this, failure + QStringLiteral(": ") + QString::fromUtf8(e.what()), true);
        return;
    }
    const GstPeriod period = this->period();
    const QString title = report_view::exportTitle(content_, selected());
    const QString stem = report_view::fileStem(content_, selected(), period);
    // The content and the other inputs are captured by value, so a setContent during layout does
    // not change the PDF being built; self turns null if the panel is destroyed first.
    QPointer<TablesPanel> self(this);
    QThreadPool::globalInstance()->start([self, content = content_, selected = selected(), business, period, action,
                                          title, stem, failure] {
        QByteArray pdf;
        QString error;
        try {
            pdf = buildPdf(content, selected, *business, period);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // The result is posted to the application object as a queued call, so the toast, printing
        // and sharing run on the window's thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, pdf, error, action, title, stem, failure] {
                if (!self)
                    return;
                if (!error.isEmpty()) {
                    ui::toast(self, failure + QStringLiteral(": ") + error, true);
                    return;
                }
                // Printing ignores its outcome; a failed share is reported under "Could not create
                // PDF".
                if (action == QLatin1String("print"))
                    self->ctx_.files.printPdf(pdf, title, [](bool) {});
                else
                    self->ctx_.files.sharePdf(ui::fileContext(self), pdf, stem, ui::reportFailure(self, failure));
            },
            Qt::QueuedConnection);
    });
}
