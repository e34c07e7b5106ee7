/*
 * Builds the GST file screens: the GSTR-1 JSON screen, the bulk e-way bill and e-invoice JSON
 * screens, the page that shows a finished file, and the dialog that records a bill's IRN.
 * GstFilePage is the common base. It watches the business, the period and the data revision,
 * reloads through a BackgroundReader by calling the subclass's load, and keeps the actions marked
 * stale until answered() records that the newest load came back. The bill screens put their
 * candidates into a DocSelection, which DocPicker shows with ticks through its model and delegate.
 * "Create" builds the export on a second reader and opens JsonResultPage in an overlay. The IRN
 * dialog fills its fields from the clipboard through pasteIrn and writes them with saveIrn.
 */
#include "features/gst/gst_files.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/gst/gst_period_bar.h"
#include "features/gst/gst_problems.h"
#include "features/gst/report_view.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr1json.h"
#include "services/gst_export/portalfiles.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/refreshscheduler.h"
#include "ui/freshness.h"
#include "ui/appcontext.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

// Texts are written as UTF-8 literals, some with non-ASCII signs such as "₹", so they are decoded
// as UTF-8 before translation.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Colour of the "No vehicle" note on e-way rows.
constexpr QRgb amber = 0xFFF5A524;
// Colour of the "IRN saved" note and of the no-problems card.
constexpr QRgb green = 0xFF12A150;
// Bills of this value or more need an e-way bill, so they start ticked.
constexpr double ewayLimit = 50000;

// A bill with no party name, or a blank one, shows as "Cash sale".
QString partyOf(const Doc& doc)
{
    const QString name = doc.partyName.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Cash sale") : name;
}

// A bill counts as having an IRN when its extra data holds a non-blank "irn" text. This decides
// the e-invoice preselection, the trailing label on each row and the saved count in the note.
bool hasIrn(const Doc& doc)
{
    return !gst_export::extraText(doc.extra, u"irn").trimmed().isEmpty();
}

} // namespace

// ---- gst_files ----

namespace gst_files {

// Gives the trimmed, upper-case GSTIN. With no business, no GSTIN or a blank one it gives
// "NOGSTIN", so the file name never has an empty part.
QString gstinPart(const Business* business)
{
    const QString gstin = business && business->gstin ? business->gstin->trimmed().toUpper() : QString();
    return gstin.isEmpty() ? QStringLiteral("NOGSTIN") : gstin;
}

// Joins prefix, GSTIN part, underscore and the period's fp text, then ".json". For example,
// "GSTR1_" with no GSTIN gives "GSTR1_NOGSTIN_" followed by the fp and ".json".
QString portalFileName(const QString& prefix, const Business* business, const GstPeriod& period)
{
    return prefix + gstinPart(business) + QLatin1Char('_') + period.fp() + QStringLiteral(".json");
}

// Each run of characters other than ASCII letters and digits becomes one underscore. For example,
// "A & B Traders" becomes "A_B_Traders", because " & " is a single run. Letters outside ASCII are
// replaced too.
QString safeName(const QString& text)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    return QString(text).replace(others, QStringLiteral("_"));
}

// Uses "Business" as the name when there is none, then adds the first and last day of the period
// in calc::ymd form.
QString tallyFileName(const Business* business, const GstPeriod& period)
{
    return QStringLiteral("Tally_") + safeName(business ? business->name : QStringLiteral("Business")) + QLatin1Char('_')
           + calc::ymd(period.from) + QLatin1Char('_') + calc::ymd(period.to) + QStringLiteral(".xml");
}

// Flattens the problems into "number: problem" lines in bill order. A bill with two problems gives
// two lines under its number. JsonResultPage builds its fix targets in this same order.
QStringList problemLines(const ExportResult& result)
{
    QStringList out;
    for (const DocProblems& d : result.problems)
        for (const QString& p : d.problems)
            out.append(d.number + QStringLiteral(": ") + p);
    return out;
}

// The candidates are always replaced. Ticks are reset only when the period generation differs from
// the one last loaded. A reload caused by a data change therefore keeps what the user ticked,
// while a new period applies the preselection again.
void DocSelection::load(QList<Doc> candidates, int periodGeneration)
{
    candidates_ = std::move(candidates);
    // Same period: ticks stay as they are. Ids of bills that dropped out stay in the list but are
    // filtered out by chosen().
    if (generation_ == periodGeneration)
        return;
    generation_ = periodGeneration;
    ticked_.clear();
    for (const Doc& d : candidates_)
        if (preselect_(d))
            ticked_.append(d.id);
}

// Gives the ticked ids that are still among the candidates, in the order they were ticked. A
// ticked bill that leaves the list and comes back is chosen again.
QStringList DocSelection::chosen() const
{
    QSet<QString> live;
    for (const Doc& d : candidates_)
        live.insert(d.id);
    QStringList out;
    for (const QString& id : ticked_)
        if (live.contains(id))
            out.append(id);
    return out;
}

// removeOne returns true when the id was ticked. Otherwise the id is appended, which keeps the
// chosen ids in tick order.
void DocSelection::toggle(const QString& id)
{
    if (!ticked_.removeOne(id))
        ticked_.append(id);
}

// When every candidate is chosen, all ticks are cleared. From none or some, every candidate is
// ticked in list order. Clearing first keeps ids from appearing twice.
void DocSelection::toggleAll()
{
    const bool all = allState() == Qt::Checked;
    ticked_.clear();
    if (!all)
        for (const Doc& d : candidates_)
            ticked_.append(d.id);
}

// Returns a Qt::CheckState as an int. It counts chosen() rather than the raw ticks, so stale ids
// do not count. An empty candidate list gives Unchecked, because the zero case is tested first.
int DocSelection::allState() const
{
    const qsizetype n = chosen().size();
    if (n == 0)
        return Qt::Unchecked;
    return n == candidates_.size() ? Qt::Checked : Qt::PartiallyChecked;
}

// A blank IRN passes, because saving a blank one removes the IRN. Otherwise the trimmed text must
// be exactly 64 hexadecimal digits.
bool irnLooksRight(const QString& irn)
{
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString t = irn.trimmed();
    return t.isEmpty() || hex64.match(t).hasMatch();
}

// Splits the text into groups of 16 characters joined by spaces for reading. A 64-character IRN
// gives four groups, a shorter last group is kept as it is, and an empty text gives an empty
// string.
QString irnGroups(const QString& irn)
{
    QStringList groups;
    for (qsizetype at = 0; at < irn.size(); at += 16)
        groups << irn.mid(at, 16);
    return groups.join(u' ');
}

// Tried in order: a parsed IRP reply fills the IRN, ack number and ack date; a reply the parser
// rejects reports its error and fills nothing; bare clipboard text that is a valid IRN fills only
// the IRN, without a message; anything else is an error.
IrnPaste pasteIrn(const QString& clipboard, const Doc& doc)
{
    IrnPaste out;
    const gst_export::IrnParse parsed = gst_export::parseIrpResponse(clipboard, doc);
    if (parsed.reply && parsed.error.isEmpty()) {
        // Blank reply fields become none, so fill() leaves those fields as they are.
        const auto take = [](const QString& v) { return v.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(v); };
        out.irn = take(parsed.reply->irn);
        out.ackNo = take(parsed.reply->ackNo);
        out.ackDate = take(parsed.reply->ackDate);
        // The portal's duplicate answer goes to the dialog for confirmation rather than being
        // filled at once.
        out.duplicate = parsed.duplicate;
        out.message = parsed.duplicate ? say("IRN was already generated; saved from the portal's reply")
                                       : say("Filled from the IRP response");
        return out;
    }
    if (!parsed.error.isEmpty()) {
        // A reply, but not one this bill can take: nothing is filled.
        out.message = i18n::tr(parsed.error);
        out.error = true;
        return out;
    }
    const QString text = clipboard.trimmed();
    // The empty test is needed because irnLooksRight accepts blank text. Without it an empty
    // clipboard would fill a blank IRN instead of reporting that nothing was found.
    if (!text.isEmpty() && irnLooksRight(text)) {
        out.irn = text;
        return out;
    }
    out.message = say("Clipboard has no IRN or IRP response");
    out.error = true;
    return out;
}

} // namespace gst_files

// ---- DocPicker ----

// The candidates with their ticks, read from the selection.
class DocPickerModel : public QAbstractListModel {
public:
    // The text that closes the bill's row ("Enter IRN", a vehicle number, …).
    static constexpr int TrailingRole = Qt::UserRole + 1;
    // Holds no copy of the bills. Every call reads the selection, so reset() must follow any
    // change to it.
    DocPickerModel(gst_files::DocSelection& selection, std::function<RowTrailing(const Doc&)> trailing, QObject* parent)
        : QAbstractListModel(parent), selection_(selection), trailing_(std::move(trailing))
    {
    }
    // Only a full reset is signalled, which redraws every row and every tick after a change.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(selection_.candidates().size());
    }
    // The row must be within the candidates, because at() does not check.
    [[nodiscard]] const Doc& doc(int row) const { return selection_.candidates().at(row); }
    // Worked out again on every call, so a changed vehicle number or IRN shows after the next
    // reset.
    [[nodiscard]] RowTrailing trailing(int row) const { return trailing_(doc(row)); }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Doc& d = doc(index.row());
        switch (role) {
        case Qt::DisplayRole: return QString(d.number + QStringLiteral(" · ") + partyOf(d));
        // The tick comes from the selection. Ticks change only through DocPicker::tap, not through
        // the view.
        case Qt::CheckStateRole: return selection_.isTicked(d.id) ? Qt::Checked : Qt::Unchecked;
        // The id that the delegate and the key filter hand to DocPicker::tap.
        case Qt::UserRole: return d.id;
        case TrailingRole: return trailing_(d).text;
        default: return {};
        }
    }
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Adds the checkable flag to the base flags so the check state is treated as a tick.
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

private:
    gst_files::DocSelection& selection_;
    std::function<RowTrailing(const Doc&)> trailing_;
};

namespace {

// Shared by the delegate's size hint and FullHeightList's height, so the two agree.
constexpr int pickerRowHeight = 62;

// Draws a bill: its box, number and party over type, date, GSTIN and the trailing text, the amount at
// the right. A tap on the box ticks, a tap on the trailing text reports it.
class DocPickerDelegate : public QStyledItemDelegate {
public:
    DocPickerDelegate(DocPickerModel* model, DocPicker* picker) : QStyledItemDelegate(picker), model_(model), picker_(picker) {}

    // Every row has the same fixed height and takes the full width it is given.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), pickerRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::Theme& t = theme::current();
        const Doc& d = model_->doc(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // A light tint under the row the mouse is over or the row that has focus.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
            p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.06));
        // A divider inset by 12 on each side runs above each row except the first.
        if (index.row() > 0) {
            p->setPen(t.divider);
            p->drawLine(r.left() + 12, r.top(), r.right() - 12, r.top());
        }
        const QRect box = boxRect(r);
        // Read through the model, so the box shows the selection's tick.
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        p->setPen(QPen(ticked ? t.scheme.primary : t.textMuted, 1.6));
        p->setBrush(ticked ? t.scheme.primary : Qt::transparent);
        p->drawRoundedRect(box, 4, 4);
        // The check mark is drawn at the device pixel ratio, inset one pixel inside the filled
        // box.
        if (ticked)
            p->drawPixmap(box.adjusted(1, 1, -1, -1), icons::pixmap(Icon::check, t.scheme.onPrimary, box.width() - 2, false,
                                                                    p->device()->devicePixelRatioF()));

        const QFont semi = t.font(t.size(theme::Text::bodyLarge), QFont::DemiBold);
        const QFont bold = t.font(t.size(theme::Text::bodyLarge), QFont::Bold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        const QString amount = calc::inr(d.total);
        const int left = box.right() + 14;
        const int right = r.right() - 14;
        const int amountWidth = QFontMetrics(bold).horizontalAdvance(amount);
        const int lineH = QFontMetrics(semi).height();
        const int smallH = QFontMetrics(small).height();
        const int top = r.center().y() - (lineH + smallH + 4) / 2;
        p->setFont(bold);
        p->setPen(t.text);
        p->drawText(QRect(right - amountWidth, top, amountWidth, lineH), Qt::AlignRight | Qt::AlignVCenter, amount);
        p->setFont(semi);
        // The name takes what the amount and a 12-pixel gap leave. It is elided with "…", and the
        // width stays at zero or more on narrow rows.
        const int firstWidth = std::max(0, right - amountWidth - 12 - left);
        p->drawText(QRect(left, top, firstWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(semi).elidedText(index.data().toString(), Qt::ElideRight, firstWidth));

        const RowTrailing trailing = model_->trailing(index.row());
        const QRect tr = trailingRect(r, trailing, small);
        // Short type label, date, and the party GSTIN when it is not blank, joined by " · ".
        QStringList parts{i18n::tr(d.type.shortLabel()), d.date.date().toString(QStringLiteral("dd MMM yyyy"))};
        if (!d.partyGstin.value_or(QString()).trimmed().isEmpty())
            parts.append(d.partyGstin->trimmed());
        p->setFont(small);
        p->setPen(t.textMuted);
        const int secondTop = top + lineH + 4;
        // The second line stops 10 pixels before the trailing part so the two never overlap.
        const int secondWidth = std::max(0, tr.left() - 10 - left);
        p->drawText(QRect(left, secondTop, secondWidth, smallH), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(parts.join(QStringLiteral(" · ")), Qt::ElideRight, secondWidth));
        // The icon is centred on the height of the second line. The text after it is shifted by
        // the icon plus 4.
        if (trailing.icon)
            p->drawPixmap(tr.left(), secondTop + (smallH - iconSize) / 2,
                          icons::pixmap(*trailing.icon, trailing.color, iconSize, false, p->device()->devicePixelRatioF()));
        p->setPen(trailing.color);
        p->drawText(QRect(tr.left() + (trailing.icon ? iconSize + 4 : 0), secondTop, tr.width(), smallH),
                    Qt::AlignLeft | Qt::AlignVCenter, trailing.text);
        p->restore();
    }

    // Only a mouse release acts, anywhere on the row. The trailing area is enlarged by 8 pixels
    // across and 6 down so it is easier to hit. Returning true keeps the view from handling the
    // click itself.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QFont small = theme::current().font(theme::current().size(theme::Text::bodySmall));
        const QRect trailing = trailingRect(option.rect, model_->trailing(index.row()), small).adjusted(-8, -6, 8, 6);
        picker_->tap(index.data(Qt::UserRole).toString(), trailing.contains(at));
        return true;
    }

    // An 18-pixel square, 14 pixels in from the left and centred vertically.
    [[nodiscard]] static QRect boxRect(const QRect& r) { return {r.left() + 14, r.center().y() - 9, 18, 18}; }
    // Where the trailing part (icon and text) sits: at the right end of the second line.
    [[nodiscard]] static QRect trailingRect(const QRect& r, const RowTrailing& trailing, const QFont& font)
    {
        const int w = QFontMetrics(font).horizontalAdvance(trailing.text) + (trailing.icon ? iconSize + 4 : 0);
        return {r.right() - 14 - w, r.center().y(), w, QFontMetrics(font).height()};
    }

private:
    static constexpr int iconSize = 14;
    DocPickerModel* model_;
    DocPicker* picker_;
};

// A list that shows all its rows, so the page around it scrolls.
class FullHeightList : public QListView {
public:
    using QListView::QListView;
    // As tall as all its rows plus 4, so the list never scrolls inside itself. It is zero high
    // with no model.
    [[nodiscard]] QSize sizeHint() const override
    {
        return {QListView::sizeHint().width(), model() ? model()->rowCount() * pickerRowHeight + 4 : 0};
    }
    // The minimum height equals the full height, so the layout cannot squeeze rows out of view.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

} // namespace

DocPicker::DocPicker(gst_files::DocSelection& selection, std::function<RowTrailing(const Doc&)> trailing, QWidget* parent)
    : QWidget(parent), selection_(selection)
{
    setObjectName(QStringLiteral("gst_doc_picker"));
    QVBoxLayout* box = nullptr;
    QFrame* frame = report_view::card(box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    all_ = new QCheckBox;
    all_->setObjectName(QStringLiteral("gst_doc_picker_all"));
    // A click may leave a state the selection does not hold. refresh() right after sets the real
    // state from allState().
    all_->setTristate(true);
    QFont bold = all_->font();
    bold.setBold(true);
    all_->setFont(bold);
    connect(all_, &QCheckBox::clicked, this, [this] {
        selection_.toggleAll();
        refresh();
        Q_EMIT changed();
    });
    box->addWidget(all_);
    box->addWidget(ui::divider());
    model_ = new DocPickerModel(selection, std::move(trailing), this);
    list_ = new FullHeightList;
    list_->setObjectName(QStringLiteral("gst_doc_picker_list"));
    ui::tabLeavesTable(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new DocPickerDelegate(model_, this));
    list_->setFrameShape(QFrame::NoFrame);
    // Scroll bars are off because the list is always as tall as its rows.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking is on so the delegate gets State_MouseOver and paints the hover tint.
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    // Space ticks the current bill from the keyboard; Enter opens its trailing action.
    list_->installEventFilter(this);
    box->addWidget(list_);
}

// A tap on the trailing part only reports the bill. A tap anywhere else flips its tick and
// redraws.
void DocPicker::tap(const QString& docId, bool onTrailing)
{
    if (onTrailing) {
        Q_EMIT trailingTapped(docId);
        return;
    }
    selection_.toggle(docId);
    refresh();
    Q_EMIT changed();
}

bool DocPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress && list_->currentIndex().isValid()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QString id = list_->currentIndex().data(Qt::UserRole).toString();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int row = list_->currentIndex().row();
            tap(id, key != Qt::Key_Space);
            // The current index is set again on the same row so the keyboard keeps its place,
            // because refresh() resets the model and clears it.
            list_->setCurrentIndex(model_->index(row));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// After a change the model resets so the ticks repaint. The geometry is updated because the list's
// height follows the row count. The "Select all" label shows the candidate count and its tri-state
// comes from the selection.
void DocPicker::refresh()
{
    model_->reset();
    list_->updateGeometry();
    all_->setText(say("Select all") + QStringLiteral(" (%1)").arg(selection_.candidates().size()));
    all_->setCheckState(Qt::CheckState(selection_.allState()));
}

// ---- GstFilePage ----

GstFilePage::GstFilePage(const AppContext& ctx, const QString& title, QWidget* parent)
    : QWidget(parent), ctx_(ctx), reader_(new BackgroundReader(ctx.state, this)), freshness_(new ui::Freshness(this))
{
    // Each change in freshness refreshes the subclass's buttons, which show "updating" while the
    // data is stale.
    connect(freshness_, &ui::Freshness::changed, this, [this] { updateActions(); });
    auto* body = new QWidget;
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    box->addWidget(new GstPeriodBar(ctx.state, false));
    box->addWidget(new GstinBanner(ctx));
    // The column that subclasses fill through column(), between the banners and the stretch.
    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    box->addLayout(column_);
    box->addStretch(1);
    // Back leaves the screen through the router.
    page_ = new AppPage(title, body, {.maxWidth = 1100, .onBack = [this] { ctx_.router.pop(); }});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(page_);
}

bool GstFilePage::busy() const
{
    return reader_->busy();
}

// The period picked now. While a load is running it can differ from shownPeriod(), which belongs
// to the data on screen.
GstPeriod GstFilePage::period() const
{
    return gst_period::gstPeriodProvider(ctx_.state).value();
}

bool GstFilePage::fresh() const
{
    return freshness_->fresh();
}

// Subclasses call this last in their constructors, because scheduling leads to load() and
// present(), which use their widgets. The scheduler reloads on data revision, business and period
// changes.
void GstFilePage::start()
{
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    auto& holder = gst_period::gstPeriodProvider(ctx_.state);
    // Each new period raises the generation, so DocSelection::load sets the preselected ticks
    // again instead of keeping the old ones.
    connect(&holder, &GstPeriodNotifier::changed, this, [this] { ++generation_; });
    scheduler->watch(&holder, &GstPeriodNotifier::changed);
    // The same three sources mark the page stale as soon as they change, before the new load
    // answers.
    freshness_->follow(&ctx_.state.rev(), &RevNotifier::changed);
    freshness_->follow(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    freshness_->follow(&holder, &GstPeriodNotifier::changed);
    scheduler->schedule();
}

void GstFilePage::reload()
{
    // Marks the page stale first, so even with no business the actions show as not current.
    freshness_->invalidate();
    // No business chosen: nothing is loaded and the page stays stale.
    const QString bizId = ctx_.state.bizId();
    if (bizId.isEmpty())
        return;
    // Only the newest load answers (the reader drops superseded ones), so its ticket and period are
    // those of the answer that comes.
    ticket_ = freshness_->ticket();
    loadPeriod_ = period();
    load(*reader_, bizId, loadPeriod_);
}

// Subclasses call this after presenting. Recording the period of the load keeps file names on the
// period the shown data came from.
void GstFilePage::answered()
{
    shownPeriod_ = loadPeriod_;
    freshness_->arrived(ticket_);
    updateActions();
}

// Placed in the outer layout, below the page and outside the body column. The cast relies on the
// outer QVBoxLayout set in the constructor.
void GstFilePage::setBottom(QWidget* bottom)
{
    bottom->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(bottom);
}

// ---- Gstr1JsonScreen ----

struct Gstr1JsonScreen::Result {
    std::shared_ptr<QTemporaryFile> file; // the compact text, written as it was made
    QString preview;                      // the indented text, cut after what the preview draws
    QStringList warnings;
    QStringList fixAt; // where each warning is mended
    // The period text the file was written for.
    QString fp;
    QString gstin;
    // Label and count pairs, in the same order as the six chips.
    QList<QPair<QString, qsizetype>> counts;
    // True when the period has no invoices and no notes, which shows the empty view instead of the
    // preview.
    bool empty = true;
    // Save and copy need this, because the check of the business GSTIN found no problem.
    bool gstinValid = false;
};

Gstr1JsonScreen::Gstr1JsonScreen(const AppContext& ctx, QWidget* parent) : GstFilePage(ctx, say("GSTR-1 JSON"), parent)
{
    setObjectName(QStringLiteral("gstr1_json_screen"));
    warnings_ = new WarningsCard;
    column()->addWidget(warnings_);
    QVBoxLayout* box = nullptr;
    column()->addWidget(report_view::card(box));
    fp_ = ui::label(QString());
    fp_->setObjectName(QStringLiteral("gstr1_json_fp"));
    gstin_ = ui::label(QString());
    gstin_->setObjectName(QStringLiteral("gstr1_json_gstin"));
    counts_ = new QWidget;
    counts_->setObjectName(QStringLiteral("gstr1_json_counts"));
    auto* countGrid = new QGridLayout(counts_);
    countGrid->setContentsMargins(0, 0, 0, 0);
    countGrid->setSpacing(8);
    // Six chips in two rows of three, filled by position from the result's counts.
    for (int i = 0; i < 6; ++i) {
        // Figures shown as chips; they are not choices, so they take no focus.
        auto* chip = new QPushButton;
        ui::setKind(chip, "chip");
        chip->setFocusPolicy(Qt::NoFocus);
        countGrid->addWidget(chip, i / 3, i % 3);
    }
    // An empty stretching column after the three chip columns keeps the chips at their natural
    // width on the left.
    countGrid->setColumnStretch(3, 1);
    box->addWidget(fp_);
    box->addWidget(gstin_);
    box->addWidget(counts_);
    split_ = new QCheckBox(say("Split HSN into B2B and B2C"));
    split_->setObjectName(QStringLiteral("gstr1_json_split"));
    // The split changes the file's HSN tables, so the file is made again with the new setting.
    connect(split_, &QCheckBox::toggled, this, [this](bool on) {
        splitHsn_ = on;
        reload();
    });
    box->addWidget(split_);
    auto* splitHint = ui::label(say("Turn on if the portal offline tool asks for separate B2B / B2C HSN tables."), "caption");
    splitHint->setWordWrap(true);
    box->addWidget(splitHint);
    auto* buttons = new QHBoxLayout;
    save_ = ui::filledButton(say("Save / share JSON"), Icon::download);
    save_->setObjectName(QStringLiteral("gstr1_json_save"));
    connect(save_, &QPushButton::clicked, this, &Gstr1JsonScreen::save);
    copy_ = ui::outlinedButton(say("Copy"), Icon::clipboard);
    copy_->setObjectName(QStringLiteral("gstr1_json_copy"));
    connect(copy_, &QPushButton::clicked, this, &Gstr1JsonScreen::copy);
    buttons->addWidget(save_);
    buttons->addWidget(copy_);
    buttons->addStretch(1);
    box->addLayout(buttons);
    auto* hint = ui::label(say("Upload: GST portal → Returns → GSTR-1 → Prepare offline → Upload, or open it in the GST offline tool."),
                           "caption");
    hint->setWordWrap(true);
    box->addWidget(hint);

    emptyView_ = new EmptyState(Icon::receipt, say("No sales in this period"), {.message = say("Pick another month or quarter.")});
    emptyView_->setObjectName(QStringLiteral("gstr1_json_empty"));
    column()->addWidget(emptyView_);
    previewBox_ = new QWidget;
    auto* previewColumn = new QVBoxLayout(previewBox_);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(new SectionTitle(say("Preview")));
    preview_ = new CodePreview(previewChars);
    previewColumn->addWidget(preview_);
    column()->addWidget(previewBox_);
    // Both stay hidden until the first answer decides which one shows.
    emptyView_->hide();
    previewBox_->hide();
    // Sets the buttons' state before any data arrives. start() then begins the first load.
    updateActions();
    start();
}

// Named for the period shown, not the one being loaded.
QString Gstr1JsonScreen::fileName() const
{
    const auto business = ctx_.state.biz();
    return gst_files::portalFileName(QStringLiteral("GSTR1_"), business.get(), shownPeriod());
}

// Save needs a non-empty file and a valid GSTIN. Copy needs only the valid GSTIN. Both show as
// updating while the page is stale.
void Gstr1JsonScreen::updateActions()
{
    ui::showUpdating(save_, !fresh(), !empty_ && gstinValid_);
    ui::showUpdating(copy_, !fresh(), gstinValid_);
}

void Gstr1JsonScreen::load(BackgroundReader& reader, const QString& bizId, const GstPeriod& period)
{
    reader.run<Result>(
        [bizId, period, split = splitHsn_](Repo& repo) {
            const Gstr1 g = gst_export::gstr1Of(repo, bizId, period.from, period.to);
            Result r;
            // A year's file is written out as it is made; only the start of the indented text is kept.
            r.file = std::make_shared<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("gstr1-XXXXXX.json")));
            // A file that cannot be opened or written throws, with the file's error text as the
            // reason.
            if (!r.file->open())
                throw std::runtime_error(r.file->errorString().toStdString());
            QBuffer preview;
            preview.open(QIODevice::WriteOnly);
            {
                PortalJsonWriter compact(*r.file);
                // Indented by 2 and cut one character past the preview size. present() can then
                // tell from the length whether the preview was cut.
                PortalJsonWriter pretty(preview, 2, previewChars + 1);
                // One pass of the writer feeds both outputs. The scope ends the writers before the
                // file is flushed.
                PortalJsonTee both(compact, pretty);
                gst_export::writeGstr1(g, period.fp(), split, both);
            }
            if (!r.file->flush() || r.file->error() != QFileDevice::NoError)
                throw std::runtime_error(r.file->errorString().toStdString());
            r.file->close();
            r.file->moveToThread(QCoreApplication::instance()->thread()); // the screen's thread lets it go
            r.preview = QString::fromUtf8(preview.data());
            r.warnings = g.warningsFor(split);
            // One place to mend for each warning, in the same order, chosen for the same split
            // setting.
            r.fixAt = gst_problems::fixLocations(r.warnings, g.warningDocsFor(split));
            r.fp = period.fp();
            r.gstin = g.book->gstin();
            r.gstinValid = gst_export::businessGstinProblem(r.gstin).isEmpty();
            r.counts = {{QStringLiteral("B2B"), qsizetype(g.b2b.size())},   {QStringLiteral("B2CL"), qsizetype(g.b2cl.size())},
                        {QStringLiteral("B2CS"), g.b2cs.size()},            {QStringLiteral("CDNR"), qsizetype(g.cdnr.size())},
                        {QStringLiteral("CDNUR"), qsizetype(g.cdnur.size())}, {QStringLiteral("HSN"), g.hsnAll().size()}};
            // Only invoices and notes count, so a period with neither shows as empty whatever the
            // tables hold.
            r.empty = g.invoices == 0 && g.notes == 0;
            return r;
        },
        [this](Result r) {
            // answered() runs after present(), so the button update it triggers sees the new empty
            // and GSTIN flags.
            present(r);
            answered();
            Q_EMIT loaded();
        },
        [this](const QString& error) { ui::showMessage(this, say("Something went wrong") + QStringLiteral(": ") + error); });
}

// Replacing the shared pointer lets the previous temporary file go once nothing else holds it.
void Gstr1JsonScreen::present(const Result& r)
{
    file_ = r.file;
    warnings_->setWarnings(r.warnings);
    warnings_->setTargets(ctx_, r.fixAt);
    fp_->setText(say("Return period (fp)") + QStringLiteral(": ") + r.fp);
    gstin_->setText(QStringLiteral("GSTIN: ") + (r.gstin.isEmpty() ? QStringLiteral("—") : r.gstin));
    const QList<QPushButton*> chips = counts_->findChildren<QPushButton*>();
    // The chips are found in the order they were made, matching the order of the counts. The loop
    // stops at the shorter of the two lists.
    for (qsizetype i = 0; i < chips.size() && i < r.counts.size(); ++i)
        chips[i]->setText(r.counts[i].first + QStringLiteral(": ") + QString::number(r.counts[i].second));
    empty_ = r.empty;
    gstinValid_ = r.gstinValid;
    emptyView_->setVisible(r.empty);
    previewBox_->setVisible(!r.empty);
    // The second argument is true when the preview text is complete, that is, no longer than the
    // preview size.
    preview_->setText(r.empty ? QString() : r.preview, r.preview.size() <= previewChars);
}

void Gstr1JsonScreen::save()
{
    // The same conditions as the button's, for when save is reached while the page is stale or the
    // file empty.
    if (!fresh() || empty_ || !gstinValid_)
        return;
    report_view::shareText(this, ctx_, compact(), fileName());
}

QString Gstr1JsonScreen::compact() const
{
    // The compact text is read back whole from the temporary file. With no file, or one that will
    // not open, it is empty.
    if (!file_)
        return {};
    QFile file(file_->fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void Gstr1JsonScreen::copy()
{
    // Copy does not require a non-empty file, only fresh data and a valid GSTIN.
    if (!fresh() || !gstinValid_)
        return;
    QApplication::clipboard()->setText(compact());
    ui::toast(this, say("Copied"));
}

// ---- JsonResultPage ----

JsonResultPage::JsonResultPage(const AppContext& ctx, const QString& title, const ExportResult& result,
                               const QString& fileName, const QString& hint, QWidget* parent)
    : QWidget(parent), ctx_(ctx), compact_(result.compact()), fileName_(fileName)
{
    setObjectName(QStringLiteral("gst_json_result"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QStringList problems = gst_files::problemLines(result);
    auto* warnings = new WarningsCard;
    warnings->setObjectName(QStringLiteral("gst_json_problems"));
    warnings->setWarnings(problems, say("Fix these before upload"));
    // Each problem opens where it is fixed; the file is made again afterwards, so this page closes.
    QStringList fixAt;
    // Built in the same order as problemLines, so each target matches its line. A bill that no
    // longer exists gives no party to the fix location.
    for (const DocProblems& d : result.problems) {
        const std::optional<Doc> doc = ctx_.state.repo().doc(d.docId);
        for (const QString& p : d.problems)
            fixAt << gst_problems::fixLocation(p, d.docId, doc ? doc->partyId : std::nullopt);
    }
    warnings->setTargets(ctx_, fixAt);
    column->addWidget(warnings);
    // The green card appears only when there is nothing to fix.
    if (problems.isEmpty()) {
        auto* ok = new QFrame;
        ok->setObjectName(QStringLiteral("gst_json_ok"));
        ok->setStyleSheet(QStringLiteral("QFrame#gst_json_ok { background: %1; border-radius: %2px; }")
                              .arg(theme::withAlpha(QColor::fromRgba(green), 0.08).name(QColor::HexArgb))
                              .arg(theme::current().metrics.cardRadius));
        auto* row = new QHBoxLayout(ok);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(new ui::IconView(Icon::verified, 22, QColor::fromRgba(green)));
        row->addWidget(ui::label(say("No problems found")), 1);
        column->addWidget(ok);
    }
    QVBoxLayout* box = nullptr;
    column->addWidget(report_view::card(box));
    auto* name = ui::textLabel(fileName, theme::Text::titleSmall, QFont::Bold);
    name->setObjectName(QStringLiteral("gst_json_file_name"));
    name->setWordWrap(true);
    box->addWidget(name);
    auto* hintLabel = ui::label(hint, "muted");
    hintLabel->setWordWrap(true);
    box->addWidget(hintLabel);
    auto* buttons = new QHBoxLayout;
    auto* save = ui::filledButton(say("Save / share JSON"), Icon::download);
    save->setObjectName(QStringLiteral("gst_json_save"));
    connect(save, &QPushButton::clicked, this, &JsonResultPage::save);
    auto* copy = ui::outlinedButton(say("Copy"), Icon::clipboard);
    copy->setObjectName(QStringLiteral("gst_json_copy"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(compact_);
        ui::toast(this, say("Copied"));
    });
    buttons->addWidget(save);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    box->addLayout(buttons);
    column->addWidget(new SectionTitle(say("Preview")));
    // The preview is limited to 20000 characters of the indented text.
    auto* preview = new CodePreview(20000);
    preview->setText(result.pretty());
    column->addWidget(preview);
    column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page is shown in an overlay, so Back closes the top overlay instead of popping the
    // router.
    outer->addWidget(new AppPage(title, body, {.maxWidth = 1100, .onBack = [this] {
                                                   if (auto* overlay = ui::topOverlay(this))
                                                       overlay->dismiss();
                                               }}));
}

void JsonResultPage::save()
{
    // Shares the compact text taken from the result when the page was built.
    report_view::shareText(this, ctx_, compact_, fileName_);
}

// ---- PortalBillsScreen ----

PortalBillsScreen::PortalBillsScreen(const AppContext& ctx, Kind kind, QWidget* parent)
    : GstFilePage(ctx, kind == Kind::eway ? say("E-way bill JSON") : say("E-invoice JSON"), parent),
      kind_(kind),
      selection_(kind == Kind::eway ? gst_files::DocSelection::Preselect([](const Doc& d) { return d.total >= ewayLimit; })
                                    : gst_files::DocSelection::Preselect([](const Doc& d) { return !hasIrn(d); }))
{
    setObjectName(kind == Kind::eway ? QStringLiteral("eway_screen") : QStringLiteral("einvoice_screen"));
    // A separate reader for making files, so building one does not count as loading. creating()
    // reads its busy state.
    maker_ = new BackgroundReader(ctx.state, this);
    note_ = ui::label(QString(), "muted");
    note_->setObjectName(QStringLiteral("gst_bills_note"));
    note_->setWordWrap(true);
    column()->addWidget(note_);
    // E-way rows end with the vehicle number, or "No vehicle" in amber. E-invoice rows show
    // whether an IRN is saved.
    auto trailing = kind == Kind::eway ? std::function<RowTrailing(const Doc&)>([](const Doc& d) {
        const QString vehicle = gst_export::extraText(d.extra, u"vehicle_no").trimmed();
        return vehicle.isEmpty() ? RowTrailing{say("No vehicle"), QColor::fromRgba(amber)}
                                 : RowTrailing{vehicle, theme::current().text};
    })
                                       : std::function<RowTrailing(const Doc&)>([](const Doc& d) {
                                             return hasIrn(d) ? RowTrailing{say("IRN saved"), QColor::fromRgba(green), Icon::verified}
                                                              : RowTrailing{say("Enter IRN"), theme::current().scheme.primary, Icon::edit};
                                         });
    picker_ = new DocPicker(selection_, trailing);
    connect(picker_, &DocPicker::changed, this, &PortalBillsScreen::showCount);
    // Only the e-invoice screen connects the trailing tap, which opens the IRN dialog for that
    // bill.
    if (kind == Kind::einvoice)
        connect(picker_, &DocPicker::trailingTapped, this, &PortalBillsScreen::openIrn);
    column()->addWidget(picker_);
    empty_ = kind == Kind::eway
                 ? new EmptyState(Icon::truck, say("No invoices or challans in this period"),
                                  {.message = say("Pick another month or quarter.")})
                 : new EmptyState(Icon::receipt, say("No B2B invoices in this period"),
                                  {.message = say("E-invoices are only for sales to GST-registered buyers.")});
    empty_->setObjectName(QStringLiteral("gst_bills_empty"));
    column()->addWidget(empty_);
    create_ = ui::filledButton(QString(), Icon::download);
    create_->setObjectName(QStringLiteral("gst_bills_create"));
    connect(create_, &QPushButton::clicked, this, &PortalBillsScreen::create);
    auto* bottom = new QWidget;
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(16, 8, 16, 12);
    row->addWidget(create_);
    setBottom(bottom);
    // Hidden until the first answer decides between the list and the empty view.
    picker_->hide();
    empty_->hide();
    create_->hide();
    start();
}

void PortalBillsScreen::load(BackgroundReader& reader, const QString& bizId, const GstPeriod& period)
{
    const bool eway = kind_ == Kind::eway;
    reader.run<QList<Doc>>(
        [bizId, period, eway](Repo& repo) {
            return eway ? gst_export::ewayCandidates(repo, bizId, period.from, period.to)
                        : gst_export::einvoiceCandidates(repo, bizId, period.from, period.to);
        },
        [this](QList<Doc> docs) {
            present(std::move(docs));
            answered();
            Q_EMIT loaded();
        },
        [this](const QString& error) { ui::showMessage(this, say("Something went wrong") + QStringLiteral(": ") + error); });
}

void PortalBillsScreen::present(QList<Doc> candidates)
{
    // Passes the period generation so the ticks are reset only when the period has changed since
    // the last load.
    selection_.load(std::move(candidates), periodGeneration());
    const bool any = !selection_.candidates().isEmpty();
    if (kind_ == Kind::eway) {
        note_->setText(say("Bills of ₹50,000 or more are selected. Vehicle no., transporter, mode and distance come from the transport details saved on each bill."));
    } else {
        // Counts the candidates that already have an IRN, for the "saved / total" note.
        qsizetype withIrn = 0;
        for (const Doc& d : selection_.candidates())
            withIrn += hasIrn(d) ? 1 : 0;
        note_->setText(say("B2B invoices and credit notes to buyers with a GSTIN.") + QLatin1Char(' ') + say("IRN saved")
                       + QStringLiteral(": ") + QString::number(withIrn) + QStringLiteral(" / ")
                       + QString::number(selection_.candidates().size()));
    }
    // With no candidates the empty view replaces the list and the create button.
    picker_->setVisible(any);
    empty_->setVisible(!any);
    create_->setVisible(any);
    picker_->refresh();
    showCount();
}

void PortalBillsScreen::showCount()
{
    const qsizetype n = selection_.chosen().size();
    // The button shows how many bills will go into the file, e.g. "Create JSON (3)".
    create_->setText(say("Create JSON") + QStringLiteral(" (%1)").arg(n));
    updateActions();
}

void PortalBillsScreen::updateActions()
{
    // Enabled only when at least one bill is chosen. It also shows as busy while a file is being
    // made.
    ui::showUpdating(create_, !fresh(), !selection_.chosen().isEmpty(), creating());
}

bool PortalBillsScreen::creating() const
{
    return maker_->busy();
}

void PortalBillsScreen::create()
{
    // Blocks a second build while one is running, and any build from stale data.
    if (!fresh() || creating())
        return;
    const QStringList ids = selection_.chosen();
    const QString bizId = ctx_.state.bizId();
    if (ids.isEmpty() || bizId.isEmpty())
        return;
    const bool eway = kind_ == Kind::eway;
    // Taken when the button is pressed, so the file name matches the bills that were listed.
    const GstPeriod period = shownPeriod();
    // A thousand bills take a moment to turn into a file: built beside the window, which keeps painting.
    maker_->run<ExportResult>(
        [bizId, ids, eway](Repo& repo) {
            return eway ? gst_export::buildEwayJson(repo, bizId, ids) : gst_export::buildEinvoiceJson(repo, bizId, ids);
        },
        [this, period](ExportResult result) {
            // The maker has finished, so the button leaves its busy state before the page opens.
            updateActions();
            // Opening the page is guarded, so a failure there shows "Something went wrong" instead
            // of escaping the callback.
            ui::guard(this, say("Something went wrong"), [&] { opened(result, period); });
        },
        [this](const QString& error) {
            updateActions();
            ui::showMessage(this, say("Something went wrong") + QStringLiteral(": ") + error);
        });
    // The run has started, so the button shows as busy right away.
    updateActions();
}

void PortalBillsScreen::opened(const ExportResult& result, const GstPeriod& period)
{
    const auto business = ctx_.state.biz();
    const bool eway = kind_ == Kind::eway;
    // The prefix is EWB_ for e-way bills and EINV_ for e-invoices, followed by the GSTIN and the
    // period.
    const QString name = gst_files::portalFileName(eway ? QStringLiteral("EWB_") : QStringLiteral("EINV_"), business.get(), period);
    const QString hint =
        eway ? say("Upload on https://ewaybillgst.gov.in → e-Way Bill → Generate Bulk.")
             : say("Upload on https://einvoice1.gst.gov.in (or the IRP bulk tool). Then enter the IRN, Ack no and Ack date for each bill here.");
    auto* page = new JsonResultPage(ctx_, eway ? say("E-way bill JSON") : say("E-invoice JSON"), result, name, hint);
    // Shown as a full page over the screen. The page's Back dismisses it.
    auto* overlay = new ui::Overlay(this, page, ui::Overlay::Options{.placement = ui::Overlay::Placement::page});
    overlay->open();
}

void PortalBillsScreen::openIrn(const QString& docId)
{
    // The bill is looked up among the current candidates. An id no longer listed opens nothing.
    for (const Doc& d : selection_.candidates())
        if (d.id == docId) {
            IrnDialog::open(this, ctx_, d);
            return;
        }
}

// ---- IrnDialog ----

IrnDialog::IrnDialog(const AppContext& ctx, const Doc& doc) : ctx_(ctx), doc_(doc)
{
    setObjectName(QStringLiteral("irn_dialog"));
}

IrnDialog* IrnDialog::open(QWidget* screen, const AppContext& ctx, const Doc& doc)
{
    auto* dialog = new IrnDialog(ctx, doc);
    ui::DialogParts parts = ui::dialogParts(say("IRN for") + QLatin1Char(' ') + doc.number);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* paste = ui::textButton(say("Paste IRP response"), Icon::clipboard);
    paste->setObjectName(QStringLiteral("irn_paste"));
    connect(paste, &QPushButton::clicked, dialog, &IrnDialog::paste);
    column->addWidget(paste, 0, Qt::AlignLeft);
    // Each field starts from the bill's saved extra text under its key, so the dialog shows what
    // is stored.
    const auto field = [&](const QString& label, const QString& key, const QString& hint, const char* name) {
        column->addWidget(ui::label(label, "fieldLabel"));
        auto* edit = new QLineEdit(gst_export::extraText(doc.extra, key));
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(hint);
        column->addWidget(edit);
        return edit;
    };
    dialog->irn_ = field(QStringLiteral("IRN"), QStringLiteral("irn"), say("64-character IRN"), "irn_irn");
    dialog->irnWarning_ = ui::label(say("IRN should be 64 letters/numbers."), "error");
    dialog->irnWarning_->setObjectName(QStringLiteral("irn_warning"));
    column->addWidget(dialog->irnWarning_);
    dialog->ackNo_ = field(say("Ack no"), QStringLiteral("ack_no"), QString(), "irn_ack_no");
    // The acknowledgement number accepts digits only.
    dialog->ackNo_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), dialog->ackNo_));
    dialog->ackDate_ = field(say("Ack date"), QStringLiteral("ack_date"), QStringLiteral("yyyy-MM-dd HH:mm:ss"), "irn_ack_date");
    // The warning shows while a non-blank IRN is not 64 hexadecimal digits. It is run once at the
    // start for the saved value.
    const auto warn = [dialog] { dialog->irnWarning_->setVisible(!gst_files::irnLooksRight(dialog->irn_->text())); };
    connect(dialog->irn_, &QLineEdit::textChanged, dialog, warn);
    warn();
    parts.body->addWidget(dialog);

    auto* overlay = new ui::Overlay(screen, parts.content, {.maxWidth = 480});
    overlay->setObjectName(QStringLiteral("irn_overlay"));
    // Kept for store(), which closes this overlay and reaches the screen beneath it.
    dialog->overlay_ = overlay;
    auto* cancel = ui::textButton(say("Cancel"));
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    connect(cancel, &QPushButton::clicked, overlay, &ui::Overlay::dismiss);
    auto* save = ui::filledButton(say("Save"));
    save->setObjectName(QStringLiteral("dialog_ok"));
    connect(save, &QPushButton::clicked, dialog, &IrnDialog::save);
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(save);
    overlay->open();
    return dialog;
}

void IrnDialog::paste()
{
    const gst_files::IrnPaste filled = gst_files::pasteIrn(QApplication::clipboard()->text(), doc_);
    // The portal refused a second IRN and named the one it holds: an IRN the owner has not seen yet,
    // so it is shown with the bill it goes on and stored only once confirmed.
    if (filled.duplicate) {
        confirmRegistered(filled);
        return;
    }
    // Fills what the clipboard gave, then shows the message, marked as an error when pasteIrn
    // failed. A bare IRN has no message and shows no toast.
    fill(filled);
    if (!filled.message.isEmpty())
        ui::toast(this, filled.message, filled.error);
}

void IrnDialog::fill(const gst_files::IrnPaste& filled)
{
    // Only values that are present replace a field. Missing ones leave what the user typed.
    if (filled.irn)
        irn_->setText(*filled.irn);
    if (filled.ackNo)
        ackNo_->setText(*filled.ackNo);
    if (filled.ackDate)
        ackDate_->setText(*filled.ackDate);
}

void IrnDialog::confirmRegistered(const gst_files::IrnPaste& filled)
{
    // The IRN is shown in groups of 16 so it can be checked against the bill before saving.
    QStringList lines{say("Bill") + QStringLiteral(": ") + doc_.number,
                      QStringLiteral("IRN: ") + gst_files::irnGroups(filled.irn.value_or(QString())),
                      say("Ack no") + QStringLiteral(": ") + filled.ackNo.value_or(QString()),
                      say("Ack date") + QStringLiteral(": ") + filled.ackDate.value_or(QString())};
    // The confirmation may answer after the dialog is gone, so the pointer is checked before use.
    QPointer<IrnDialog> self(this);
    ui::confirm(this, say("The portal already has an IRN for this bill. Save it?"), say("Save IRN"),
                [self, filled](bool yes) {
                    if (!self || !yes)
                        return;
                    self->fill(filled);
                    // Fills and saves in one step, using the message pasteIrn gave for a
                    // duplicate.
                    self->store(filled.message);
                },
                {.message = lines.join(u'\n')});
}

void IrnDialog::save()
{
    // A blank IRN is saved as a removal, and the message says so.
    store(irn_->text().trimmed().isEmpty() ? say("IRN removed") : say("IRN saved"));
}

void IrnDialog::store(const QString& message)
{
    // The guard shows "Could not save" on failure and returns false. The dialog then stays open
    // with its fields.
    const bool ok = ui::guard(this, say("Could not save"), [this] {
        gst_export::saveIrn(ctx_.state.repo(), doc_.id, irn_->text(), ackNo_->text(), ackDate_->text());
    });
    if (!ok)
        return;
    // The screen under the overlay is taken before the overlay finishes, so the toast appears on
    // the screen.
    QWidget* screen = overlay_->parentWidget();
    overlay_->finish(true);
    ui::toast(screen, message);
}
