/*
 * Builds the GST tab as one of three views, chosen from the business's GST type. With no business
 * or type none it shows a pointer to business settings. For a composition dealer it shows the
 * CMP-08 figures of the quarter, and for any other type the period's output tax, input tax credit
 * and cash payable, with links into each return and file. rebuild runs once at construction and
 * again whenever the scheduler from ui::watchRev fires, which includes business and period
 * changes. It replaces the page only when the view type changes, then recompute asks the
 * background reader for HubFigures, and present writes them into the widgets the view builder kept
 * in members. Window width changes only re-flow the cards and link tiles.
 */
#include "features/gst/gst_hub.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/gst/gst_period.h"
#include "features/gst/gst_period_bar.h"
#include "features/gst/report_view.h"
#include "services/gst_export/gstr3b.h"
#include "services/gst_export/gstsummary.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/refreshscheduler.h"
#include "ui/appcontext.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/sectiontitle.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Passes a UTF-8 literal through the translation table, so every visible string here follows the
// chosen language.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Accent colours as ARGB values; QColor::fromRgba turns them into colours for badges, card accents
// and tints.
constexpr QRgb indigo = 0xFF3D3BF3;
constexpr QRgb green = 0xFF12A150;
constexpr QRgb amber = 0xFFF5A524;
constexpr QRgb red = 0xFFE5484D;

// Sum of the four tax heads (the table below shows them as IGST, CGST, SGST and cess); txval, the
// taxable value, is left out, so the result is tax only.
double heads(const TaxAmt& t)
{
    return t.iamt + t.camt + t.samt + t.csamt;
}

// One destination of the hub. key is both the route suffix after /gst/ and the suffix of the
// tile's object name; title and subtitle are untranslated literals that go through say when shown.
struct Link {
    const char* key;
    Icon icon;
    const char* title;
    const char* subtitle;
};

// A titled section of links; in the regular view each becomes a SectionTitle over its own grid of
// tiles.
struct LinkGroup {
    const char* title;
    QList<Link> links;
};

// Built once on first call and shared after that; its order sets both the order of the sections
// and the order of the tiles in each grid.
const QList<LinkGroup>& regularLinks()
{
    static const QList<LinkGroup> groups{
        {"Returns",
         {{"gstr1", Icon::upload, "GSTR-1", "B2B, B2CL, B2CS, credit notes, HSN, documents"},
          {"gstr1_json", Icon::clipboard, "GSTR-1 JSON", "File for the GST portal offline tool"},
          {"gstr3b", Icon::barChart, "GSTR-3B", "Summary return with tax payable and ITC"},
          {"gstr2", Icon::download, "GSTR-2 purchase register", "Match supplier bills with GSTR-2B"}}},
        {"Summaries",
         {{"hsn_summary", Icon::category, "HSN summary", "HSN-wise quantity, value and tax"},
          {"tax_rate_summary", Icon::tune, "Tax rate summary", "Sales vs purchases by GST rate"}}},
        {"Portal & accounting files",
         {{"eway_json", Icon::truck, "E-way bill JSON", "Bulk e-way bills for invoices and challans"},
          {"einvoice_json", Icon::qrCode, "E-invoice JSON", "IRP upload file and IRN entry for B2B invoices"},
          {"tally_xml", Icon::swap, "Tally XML", "Sales, purchase and payment vouchers for Tally"}}},
    };
    return groups;
}

// A text cut to at most two lines at its width, the second ending in an ellipsis when it runs on.
class TwoLines : public QLabel {
public:
    // The full text is kept for refitting and as the tooltip, so the cut part can still be read.
    // The Ignored horizontal policy lets the layout give any width rather than the width of the
    // whole text. fit(200) gives a first cut before the first resize arrives.
    explicit TwoLines(const QString& text) : full_(text)
    {
        ui::setKind(this, "muted");
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
        fit(200);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit(width());
    }

private:
    // Lays the full text out line by line at the given width. The first line is kept as the layout
    // broke it; on reaching the second line, everything from there on is elided into that one line
    // and the loop stops, so at most two lines appear. For example, a subtitle that wraps to four
    // lines at 150 px shows line one, then line two ending in an ellipsis.
    void fit(int width)
    {
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The second line takes all the text left, not just this line's share, so the ellipsis
            // marks text that was cut.
            if (lines.size() == 1) {
                lines.append(fontMetrics().elidedText(full_.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            // Trimmed to drop the space the layout leaves at a line break.
            lines.append(full_.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        const QString text = lines.join(QLatin1Char('\n'));
        // Skipped when the cut is the same, so a resize that changes nothing does not set the text
        // again.
        if (text != this->text())
            setText(text);
    }
    QString full_;
};

// A tappable list row: an indigo badge with the icon, the title in bold over the subtitle (two lines
// at most), a chevron at the right. Space and Enter tap it too.
class LinkRow : public QAbstractButton {
public:
    // The row is made of child widgets, and at the end every one is made transparent to the mouse.
    // Presses, hover and the pointing cursor therefore reach the button itself, so clicked fires
    // wherever the row is hit.
    LinkRow(Icon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto* badge = new QWidget;
        badge->setFixedSize(40, 40);
        // The tint is indigo at 12% alpha; a radius of half the 40 px side makes the badge a
        // circle.
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                                 .arg(theme::withAlpha(QColor::fromRgba(indigo), 0.12).name(QColor::HexArgb)));
        auto* badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(0, 0, 0, 0);
        badgeRow->addWidget(new ui::IconView(icon, 22, QColor::fromRgba(indigo)), 0, Qt::AlignCenter);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* heading = ui::textLabel(title, theme::Text::titleSmall, QFont::Bold);
        heading->setWordWrap(true);
        // Wrapped texts ask for a wide minimum of their own; the tile's share of the row decides.
        heading->setMinimumWidth(40);
        texts->addWidget(heading);
        if (!subtitle.isEmpty())
            texts->addWidget(new TwoLines(subtitle));
        row->addLayout(texts, 1);
        row->addWidget(new ui::IconView(Icon::chevronRight, 20, theme::Role::muted), 0, Qt::AlignVCenter);
        // Must come after every child is added; a child added later would still take mouse events
        // away from the button.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Draws only a faint primary tint under hover or focus; otherwise it paints nothing and the
    // tile's card background shows through.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !hasFocus())
            return;
        QPainter p(this);
        p.fillRect(rect(), theme::withAlpha(theme::current().scheme.primary, 0.06));
    }
    // Return and Enter click the row; every other key, Space included, goes to QAbstractButton's
    // own handling.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

// reader_ is parented to the screen, so it lives as long as the screen. The scheduler calls
// rebuild, and the two watch calls add business-id changes and period changes as triggers. The
// width watch only re-flows cards and links and reads no data. rebuild runs once at the end, so a
// page exists before the first show.
GstHubScreen::GstHubScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), reader_(new BackgroundReader(ctx.state, this))
{
    setObjectName(QStringLiteral("gst_hub"));
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { rebuild(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&gst_period::gstPeriodProvider(ctx_.state), &GstPeriodNotifier::changed);
    new ui::WindowWidthWatch(this, [this](int width) {
        placeCards(width);
        placeLinks(width);
    });
    rebuild();
}

// True while the background reader has a computation running.
bool GstHubScreen::busy() const
{
    return reader_->busy();
}

// Maps gstType to a view. No business gives none, none and composition keep their own name, and
// any other value is regular. The page is replaced only when that view differs or no page exists
// yet; otherwise the widgets stay and only the figures are recomputed.
void GstHubScreen::rebuild()
{
    const auto business = ctx_.state.biz();
    const QString type = !business ? QStringLiteral("none")
                         : business->gstType == u"none" || business->gstType == u"composition" ? business->gstType
                                                                                               : QStringLiteral("regular");
    if (type != view_ || !page_) {
        view_ = type;
        // The old page goes, and the member pointers into its widgets are cleared so later calls
        // skip them. outputCard_, itcCard_ and netCard_ are not reset, but present reaches them
        // only after regularView has set periodLine_ again.
        delete page_;
        periodLine_ = nullptr;
        cardRow_ = nullptr;
        taxTable_ = nullptr;
        counts_ = nullptr;
        tiles_ = nullptr;
        linkGrids_.clear();
        linkTiles_.clear();
        QWidget* body = type == u"none" ? unregisteredView() : type == u"composition" ? compositionView() : regularView();
        page_ = new AppPage(say("GST"), body, {.maxWidth = 1100});
        root_->addWidget(page_);
        // Uses the top-level window's width when there is one, the same measure the width watch
        // passes, so the new view starts in the right arrangement.
        const int width = window() ? window()->width() : this->width();
        placeCards(width);
        placeLinks(width);
    }
    // The unregistered view has nothing to compute; the other views read fresh figures even when
    // the page was kept.
    if (view_ != u"none")
        recompute();
}

// No figures here: a message and a button that pushes the business settings route.
QWidget* GstHubScreen::unregisteredView()
{
    return new EmptyState(Icon::bank, say("This business is not registered under GST"),
                          {.message = say("Bills are made without GST, so there are no GST returns to file. If you register for GST, set the GST type and add your GSTIN in business settings."),
                           .actionLabel = say("Open business settings"),
                           .action = [this] { ctx_.router.push(QStringLiteral("/settings/business")); }});
}

// Builds the regular layout and records in members the widgets present fills: the period line, the
// three cards and their row, the tax table and the counts line. It also records each link grid
// with its tiles for placeLinks. The cards show zero until the first computation arrives.
QWidget* GstHubScreen::regularView()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new GstinBanner(ctx_));
    column->addWidget(new GstPeriodBar(ctx_.state, false));
    periodLine_ = ui::label(QString(), "muted");
    periodLine_->setObjectName(QStringLiteral("gst_hub_period"));
    periodLine_->setWordWrap(true);
    column->addWidget(periodLine_);

    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("gst_hub_cards"));
    cardRow_ = new QBoxLayout(QBoxLayout::LeftToRight, cards);
    cardRow_->setContentsMargins(0, 0, 0, 0);
    cardRow_->setSpacing(10);
    // Makes a fresh callback per key that pushes /gst/<key>. The key is a string literal, so
    // capturing the raw pointer stays valid for the life of the callback.
    const auto push = [this](const char* key) {
        return [this, key] { ctx_.router.push(QStringLiteral("/gst/") + QString::fromLatin1(key)); };
    };
    outputCard_ = new KpiCard(say("Output tax"), calc::inr(0),
                              {.icon = Icon::paymentOut, .color = QColor::fromRgba(red), .onTap = push("gstr1")});
    itcCard_ = new KpiCard(say("Input tax credit"), calc::inr(0),
                           {.icon = Icon::paymentIn, .color = QColor::fromRgba(green), .onTap = push("gstr2")});
    netCard_ = new KpiCard(say("Net GST payable"), calc::inr(0),
                           {.icon = Icon::wallet, .color = QColor::fromRgba(green), .onTap = push("gstr3b")});
    outputCard_->setObjectName(QStringLiteral("gst_hub_output"));
    itcCard_->setObjectName(QStringLiteral("gst_hub_itc"));
    netCard_->setObjectName(QStringLiteral("gst_hub_net"));
    for (KpiCard* c : {outputCard_, itcCard_, netCard_})
        cardRow_->addWidget(c, 1, Qt::AlignTop);
    column->addWidget(cards);

    QVBoxLayout* tableBox = nullptr;
    // card returns the frame and sets tableBox, through the reference, to the layout inside it.
    QFrame* tableCard = report_view::card(tableBox);
    tableCard->setObjectName(QStringLiteral("gst_hub_table"));
    taxTable_ = new QGridLayout;
    taxTable_->setHorizontalSpacing(8);
    // The label column gets 2 parts of the spare width and each amount column 3, so the three
    // amount columns come out equal.
    taxTable_->setColumnStretch(0, 2);
    for (int c = 1; c < 4; ++c)
        taxTable_->setColumnStretch(c, 3);
    tableBox->addLayout(taxTable_);
    column->addWidget(tableCard);
    counts_ = ui::label(QString(), "muted");
    counts_->setObjectName(QStringLiteral("gst_hub_counts"));
    counts_->setWordWrap(true);
    column->addWidget(counts_);

    for (const LinkGroup& group : regularLinks()) {
        column->addWidget(new SectionTitle(say(group.title)));
        auto* gridHost = new QWidget;
        auto* grid = new QGridLayout(gridHost);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        QList<QWidget*> tiles;
        // Tiles are only collected here, not placed; placeLinks gives them their grid cells
        // according to the width.
        for (const Link& link : group.links) {
            QVBoxLayout* box = nullptr;
            QFrame* tile = report_view::card(box, 0);
            tile->setObjectName(QStringLiteral("gst_link_") + QString::fromLatin1(link.key));
            auto* row = new LinkRow(link.icon, say(link.title), say(link.subtitle));
            connect(row, &QAbstractButton::clicked, this, push(link.key));
            box->addWidget(row);
            tiles.append(tile);
        }
        linkGrids_.append(grid);
        linkTiles_.append(tiles);
        column->addWidget(gridHost);
    }
    column->addStretch(1);
    return body;
}

// An info card, a quarter-only period bar, a summary grid filled by present, and a flat list of
// report rows split by dividers. No card row or link grids are recorded, so placeCards and
// placeLinks do nothing in this view.
QWidget* GstHubScreen::compositionView()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new GstinBanner(ctx_));

    auto* info = new QFrame;
    info->setObjectName(QStringLiteral("gst_hub_composition"));
    info->setStyleSheet(QStringLiteral("QFrame#gst_hub_composition { background: %1; border-radius: %2px; }")
                            .arg(theme::withAlpha(QColor::fromRgba(indigo), 0.08).name(QColor::HexArgb))
                            .arg(theme::current().metrics.cardRadius));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 12, 14, 12);
    infoRow->setSpacing(12);
    infoRow->addWidget(new ui::IconView(Icon::info, 22, QColor::fromRgba(indigo)), 0, Qt::AlignTop);
    auto* infoText = new QVBoxLayout;
    infoText->addWidget(ui::textLabel(say("Composition scheme"), theme::Text::titleSmall, QFont::Bold));
    auto* infoLine = ui::label(say("You issue bills of supply without GST and pay a flat rate on turnover. File CMP-08 every quarter and GSTR-4 once a year. GSTR-1, GSTR-3B and input tax credit do not apply."));
    infoLine->setWordWrap(true);
    infoText->addWidget(infoLine);
    infoRow->addLayout(infoText, 1);
    column->addWidget(info);

    column->addWidget(new GstPeriodBar(ctx_.state, true));
    tiles_ = new SummaryGrid;
    column->addWidget(tiles_);
    column->addWidget(new SectionTitle(say("Reports")));
    QVBoxLayout* box = nullptr;
    QFrame* list = report_view::card(box, 0);
    list->setObjectName(QStringLiteral("gst_hub_reports"));
    box->setSpacing(0);
    // An empty subtitle gives a row with no second text: the check below passes an empty QString,
    // so LinkRow adds no TwoLines.
    const Link rows[] = {
        {"cmp08", Icon::barChart, "CMP-08 statement", "Quarterly turnover and tax at the composition rate"},
        {"gstr2", Icon::download, "GSTR-2 purchase register", "Inward supplies for GSTR-4"},
        {"hsn_summary", Icon::category, "HSN summary", ""},
        {"eway_json", Icon::truck, "E-way bill JSON", ""},
        {"tally_xml", Icon::swap, "Tally XML", ""},
    };
    bool first = true;
    for (const Link& link : rows) {
        if (!first)
            box->addWidget(ui::divider());
        first = false;
        auto* row = new LinkRow(link.icon, say(link.title), *link.subtitle ? say(link.subtitle) : QString());
        row->setObjectName(QStringLiteral("gst_link_") + QString::fromLatin1(link.key));
        connect(row, &QAbstractButton::clicked, this,
                [this, key = QString::fromLatin1(link.key)] { ctx_.router.push(QStringLiteral("/gst/") + key); });
        box->addWidget(row);
    }
    column->addWidget(list);
    column->addStretch(1);
    return body;
}

// Does nothing without a business id. Composition works on whole quarters, so a held month becomes
// its quarter; for example, May 2024 is read as Apr–Jun 2024. Only copies of the id, period and
// flag go into the worker lambda, which gets its Repo from the reader. The result lambda stores
// the figures, fills the widgets and emits computed.
void GstHubScreen::recompute()
{
    const QString bizId = ctx_.state.bizId();
    if (bizId.isEmpty())
        return;
    const GstPeriod held = gst_period::gstPeriodProvider(ctx_.state).value();
    const bool composition = view_ == u"composition";
    const GstPeriod period = composition ? held.forQuarterOnly() : held;
    reader_->run<HubFigures>(
        [bizId, period, composition](Repo& repo) {
            HubFigures f;
            if (composition) {
                const auto business = repo.business(bizId);
                const QVariant stored = business ? business->settings.value(u"composition_rate") : QVariant();
                // A rate that is missing or null in the business settings falls back to 1, shown
                // as 1%; a stored 0.5 is used as 0.5.
                const double rate = stored.isValid() && !stored.isNull() ? stored.toDouble() : 1.0;
                const Cmp08 c = gst_export::cmp08(repo, bizId, period.from, period.to, rate);
                f.turnover = c.turnover;
                f.rate = rate;
                f.tax = c.tax();
                f.cgst = c.cgst();
                f.sgst = c.sgst();
                return f;
            }
            const Gstr3b g = gst_export::gstr3bOf(repo, bizId, period.from, period.to);
            f.output = g.outputTax();
            f.itc = g.itcNet();
            // Setting ITC off against output tax gives the cash due per head and the ITC carried
            // forward; the net card and the Cash column read from it.
            f.payment = gst_export::setOff(f.output, f.itc);
            f.sales = g.sales;
            f.saleReturns = g.saleReturns;
            f.purchases = g.purchases;
            f.gstExpenses = g.gstExpenses;
            return f;
        },
        [this](HubFigures f) {
            figures_ = f;
            present();
            Q_EMIT computed();
        },
        [this](const QString& error) { ui::showMessage(this, say("Something went wrong") + QStringLiteral(": ") + error); });
}

// Writes figures_ into whichever view is on screen. The composition tiles and the regular widgets
// are each guarded by their own member and view check, so nothing is written in the unregistered
// view.
void GstHubScreen::present()
{
    const HubFigures& f = figures_;
    if (view_ == u"composition" && tiles_) {
        tiles_->setTiles({{say("Turnover"), calc::inr(f.turnover)},
                          {say("Tax") + QStringLiteral(" @ ") + calc::qtyStr(f.rate) + QLatin1Char('%'),
                           calc::inr(f.tax)},
                          {QStringLiteral("CGST"), calc::inr(f.cgst)},
                          {QStringLiteral("SGST"), calc::inr(f.sgst)}});
        return;
    }
    if (view_ != u"regular" || !periodLine_)
        return;
    const auto business = ctx_.state.biz();
    const GstPeriod period = gst_period::gstPeriodProvider(ctx_.state).value();
    // Shows a dash when the business has no GSTIN.
    const QString gstin = business && business->gstin ? *business->gstin : QStringLiteral("—");
    periodLine_->setText(say("Return period") + QStringLiteral(": ") + period.fp() + QStringLiteral("  ·  GSTIN ") + gstin);

    outputCard_->setValue(calc::inr(heads(f.output)));
    outputCard_->setCaption(say("on") + QLatin1Char(' ') + calc::inr(f.output.txval, false) + QLatin1Char(' ') + say("taxable sales"));
    itcCard_->setValue(calc::inr(heads(f.itc)));
    itcCard_->setCaption(say("on") + QLatin1Char(' ') + calc::inr(f.itc.txval, false) + QLatin1Char(' ') + say("purchases & expenses"));
    // The net card shows only the cash part: amber when some cash is due, green when ITC covers
    // everything.
    const double cash = heads(f.payment.paidCash);
    const double carried = heads(f.payment.itcCarried);
    netCard_->setValue(calc::inr(cash));
    netCard_->setColor(QColor::fromRgba(cash > 0 ? amber : green));
    // A carry-over of 0.004 or less counts as none, so the caption then falls back to the plain
    // cash note.
    netCard_->setCaption(carried > 0.004 ? say("ITC left over") + QStringLiteral(": ") + calc::inr(carried)
                                         : say("After using ITC (cash)"));

    // The table is rebuilt on each call: every item is taken out and both its widget and its
    // layout item are deleted, so rows never pile up across refreshes.
    while (QLayoutItem* item = taxTable_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    // Adds one label per cell in the current row, then moves to the next row. Column 0 is always
    // bold and left-aligned and amounts are right-aligned; the header row is bold and muted as a
    // whole.
    const auto headRow = [&](const QStringList& cells, bool bold) {
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QLabel(cells[c]);
            QFont font = cell->font();
            font.setBold(bold || c == 0);
            cell->setFont(font);
            if (bold)
                ui::setKind(cell, "muted");
            cell->setAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            taxTable_->addWidget(cell, row, c);
        }
        ++row;
    };
    headRow({QString(), say("Output"), say("ITC"), say("Cash")}, true);
    // The divider gets a row of its own and spans all four columns.
    taxTable_->addWidget(ui::divider(), row++, 0, 1, 4);
    headRow({QStringLiteral("IGST"), calc::inr(f.output.iamt), calc::inr(f.itc.iamt), calc::inr(f.payment.paidCash.iamt)}, false);
    headRow({QStringLiteral("CGST"), calc::inr(f.output.camt), calc::inr(f.itc.camt), calc::inr(f.payment.paidCash.camt)}, false);
    headRow({QStringLiteral("SGST"), calc::inr(f.output.samt), calc::inr(f.itc.samt), calc::inr(f.payment.paidCash.samt)}, false);
    // The cess row appears only when output or ITC cess is beyond 0.004 either way, positive or
    // negative.
    if (std::abs(f.output.csamt) > 0.004 || std::abs(f.itc.csamt) > 0.004)
        headRow({say("Cess"), calc::inr(f.output.csamt), calc::inr(f.itc.csamt), calc::inr(f.payment.paidCash.csamt)}, false);

    // Each chained arg fills the lowest %n left, so counts and translated nouns alternate, for
    // example "12 invoices · 2 credit notes · 30 purchases · 5 expenses with GST".
    counts_->setText(QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7 %8")
                         .arg(f.sales).arg(say("invoices"))
                         .arg(f.saleReturns).arg(say("credit notes"))
                         .arg(f.purchases).arg(say("purchases"))
                         .arg(f.gstExpenses).arg(say("expenses with GST")));
}

// Cards sit side by side from tablet width up and stack otherwise; with no card row there is
// nothing to do.
void GstHubScreen::placeCards(int windowWidth)
{
    if (cardRow_)
        cardRow_->setDirection(ui::isTabletWidth(windowWidth) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Uses 1, 2 or 3 columns according to width. Each grid's tiles are taken out and put back row by
// row; for example, 4 tiles at 3 columns land at (0,0), (0,1), (0,2) and (1,0). Unused columns get
// stretch 0, so the used ones share the width evenly.
void GstHubScreen::placeLinks(int windowWidth)
{
    const int columns = ui::isWideWidth(windowWidth) ? 3 : ui::isTabletWidth(windowWidth) ? 2 : 1;
    for (qsizetype g = 0; g < linkGrids_.size(); ++g) {
        QGridLayout* grid = linkGrids_[g];
        for (QWidget* tile : linkTiles_[g])
            grid->removeWidget(tile);
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
        for (qsizetype i = 0; i < linkTiles_[g].size(); ++i)
            grid->addWidget(linkTiles_[g][i], int(i) / columns, int(i) % columns);
    }
}
