/*
 * Builds four settings panes: a recycle bin of deleted records with restore and permanent delete,
 * an audit log filtered by entity chips and a search box, a keyboard-shortcut reference and an
 * about page. The bin and the log read their rows from the repository when built and again
 * whenever ui::watchRev fires for the app state, then rebuild their view from those rows. The bin
 * redraws by swapping one whole content widget, carrying keyboard focus across through object
 * names and properties set on each control. It also asks a BackgroundReader ahead of time which
 * drawn entries a restore would refuse. Permanent removals pass a confirm dialog and then the
 * owner PIN gate that buildRecycleBinSection hands in.
 */
#include "features/settings/miscsections.h"

#include "core/brand_info.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/settings/sectionrules.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/flowlayout.h"
#include "ui/controls/refusalnote.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {

namespace {

// Sends each English literal in this file, read as UTF-8, through i18n::tr, so the "₹" and "·" in
// texts survive.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// The bin's rows come from the books in English ("Credit Note CN-1", "Cash sale · ₹590.00", "Party
// 98…"): the kind of record a text leads with reads in the owner's language, the number, name or amount
// after it as it is. Only the texts the books compose are touched: an item or party keeps its own name.
QString leadIn(const QString& text, const QStringList& kinds, QStringView after)
{
    // Kinds are tried in order and the first match wins, so longer kinds must come before their
    // prefixes. A kind matches only as the whole text or when followed by the separator. With
    // kinds {"Purchase Order", "Purchase"} and " ", "Purchase Order PO-7" becomes tr("Purchase
    // Order") + " PO-7", while "Purchased goods" is left alone.
    for (const QString& kind : kinds)
        if (text == kind || text.startsWith(kind + after))
            return i18n::tr(kind) + text.mid(kind.size());
    // No kind leads the text, so it comes back untranslated.
    return text;
}

QString binTitle(const Row& entry)
{
    // The longer kind first: "Purchase Order" before "Purchase".
    static const QStringList kinds = [] {
        // Built once on first call: the two kinds that are not documents, plus each DocType's
        // short label.
        QStringList out{QStringLiteral("Payment"), QStringLiteral("Expense")};
        for (const DocType type : DocType::values())
            out << type.shortLabel();
        // Sorting by descending length is what makes leadIn try "Purchase Order" before
        // "Purchase". std::sort is not stable, so kinds of equal length keep no set order.
        std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return out;
    }();
    const QString title = entry.value(u"title").toString();
    const QString table = entry.value(u"table").toString();
    // Party and item titles are names the owner typed, shown exactly as stored.
    if (table == u"parties" || table == u"items")
        return title;
    return leadIn(title, kinds, u" ");
}

QString binSubtitle(const Row& entry)
{
    // Each table has its own leading word and separator. A document's subtitle joins kind and
    // amount with " · ", so "Cash sale · ₹590.00" becomes tr("Cash sale") + " · ₹590.00".
    const QString subtitle = entry.value(u"subtitle").toString();
    const QString table = entry.value(u"table").toString();
    if (table == u"documents")
        return leadIn(subtitle, {QStringLiteral("Cash sale")}, u" · ");
    if (table == u"parties")
        return leadIn(subtitle, {QStringLiteral("Party")}, u" ");
    if (table == u"items")
        return leadIn(subtitle, {QStringLiteral("Item")}, u" ");
    // Payments, expenses and any other table keep their subtitle untranslated.
    return subtitle;
}

// A row of a settings card: leading icon, a title and lines under it, trailing controls.
QWidget* cardRow(QWidget* leading, const QString& title, const QStringList& lines, const QList<QWidget*>& trailing,
                 bool boldTitle = false, QWidget* below = nullptr)
{
    // The caller's leading, trailing and below widgets are added to this row's layouts, which
    // makes the row their parent.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 8, 10);
    line->setSpacing(12);
    // The leading widget is optional. It is aligned to the top so it stays beside the title when
    // the lines under it wrap.
    if (leading)
        line->addWidget(leading, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* head = boldTitle ? ui::textLabel(title, theme::Text::titleSmall, QFont::DemiBold) : ui::label(title);
    head->setWordWrap(true);
    texts->addWidget(head);
    for (const QString& text : lines) {
        QLabel* sub = ui::label(text, "caption");
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    // The below widget sits in the text column under the caption lines. The bin puts its refusal
    // or "already gone" note here.
    if (below)
        texts->addWidget(below);
    // Stretch factor 1 gives the text column all spare width, so the trailing controls keep their
    // natural size at the right edge.
    line->addLayout(texts, 1);
    for (QWidget* w : trailing)
        line->addWidget(w);
    return row;
}

// Puts a divider between neighbouring rows, with none before the first or after the last. Three
// rows give row, divider, row, divider, row, and an empty list stays empty.
QList<QWidget*> divided(const QList<QWidget*>& rows)
{
    QList<QWidget*> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out.append(ui::divider());
        out.append(rows[i]);
    }
    return out;
}

// Picks the icon from the entry's source table. Any table not named here gets the clipboard icon.
Icon binIcon(const QString& table)
{
    if (table == u"documents")
        return Icon::receipt;
    if (table == u"parties")
        return Icon::people;
    if (table == u"items")
        return Icon::inventory;
    if (table == u"payments")
        return Icon::wallet;
    if (table == u"expenses")
        return Icon::paymentOut;
    return Icon::clipboard;
}

std::pair<Icon, QColor> auditLook(const QString& action)
{
    // Creations are green, edits amber, removals and cancellations red, and restores
    // brand-coloured. AuditMark::other leaves the switch and gets the amber history icon.
    switch (auditMark(action)) {
    case AuditMark::create: return {Icon::add, QColor(theme::fixed::green)};
    case AuditMark::edit: return {Icon::edit, QColor(theme::fixed::amber)};
    case AuditMark::remove: return {Icon::trash, QColor(theme::fixed::red)};
    case AuditMark::cancel: return {Icon::close, QColor(theme::fixed::red)};
    case AuditMark::restore: return {Icon::salesReturn, QColor(theme::fixed::brand)};
    case AuditMark::other: break;
    }
    return {Icon::history, QColor(theme::fixed::amber)};
}

// One audit entry: the action's icon, the summary, and the kind and time in grey under it, with a
// thin line between entries.
class AuditRowDelegate : public QStyledItemDelegate {
public:
    // One fixed height serves both sizeHint and AuditSection::show_, which sizes the list as rows
    // × 60 px. The list's uniform item sizes rely on it too.
    static constexpr int rowHeight = 60;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Width follows the view and height ignores the content, because both lines are elided
        // rather than wrapped.
        return {option.rect.width(), rowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const QWidget* view = option.widget;
        // Palette and font come from the list widget when there is one, so rows follow the pane's
        // theme rather than the item's style option.
        const QPalette palette = view ? view->palette() : option.palette;
        p->save();
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // A 20 px icon, 16 px in from the left and centred vertically in the row.
        icon.paint(p, QRect(r.left() + 16, r.top() + (r.height() - 20) / 2, 20, 20));
        // Text starts after the 16 px margin, the 20 px icon and a 14 px gap, so 50 px from the
        // row's left. Its width keeps 16 px free on the right.
        const int textLeft = r.left() + 16 + 20 + 14;
        const int textWidth = r.right() - 16 - textLeft;
        QFont title = view ? view->font() : option.font;
        p->setFont(title);
        p->setPen(palette.color(QPalette::WindowText));
        const QFontMetrics fm(title);
        // The summary (DisplayRole) is the top line, 10 px below the row's top, cut with an
        // ellipsis when too wide.
        p->drawText(QRect(textLeft, r.top() + 10, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
        QFont small = title;
        // The grey line's font is 12/14 of the title's pixel size, never under 10. A 14 px title
        // gives 12 px, while an 11 px title gives qRound(9.43) = 9, raised to 10. A font set in
        // points has pixelSize -1, so 12 is used.
        small.setPixelSize(std::max(10, qRound(title.pixelSize() > 0 ? title.pixelSize() * 12.0 / 14.0 : 12)));
        p->setFont(small);
        p->setPen(QColor(theme::fixed::grey));
        const QFontMetrics sm(small);
        // The second line sits 12 px below the top plus the title's height. It shows the UserRole
        // text that show_ sets: entity label and time.
        p->drawText(QRect(textLeft, r.top() + 12 + fm.height(), textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight, textWidth));
        // Every row but the last gets a 1 px separator along its bottom edge, in the text colour
        // at 12% opacity.
        if (index.row() + 1 < index.model()->rowCount()) {
            QColor line = palette.color(QPalette::WindowText);
            line.setAlphaF(0.12);
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
        }
        // Undoes the font and pen changes so the next row starts from the painter's original
        // state.
        p->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Recycle bin

RecycleBinSection::RecycleBinSection(const AppContext& ctx, QString businessId, OwnerPinGate gate, QWidget* parent)
    : QWidget(parent), ctx_(ctx), businessId_(std::move(businessId)), gate_(std::move(gate)),
      reader_(new BackgroundReader(ctx_.state, this))
{
    // findChild and the tests locate the bin's controls through this and the per-row object names
    // that draw sets.
    setObjectName(QStringLiteral("bin_section"));
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);
    body_->addWidget(new HelpText(tx("Deleted bills, items, parties, payments and expenses wait here for 30 days. "
                                     "Restoring puts back their stock and account entries; a restored bill comes back "
                                     "unpaid, and a restored payment is set against the oldest unpaid bills.")));
    // Each revision of the app state re-reads the bin, so records deleted or restored anywhere
    // show up here.
    ui::watchRev(this, ctx_.state, [this] { reload(); });
    reload();
}

RecycleBinSection::~RecycleBinSection() = default;

void RecycleBinSection::reload()
{
    // Replaces the entries and draws them. Known outlooks are kept across reloads, so a refusal a
    // failed restore recorded survives the redraw.
    entries_ = ctx_.state.repo().recycleBin(businessId_);
    draw();
    foreseeRefusals();
}

void RecycleBinSection::showMore()
{
    // The count drawn now is also the index of the first new row. With 20 shown, shown_ grows by
    // pageSize and focus goes to bin_delete_20 if that row exists.
    const qsizetype first = shownCount();
    shown_ = first + pageSize;
    draw();
    // Focus moves to the first new entry's Delete button, since the Show more button that had it
    // was destroyed with the old content.
    if (QWidget* next = content_->findChild<QWidget*>(QStringLiteral("bin_delete_%1").arg(first)))
        putFocus(FocusSpot{next->property("binEntry").toString(), first, QStringLiteral("delete")});
    // The rows just revealed need their outlook too.
    foreseeRefusals();
}

void RecycleBinSection::foreseeRefusals()
{
    // The restore's own check, asked by plain reads on the reader's connection for the drawn entries
    // only, one after another: a redraw or a closed bin stops it between entries and at its next
    // statement, and nothing here waits for it. Until the answer comes what was known stands; a failed
    // look ahead leaves it standing, and a restore says for itself why it cannot go.
    QList<std::pair<QString, QString>> drawn;
    // Only the drawn entries are checked. Their table and id are copied into the job, so the
    // worker never reads entries_.
    for (qsizetype i = 0; i < shownCount(); ++i)
        drawn.append({entries_[i].value(u"table").toString(), entries_[i].value(u"id").toString()});
    // With nothing drawn, any look ahead still running is cancelled and none starts.
    if (drawn.isEmpty()) {
        reader_->cancel();
        return;
    }
    using Outlooks = QHash<QString, RestoreOutlook>;
    // The first function runs with the reader's Repo and builds a map from entry id to outlook.
    // The second receives that map.
    reader_->run<Outlooks>(
        [drawn](Repo& repo) {
            Outlooks found;
            for (const auto& [table, id] : drawn) {
                // A stop ends the loop early, and the partial map is still returned. The merge
                // below keeps earlier outlooks for the ids it lacks.
                if (BackgroundReader::stopAsked())
                    break;
                found.insert(id, repo.restoreOutlook(table, id));
            }
            return found;
        },
        [this](Outlooks found) {
            // Merging rather than replacing keeps outlooks for entries not checked this time,
            // including refusals recorded by failed restores. Redrawing only on a real change
            // spares focus a needless rebuild. draw() starts no look ahead, so this cannot loop.
            Outlooks next = outlooks_;
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                next.insert(it.key(), *it);
            if (next != outlooks_) {
                outlooks_ = std::move(next);
                draw();
            }
        });
}

std::optional<RecycleBinSection::FocusSpot> RecycleBinSection::focusSpot() const
{
    // Focus outside the bin's content, or no content at all, means there is nothing to carry over.
    QWidget* focus = QApplication::focusWidget();
    if (!content_ || !focus || !content_->isAncestorOf(focus))
        return std::nullopt;
    // Walks up from the focused widget to the first one carrying a binControl property. draw's
    // mark puts that property on every Restore, Delete and Open control.
    for (QWidget* w = focus; w && w != content_; w = w->parentWidget()) {
        const QString control = w->property("binControl").toString();
        if (!control.isEmpty())
            return FocusSpot{w->property("binEntry").toString(), w->property("binIndex").toInt(), control};
    }
    return std::nullopt;
}

void RecycleBinSection::putFocus(const FocusSpot& spot)
{
    QWidget* target = nullptr;
    // An empty bin has no controls, so the empty state itself takes the keyboard.
    if (entries_.isEmpty()) {
        target = content_;
    } else {
        qsizetype at = -1;
        // The entry is found by id, not index, because a restore or deletion shifts every row
        // after it.
        for (qsizetype i = 0; i < entries_.size(); ++i)
            if (entries_[i].value(u"id").toString() == spot.entryId)
                at = i;
        const auto control = [this](const QString& kind, qsizetype i) {
            return content_->findChild<QWidget*>(QStringLiteral("bin_%1_%2").arg(kind).arg(i));
        };
        // While the entry is still drawn, the same kind of control on its new row is used, falling
        // back to that row's Delete when it is missing or disabled. Otherwise the row index is
        // clamped to the last drawn row: with the fifth of five gone, index 4 becomes 3.
        if (at >= 0 && at < shownCount()) {
            target = control(spot.control, at);
            if (!target || !target->isEnabled())
                target = control(QStringLiteral("delete"), at);
        } else {
            // The entry left (restored or deleted for good): the one in its place takes the keyboard on
            // the control that asks before it acts, so that a second Enter changes nothing.
            target = control(QStringLiteral("delete"), std::min(spot.index, shownCount() - 1));
        }
    }
    // No control matched, for instance when no rows are drawn, so focus stays where it is.
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // Once the new rows are laid out; whatever else puts back a scroll position on that turn (the
    // settings pane its remembered one) shows the focused control too.
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            ui::showWholeSoon(target, scroll);
            return;
        }
}

void RecycleBinSection::draw()
{
    // Read before the old content is detached, while the focused control still exists.
    const std::optional<FocusSpot> spot = focusSpot();
    // content_ is cleared first so putFocus searches only the new content, never the old.
    QWidget* old = std::exchange(content_, nullptr);
    if (entries_.isEmpty()) {
        content_ = new EmptyState(Icon::trash, tx("Recycle bin is empty"),
                                  {.message = tx("Anything you delete will show up here for 30 days.")});
        content_->setObjectName(QStringLiteral("bin_empty_state"));
    } else {
        content_ = new QWidget;
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        QList<QWidget*> rows;
        // One clock reading for all rows, so every "days left" counts from the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        for (qsizetype i = 0; i < shownCount(); ++i) {
            const Row entry = entries_[i];
            const QString id = entry.value(u"id").toString();
            const QString deletedAt = entry.value(u"deleted_at").toString();
            // Names each control bin_<kind>_<index>, as putFocus and showMore look them up. It
            // also sets the entry, index and kind properties that focusSpot reads.
            const auto mark = [&](QWidget* control, const char* kind) {
                control->setObjectName(QStringLiteral("bin_%1_%2").arg(QLatin1StringView(kind)).arg(i));
                control->setProperty("binEntry", id);
                control->setProperty("binIndex", i);
                control->setProperty("binControl", QString::fromLatin1(kind));
            };
            QPushButton* restore = ui::textButton(tx("Restore"));
            mark(restore, "restore");
            // The entry is captured by value, so the button acts on the row it shows even after
            // reload replaces entries_.
            connect(restore, &QPushButton::clicked, this, [this, entry] { restoreEntry(entry); });
            QToolButton* forever = ui::iconButton(Icon::trash, tx("Delete forever"));
            ui::setFixedIcon(forever, Icon::trash, QColor(theme::fixed::red));
            mark(forever, "delete");
            connect(forever, &QToolButton::clicked, this, [this, entry] { deleteForever(entry); });
            // The caption lines are the translated subtitle, then "Deleted <when> · <days left>".
            const QStringList lines{binSubtitle(entry),
                                    tx("Deleted") + u' ' + whenText(deletedAt) + QStringLiteral(" · ")
                                        + daysLeftText(deletedAt, now)};
            // A row that cannot come back says why. One that never can (a payment whose cheque bounced)
            // offers no restore; a document in the way of another is named and can be opened, and
            // Restore stays to try again once it is out of the way.
            // One that left the bin in another window since it was read says so, and has nothing to
            // restore.
            const RestoreOutlook outlook = outlooks_.value(id);
            // Whatever note ends up in aside goes under the row's texts. The checks run in order:
            // gone from the bin, a lasting block the bin read reports, then a refusal foreseen or
            // met.
            QWidget* aside = nullptr;
            RefusalNote* note = nullptr;
            if (outlook.standing != RestoreOutlook::Standing::binned) {
                QLabel* left = ui::label(outlook.standing == RestoreOutlook::Standing::back
                                             ? tx("Already back: it was restored in another window.")
                                             : tx("Deleted forever in another window."),
                                         "caption");
                left->setWordWrap(true);
                left->setObjectName(QStringLiteral("bin_left_%1").arg(i));
                aside = left;
                restore->setEnabled(false);
            } else if (const QString blocked = entry.value(u"blocked").toString(); !blocked.isEmpty()) {
                note = new RefusalNote(ctx_.state.repo(), RestoreRefusal{blocked, {}}, {});
                restore->setEnabled(false);
                restore->setToolTip(note->reason()->text());
            } else if (outlook.refusal) {
                QPointer<RecycleBinSection> self(this);
                note = new RefusalNote(ctx_.state.repo(), *outlook.refusal, [self](const QString& docId) {
                    if (self)
                        ui::guard(self, tx("Something went wrong"),
                                  [&] { self->ctx_.router.push(QStringLiteral("/doc/") + docId); });
                });
            }
            // The note's parts are named by row index, and its Open button is marked like a row
            // control so focus can return to it.
            if (note) {
                aside = note;
                note->reason()->setObjectName(QStringLiteral("bin_blocked_%1").arg(i));
                if (note->other())
                    note->other()->setObjectName(QStringLiteral("bin_other_%1").arg(i));
                if (note->openButton())
                    mark(note->openButton(), "open");
            }
            // Grey icon for the source table, bold translated title, captions, Restore and Delete
            // on the right, and the note below.
            QWidget* row = cardRow(new ui::IconView(binIcon(entry.value(u"table").toString()), 22, QColor(theme::fixed::grey)),
                                   binTitle(entry), lines, {restore, forever}, true, aside);
            row->setObjectName(QStringLiteral("bin_row_%1").arg(i));
            rows.append(row);
        }
        column->addWidget(new SettingsCard(divided(rows)));
        // Shows how many entries are still hidden: 45 entries with 20 shown reads "Show more
        // (25)".
        if (const qsizetype left = entries_.size() - shownCount(); left > 0) {
            QPushButton* more = ui::textButton(tx("Show more") + QStringLiteral(" (%1)").arg(left));
            more->setObjectName(QStringLiteral("bin_more_button"));
            connect(more, &QPushButton::clicked, this, &RecycleBinSection::showMore);
            column->addWidget(more, 0, Qt::AlignLeft);
        }
        // Empty bin is offered whenever the bin holds entries, drawn or not.
        QPushButton* empty = ui::outlinedButton(tx("Empty bin"), Icon::trash);
        ui::setFixedIcon(empty, Icon::trash, QColor(theme::fixed::red));
        // Red through the theme's rule: a style sheet of its own would cost the bin a style of its own at
        // every redraw.
        empty->setProperty("tone", QStringLiteral("danger"));
        empty->setObjectName(QStringLiteral("bin_empty_button"));
        connect(empty, &QPushButton::clicked, this, &RecycleBinSection::emptyBin);
        column->addWidget(empty, 0, Qt::AlignLeft);
    }
    // The new content goes below the help text, while the old one is still in the layout.
    body_->addWidget(content_);
    content_->show();
    // The keyboard moves to the new rows before the old ones go, so that it never falls to whatever
    // comes first on the page (another entry's Restore).
    if (spot)
        putFocus(*spot);
    // The old content is hidden at once and deleted through deleteLater, because draw can run from
    // a click on a button inside it.
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void RecycleBinSection::restoreEntry(const Row& entry)
{
    try {
        // The table and id name the record to bring back. The success toast uses the same
        // translated title the row showed.
        ctx_.state.repo().restoreFromBin(entry.value(u"table").toString(), entry.value(u"id").toString());
        ui::toast(this, binTitle(entry) + u' ' + tx("restored"));
    } catch (...) {
        // The exception is kept so it can give both the toast's reason and, when it is a refusal,
        // the note on the row.
        const std::exception_ptr error = std::current_exception();
        ui::toast(this, tx("Could not restore") + QStringLiteral(": ") + i18n::tr(ui::reasonOf(error)), true);
        // The message goes by; what stands in the way stays on the row.
        const QString id = entry.value(u"id").toString();
        // Only errors that RestoreRefusal::of recognises are recorded, replacing any outlook known
        // for that id, so the reloaded row shows the note.
        if (std::optional<RestoreRefusal> refusal = RestoreRefusal::of(error))
            outlooks_.insert(id, RestoreOutlook{.refusal = std::move(refusal)});
        // Read again: the entry may have left the bin in another window since it was drawn.
        reload();
    }
}

void RecycleBinSection::deleteForever(const Row& entry)
{
    // The confirm and gate answers arrive later, so each step checks the QPointer before touching
    // the section.
    QPointer<RecycleBinSection> self(this);
    ui::confirm(
        this, tx("Delete forever") + u'?', tx("Delete forever"),
        [self, entry](bool yes) {
            if (!yes || !self)
                return;
            // A permanent removal is an owner's decision, one entry as much as the whole bin.
            self->gate_(self, QString(), [self, entry](bool allowed) {
                if (!allowed || !self)
                    return;
                // ui::guard's result says whether the deletion went through. A failure gets the
                // "Could not delete" message instead of the toast.
                const bool deleted = ui::guard(self, tx("Could not delete"), [&] {
                    self->ctx_.state.repo().deleteFromBin(entry.value(u"table").toString(),
                                                          entry.value(u"id").toString());
                });
                // Checked again after the repository call, before the toast or the timer uses the
                // section.
                if (!self)
                    return;
                if (deleted)
                    ui::toast(self, tx("Deleted forever"));
                else // refused (restored in another window meanwhile): its row goes, once the question has
                    QTimer::singleShot(0, self, [self] { // handed the keyboard back to it
                        if (self)
                            self->reload();
                    });
            });
        },
        {.danger = true,
         .message = u'"' + binTitle(entry) + QStringLiteral("\" ")
                    + tx("will be removed permanently. This cannot be undone.")});
}

// The count in the message is every entry in the bin, not just the drawn ones: 45 entries with 20
// shown says 45.
void RecycleBinSection::emptyBin()
{
    QPointer<RecycleBinSection> self(this);
    ui::confirm(
        this, tx("Empty the recycle bin?"), tx("Empty bin"),
        [self](bool yes) {
            if (!yes || !self)
                return;
            self->gate_(self, QString(), [self](bool allowed) {
                if (!allowed || !self)
                    return;
                // The purge is asked for the whole business, not for the entries listed. The toast
                // appears only when the guarded call succeeds and the section still exists.
                if (ui::guard(self, tx("Something went wrong"), [&] { self->ctx_.state.repo().purgeBin(self->businessId_); })
                    && self)
                    ui::toast(self, tx("Recycle bin emptied"));
            });
        },
        {.danger = true,
         .message = QString::number(entries_.size()) + u' '
                    + tx("deleted entries will be removed permanently. This cannot be undone.")});
}

// ---------------------------------------------------------------------------------------------
// Audit log

AuditSection::AuditSection(const AppContext& ctx, QString businessId, QWidget* parent)
    : QWidget(parent), ctx_(ctx), businessId_(std::move(businessId))
{
    setObjectName(QStringLiteral("audit_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new HelpText(tx("A record of every bill, item, party and payment that was added, changed or "
                                      "deleted. It cannot be edited.")));
    // Every edit of the search text re-filters through setSearch.
    auto* search = new SearchBox({.hint = tx("Search the log")});
    search->setObjectName(QStringLiteral("audit_search"));
    connect(search, &SearchBox::changed, this, &AuditSection::setSearch);
    column->addWidget(search);
    // The chips get a container with a flow layout of 8 px spacing, so they wrap onto new lines
    // when the pane is narrow.
    chips_ = new QWidget;
    new FlowLayout(chips_, 8);
    column->addWidget(chips_);
    // A list view draws only the rows in sight, so a long log re-reads and filters without delay.
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("audit_list"));
    list_->setItemDelegate(new AuditRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // With both scroll bars off and the height fixed in show_, the list grows with its rows and
    // the page's own scrolling moves it.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The log is read-only: rows cannot be selected and the list takes no keyboard focus.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    card_ = new SettingsCard({list_});
    column->addWidget(card_);
    // The empty state and the card are never shown together: show_ shows one or the other.
    empty_ = new EmptyState(Icon::history, tx("Nothing in the log yet"), {.message = tx("Changes you make will be listed here.")});
    empty_->setObjectName(QStringLiteral("audit_empty"));
    column->addWidget(empty_);
    column->addStretch(1);
    // Each revision of the app state re-reads the log, so new changes appear while the pane is
    // open.
    ui::watchRev(this, ctx_.state, [this] { reload(); });
    reload();
}

void AuditSection::setSearch(const QString& text)
{
    // Search and filter only re-filter the rows already read, with no new repository read.
    search_ = text;
    show_();
}

void AuditSection::setFilter(const std::optional<QString>& entity)
{
    filter_ = entity;
    show_();
}

void AuditSection::reload()
{
    // Reads the whole log for the business. Filtering happens in show_.
    rows_ = ctx_.state.repo().auditLog(businessId_);
    show_();
}

void AuditSection::show_()
{
    // selectAudit returns the rows that pass the entity filter and the search, plus the entity
    // codes to offer as chips.
    const AuditSelection selection = selectAudit(rows_, filter_, search_);

    // The chips are rebuilt on every call and the old ones removed through deleteLater, since
    // show_ can run from a chip's own click.
    for (QPushButton* old : chips_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    const auto chip = [this](const QString& label, const QString& name, bool selected, std::optional<QString> code) {
        auto* b = new QPushButton(label, chips_);
        b->setObjectName(name);
        ui::setKind(b, "chip");
        ui::setFlag(b, "selected", selected);
        connect(b, &QPushButton::clicked, this, [this, code] { setFilter(code); });
        chips_->layout()->addWidget(b);
    };
    // "All" is selected when no filter is set and clears the filter. Each other chip is selected
    // when the filter equals its code and sets it.
    chip(tx("All"), QStringLiteral("audit_chip_all"), !filter_, std::nullopt);
    for (const QString& code : selection.chips)
        chip(auditEntityLabel(code), QStringLiteral("audit_chip_") + code, filter_ == code, code);

    // Keeps the number of rows now listed.
    shown_ = int(selection.shown.size());
    empty_->setVisible(selection.shown.isEmpty());
    card_->setVisible(!selection.shown.isEmpty());
    list_->clear();
    for (const Row& r : selection.shown) {
        const auto [icon, color] = auditLook(r.value(u"action").toString());
        // The summary is the top line. The grey line joins the entity label and the time with " ·
        // ".
        auto* item = new QListWidgetItem(icons::icon(icon, color), r.value(u"summary").toString());
        item->setData(Qt::UserRole, QString(auditEntityLabel(r.value(u"entity").toString()) + QStringLiteral(" · ")
                                            + whenText(r.value(u"created_at").toString())));
        list_->addItem(item);
    }
    // The list is exactly as tall as its rows: 12 entries give 720 px. With none, the card is
    // hidden anyway.
    list_->setFixedHeight(int(selection.shown.size()) * AuditRowDelegate::rowHeight);
}

// ---------------------------------------------------------------------------------------------
// Shortcuts

namespace {

// A key drawn as a bordered cap: grey border at 50% and grey fill at 8%.
QWidget* keyCap(const QString& key)
{
    QLabel* cap = ui::textLabel(key, theme::Text::labelMedium, QFont::Bold);
    const QColor grey(theme::fixed::grey);
    QColor border = grey;
    border.setAlphaF(0.5);
    QColor fill = grey;
    fill.setAlphaF(0.08);
    cap->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; background: %2; border-radius: 6px; padding: 4px 8px; }")
                           .arg(border.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    return cap;
}

// One row per shortcut, the translated action on the left and a cap for each key in order, with
// dividers between rows.
QWidget* shortcutCard(const QList<Shortcut>& shortcuts)
{
    QList<QWidget*> rows;
    for (const Shortcut& s : shortcuts) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(4);
        QLabel* action = ui::label(i18n::tr(s.action));
        action->setWordWrap(true);
        line->addWidget(action, 1);
        for (const QString& key : s.keys)
            line->addWidget(keyCap(key));
        rows.append(row);
    }
    return new SettingsCard(divided(rows));
}

} // namespace

// A static page built from two fixed shortcut lists, with no repository reads.
ShortcutsSection::ShortcutsSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcuts_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HelpText(tx("On a computer or a tablet with a keyboard, these keys save a lot of clicks. A USB "
                                      "barcode scanner works anywhere you can type.")));
    column->addWidget(new SectionTitle(tx("Anywhere in the app")));
    column->addWidget(shortcutCard(anywhereShortcuts()));
    column->addWidget(new SectionTitle(tx("Quick bill (POS)")));
    column->addWidget(shortcutCard(posShortcuts()));
    column->addStretch(1);
}

// ---------------------------------------------------------------------------------------------
// About

AboutSection::AboutSection(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("about_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(16);
    // A 56 × 56 rounded badge in the brand colour with a white "₹".
    QLabel* badge = ui::textLabel(QStringLiteral("₹"), theme::Text::headlineSmall, QFont::Bold);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(56, 56);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 16px; }")
                             .arg(QColor(theme::fixed::brand).name()));
    headRow->addWidget(badge, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* product = ui::textLabel(QStringLiteral("Kestrune"), theme::Text::headlineSmall, QFont::Black);
    product->setObjectName(QStringLiteral("about_name"));
    names->addWidget(product);
    QLabel* version = ui::label(tx("Version") + u' ' + appVersion(), "muted");
    version->setObjectName(QStringLiteral("about_version"));
    names->addWidget(version);
    names->addWidget(ui::label(tx("Kestrune by Ombrevale"), "muted"));
    headRow->addLayout(names, 1);
    QLabel* blurb = ui::label(tx("GST billing, stock and khata for Indian shops. Free, no ads, works without internet."));
    blurb->setWordWrap(true);
    blurb->setContentsMargins(0, 14, 0, 0);
    column->addWidget(new SettingsCard({head, blurb}, 18));

    column->addWidget(new SectionTitle(tx("Privacy")));
    column->addWidget(new NoticeBox(tx("No account, no ads, no tracking. Nothing is sent to us. Only you decide where a "
                                       "backup file or a shared bill goes."),
                                    QColor(theme::fixed::green), Icon::verified,
                                    {.title = tx("All data stays on this device.")}));

    column->addWidget(new SectionTitle(tx("Help & contact")));
    // Each link is a flat push button wrapping a card row, so the whole row is one click target
    // with a focus and hover state.
    const auto link = [this](const QString& name, Icon icon, const QString& title, const QString& subtitle,
                             Icon trailing, std::function<void()> tap) {
        auto* button = new QPushButton;
        button->setObjectName(name);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(button);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetMinimumSize); // the button is as tall as its row
        QWidget* row = cardRow(new ui::IconView(icon, 22, theme::Role::muted), title,
                               subtitle.isEmpty() ? QStringList{} : QStringList{subtitle},
                               {new ui::IconView(trailing, 18, theme::Role::muted)});
        // The inner row lets mouse events through, so clicks land on the button and not on the
        // labels.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(row);
        // The style sheet removes the button's own frame and background, so only the row shows.
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
        connect(button, &QPushButton::clicked, this, std::move(tap));
        return button;
    };
    // The links are support email, website and licences. Only the licences row has no subtitle.
    column->addWidget(new SettingsCard(divided(
        {link(QStringLiteral("about_email"), Icon::mail, tx("Email support"), brand_info::supportEmail(), Icon::openInFull,
              [this] { openLink(supportMailLink()); }),
         link(QStringLiteral("about_website"), Icon::language, tx("Website"), brand_info::website(), Icon::openInFull,
              [this] { openLink(brand_info::website()); }),
         link(QStringLiteral("about_licences"), Icon::clipboard, tx("Open-source licences"), QString(), Icon::chevronRight,
              [this] { showLicences(); })})));
    column->addStretch(1);
}

void AboutSection::openLink(const QString& link)
{
    // opened stays false when no URL service is given, when it reports failure or when it throws.
    // The toast then shows the link itself so it can still be read.
    bool opened = false;
    try {
        opened = ctx_.services.urls && ctx_.services.urls->openUrl(QUrl(link));
    } catch (...) {
        opened = false;
    }
    if (!opened)
        ui::toast(this, link);
}

void AboutSection::showLicences()
{
    // The panel shows a fixed list of libraries and their licences. Close finishes it with an
    // empty value, which the result callback ignores.
    ui::showPanel(
        this,
        [](ui::Overlay* panel) {
            auto parts = ui::dialogParts(tx("Open-source licences"));
            const QString text = QStringLiteral(
                "Qt 6 — GNU LGPL 3.0\nSQLite — public domain\nlibxlsxwriter — BSD 2-Clause\nlibzip — BSD 3-Clause\n"
                "zlib — zlib licence\nzxing-cpp — Apache 2.0\nlibsodium — ISC");
            QLabel* body = ui::label(text);
            body->setObjectName(QStringLiteral("about_licence_list"));
            body->setWordWrap(true);
            parts.body->addWidget(body);
            QPushButton* close = ui::textButton(tx("Close"));
            QObject::connect(close, &QPushButton::clicked, panel, [panel] { panel->finish(QVariant()); });
            parts.buttons->addWidget(close);
            return parts.content;
        },
        [](const QVariant&) {}, 480);
}

QWidget* buildRecycleBinSection(const AppContext& ctx, const QString& businessId)
{
    // The bin is the only pane here given a gate, built from the context by ownerPinGate.
    // Permanent deletion and emptying wait on it.
    return new RecycleBinSection(ctx, businessId, ownerPinGate(ctx));
}

QWidget* buildAuditSection(const AppContext& ctx, const QString& businessId)
{
    return new AuditSection(ctx, businessId);
}

QWidget* buildShortcutsSection(const AppContext&, const QString&)
{
    // The shortcuts pane needs neither the context nor the business id.
    return new ShortcutsSection;
}

QWidget* buildAboutSection(const AppContext& ctx, const QString&)
{
    return new AboutSection(ctx);
}

} // namespace settings
