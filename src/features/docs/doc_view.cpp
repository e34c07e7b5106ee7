/*
 * Shows one document by its id. In wide windows it has a preview of its rendered PDF pages, and
 * beside it a scrolling panel of cards: header, actions, print copy, profit, payments, linked
 * documents, repeats and details. In narrow windows the panel stands alone, adds the items and
 * totals cards, and gets a bottom bar of the main actions. reload reads the document and its
 * recycle-bin state when the watched app state, the business or the preferences change; arrange
 * then sets the layout for the width, and fillPanel rebuilds every card from scratch while keeping
 * the scroll position. Buttons, menu entries and shortcuts all pass a key string to action, which
 * checks the document's offers before it opens an editor, prints, shares, restores, cancels or
 * deletes. Refused restores and removals are kept as notes on the page until the documents they
 * name change.
 */
#include "features/docs/doc_view.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo.h"
#include "features/docs/doc_actions.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_text.h"
#include "features/docs/editor_parts.h"
#include "services/files.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "services/pdf_fonts.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/pdfpages.h"
#include "ui/controls/refusalnote.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/statuschip.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/offthread.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace docs {

namespace {

using text::hasText;
using text::tx;

// Fixed width of the panel column in wide windows. The panel itself is capped 32 narrower, which
// leaves room for the 16-pixel side margins of its holder.
constexpr int panelWidth = 420;
// Width cap of the panel in narrow windows, so its cards do not stretch across the whole width.
constexpr int narrowMaxWidth = 760;
// Page width of the preview views. renderPages asks for pictures twice as wide, 1640 pixels.
constexpr int maxPreviewPage = 820;

QColor fixedColor(QRgb c)
{
    return theme::argb(c);
}

// A row that opens something: by a click, or by Enter or Space once Tab has reached it. A row that
// opens nothing takes no Tab stop.
class TapRow : public QFrame {
public:
    // With an empty function the row keeps the default cursor and focus policy, so it takes no Tab
    // stop and its event handlers do nothing.
    explicit TapRow(std::function<void()> onTap) : onTap_(std::move(onTap))
    {
        if (!onTap_)
            return;
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The tap runs only when the left button is released inside the row, so pressing and then
        // dragging out of the row cancels it.
        if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Return, Enter and Space act as a click; every other key goes to QFrame, so Tab and the
        // other navigation keys keep working.
        if (onTap_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            onTap_();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    // Gaining or losing focus repaints the row, so that paintEvent adds or removes the ring.
    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QFrame::focusOutEvent(event);
        update();
    }
    // The row with the keyboard shows it as a focused button does: a ring in the primary colour on a tint.
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!hasFocus())
            return;
        const theme::Theme& t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(t.scheme.primary, t.metrics.focusBorder));
        p.setBrush(theme::withAlpha(t.scheme.primary, 0.08));
        // The rectangle is inset by half the pen width, so the whole stroke falls inside the
        // widget.
        const qreal inset = t.metrics.focusBorder / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    }

private:
    std::function<void()> onTap_;
};

// Buttons side by side in equal columns, as many to a line as fit at their natural width; the rest wrap.
class WrapRow : public QWidget {
public:
    // columns_ starts at 0, so the first place(1) always lays the buttons out, one to a line,
    // until the first resize measures the real width.
    explicit WrapRow(const QList<QPushButton*>& buttons) : buttons_(buttons), grid_(new QGridLayout(this))
    {
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(8);
        place(1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Each column needs the widest button plus 8 of spacing, and the last column needs no
        // trailing gap. Example: width 500 and widest 150 give 508 / 158 = 3 columns.
        int widest = 1;
        for (QPushButton* b : buttons_)
            widest = std::max(widest, b->sizeHint().width());
        // The column count is clamped between 1 and the number of buttons, so a very wide row
        // never makes empty columns and a narrow one still shows one.
        place(std::clamp((width() + 8) / (widest + 8), 1, std::max(1, int(buttons_.size()))));
    }

private:
    void place(int columns)
    {
        // A resize that keeps the same column count moves nothing.
        if (columns == columns_)
            return;
        columns_ = columns;
        // All the buttons leave the grid before being re-added at row i / columns and column i %
        // columns. Example: with five buttons and two columns, the fifth goes to row 2, column 0.
        for (QPushButton* b : buttons_)
            grid_->removeWidget(b);
        for (int i = 0; i < buttons_.size(); ++i)
            grid_->addWidget(buttons_[i], i / columns, i % columns);
        // Only the columns in use stretch, so a column left over from an earlier, wider layout
        // takes no space.
        for (int c = 0; c < buttons_.size(); ++c)
            grid_->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QList<QPushButton*> buttons_;
    QGridLayout* grid_;
    int columns_ = 0;
};

// A menu entry whose icon and text share one colour; a click runs its action and closes the menu.
class ColouredMenuEntry : public QWidget {
public:
    ColouredMenuEntry(QAction* action, QMenu* menu, Icon icon, const QColor& color, const QString& text)
        : action_(action), menu_(menu)
    {
        // Hover tracking makes the widget repaint as the mouse enters and leaves, which paintEvent
        // needs for its tint.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        // Lined up with the menu's own entries: icon and text start where theirs do.
        row->setContentsMargins(4, 6, 16, 6);
        row->setSpacing(13);
        row->addWidget(new ui::IconView(icon, 20, color));
        auto* label = new QLabel(text);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        row->addWidget(label, 1);
        // Reached by the arrow keys, the entry is the menu's active one without the mouse over it.
        connect(menu, &QMenu::hovered, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The entry is tinted only while the mouse is over it or while the menu's active action is
        // this one.
        if (!underMouse() && menu_->activeAction() != action_)
            return;
        QPainter p(this);
        // The tint of the menu's own selected entries.
        p.fillRect(rect(), theme::withAlpha(theme::current().scheme.primary, 0.08));
    }
    // The release closes the menu itself and then triggers the action, which runs the handler that
    // build connected to it.
    void mouseReleaseEvent(QMouseEvent*) override
    {
        menu_->close();
        action_->trigger();
    }

private:
    QAction* action_;
    QMenu* menu_;
};

// Sets the text colour by style sheet and returns the same label, so it can wrap a constructor
// call.
QLabel* coloured(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// A compact row: an icon, a title over a grey subtitle, and an amount at the right.
QWidget* compactRow(const QString& name, Icon icon, const QColor& iconColor, const QString& title, const QString& subtitle,
                    const QString& amount, bool boldAmount, std::function<void()> onTap)
{
    // A row without a tap function gets no pointer cursor and no Tab stop.
    auto* row = new TapRow(std::move(onTap));
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    // Room for the focus ring around the icon and the amount.
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(10);
    h->addWidget(new ui::IconView(icon, 20, iconColor), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* t = ui::textLabel(title, theme::Text::bodyMedium, QFont::DemiBold);
    t->setObjectName(name + QStringLiteral("_title"));
    auto* s = ui::label(subtitle, "caption");
    s->setObjectName(name + QStringLiteral("_subtitle"));
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    auto* a = ui::textLabel(amount, theme::Text::bodyMedium, boldAmount ? QFont::Bold : QFont::Normal);
    h->addWidget(a, 0, Qt::AlignVCenter);
    return row;
}


QDate parseDay(const QVariant& value)
{
    // Only the first ten characters are parsed, so a stored value with a time after the day still
    // gives the day.
    const QDate d = QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    // An empty or malformed value falls back to today.
    return d.isValid() ? d : QDate::currentDate();
}

// Renders the document's PDF pages on a pool thread and answers on the UI thread while `owner` lives.
void renderPages(QObject* owner, const Business& business, const Doc& doc, const std::optional<Party>& party,
                 const QString& copyLabel, std::function<void(const QList<QImage>&, const QString&)> done)
{
    // The fonts are loaded on the calling thread before the worker starts. A load failure calls
    // done at once with no pages and the error text.
    try {
        (void)PdfFonts::load(); // once, on this thread: the worker only renders
    } catch (const std::exception& e) {
        done({}, QString::fromUtf8(e.what()));
        return;
    }
    invoice_pdf::DocPdfOptions options;
    options.copyLabel = copyLabel;
    // The lambda captures business, document, party and options by copy, so the worker renders
    // from its own values. owner ties the answer to the lifetime of the caller's object.
    ui::runOffThread<QList<QImage>>(
        owner,
        [business, doc, party, options] {
            // Pictures are made at twice the preview page width.
            return ui::pdfPagePictures(invoice_pdf::renderDocPdf(business, doc, party, options), maxPreviewPage * 2);
        },
        std::move(done));
}

} // namespace

DocViewScreen::DocViewScreen(const AppContext& ctx, const QString& id, QWidget* parent)
    : QWidget(parent), ctx_(ctx), id_(id)
{
    setObjectName(QStringLiteral("doc_view_screen"));
    setFocusPolicy(Qt::StrongFocus);
    build();
    // Any change of the app state's revision, of the current business or of the preferences
    // reloads the page.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    // The first reload runs under ui::guard, with its message, like the later ones that the
    // widgets start.
    ui::guard(this, tx("Something went wrong"), [this] { reload(); });
    // The page takes the keyboard when it opens, so that its shortcuts work at once.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

DocViewScreen::~DocViewScreen() = default;

void DocViewScreen::build()
{
    Router* router = &ctx_.router;
    editButton_ = ui::iconButton(Icon::edit, tx("Edit"));
    editButton_->setObjectName(QStringLiteral("doc_edit"));
    // The toolbar buttons, the menu entries and the shortcuts all go through action by key, so
    // each check of the offers sits in one place.
    connect(editButton_, &QToolButton::clicked, this, [this] { action(QStringLiteral("edit")); });
    printButton_ = ui::iconButton(Icon::print, tx("Print"));
    printButton_->setObjectName(QStringLiteral("doc_print"));
    connect(printButton_, &QToolButton::clicked, this, [this] { action(QStringLiteral("print")); });
    shareButton_ = ui::iconButton(Icon::share, tx("Share PDF"));
    shareButton_->setObjectName(QStringLiteral("doc_share"));
    connect(shareButton_, &QToolButton::clicked, this, [this] { action(QStringLiteral("share")); });
    moreButton_ = ui::iconButton(Icon::more, tx("More"));
    moreButton_->setObjectName(QStringLiteral("doc_more"));
    // InstantPopup opens the menu on the first click; the button has no action of its own.
    moreButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(moreButton_);
    menu->setObjectName(QStringLiteral("doc_menu"));
    moreButton_->setMenu(menu);
    // The menu is filled again each time it is about to open, from viewMenu for the current
    // document, width and bin state, so a reload never leaves stale entries in it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        if (!doc_)
            return;
        for (const auto& [value, label] : viewMenu(*doc_, wide_, inBin_)) {
            // An entry with an empty key stands for a separator.
            if (value.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            // viewMenu labels are English; they are translated here.
            QString text = tx(label.toUtf8().constData());
            Icon icon = Icon::chat;
            QColor color = theme::current().text;
            if (value == u"whatsapp")
                color = fixedColor(theme::fixed::green);
            else if (value == u"dup")
                icon = Icon::clipboard;
            else if (value.startsWith(u"convert:")) {
                icon = Icon::swap;
                // The prefix "convert:" is eight characters, so mid(8) is the target type's code.
                // The entry's text gets that type's short name appended.
                text += QLatin1Char(' ') + typeShort(DocType::of(value.mid(8)));
            } else if (value == u"return")
                icon = Icon::salesReturn;
            else if (value == u"preview")
                icon = Icon::openInFull;
            else if (value == u"cancel") {
                icon = Icon::close;
                color = fixedColor(theme::fixed::amber);
            } else if (value == u"delete") {
                icon = Icon::trash;
                color = fixedColor(theme::fixed::red);
            }
            QAction* a = nullptr;
            // Only cancel and delete use the widget entry, so their text takes the warning colour
            // too; the others use a plain coloured icon.
            if (value == u"cancel" || value == u"delete") {
                // Entries that change the bill for good carry their warning colour in the text too.
                auto* entry = new QWidgetAction(menu);
                entry->setDefaultWidget(new ColouredMenuEntry(entry, menu, icon, color, text));
                menu->addAction(entry);
                a = entry;
            } else {
                a = menu->addAction(icons::icon(icon, color), text);
            }
            // The object name and data both carry the key, so each entry can be found by its key.
            a->setObjectName(QStringLiteral("menu_") + value);
            a->setData(value);
            // The init-capture copies the key, because a structured binding cannot be captured by
            // name before C++20, and the copy outlives the loop's pair.
            connect(a, &QAction::triggered, this, [this, value = value] { action(value); });
        }
    });

    // The stack holds the document body at index 0 and the not-found state at index 1, which
    // reload switches between.
    pages_ = new QStackedWidget;
    body_ = new QWidget;
    // The body is split into three parts: the preview, then a divider, then the panel's scroll
    // area.
    split_ = new QHBoxLayout(body_);
    split_->setContentsMargins(0, 0, 0, 0);
    split_->setSpacing(0);
    previewSide_ = new QWidget;
    auto* pv = new QVBoxLayout(previewSide_);
    pv->setContentsMargins(16, 12, 16, 12);
    preview_ = new ui::PdfPagesView(QStringLiteral("doc_preview"), maxPreviewPage);
    pv->addWidget(preview_);
    split_->addWidget(previewSide_, 1);
    auto* divider = ui::vdivider();
    divider->setObjectName(QStringLiteral("doc_view_divider"));
    split_->addWidget(divider);

    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("doc_panel"));
    panelColumn_ = new QVBoxLayout(panel_);
    panelColumn_->setContentsMargins(0, 0, 0, 0);
    panelColumn_->setSpacing(12);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    // These 16-pixel side margins are the 32 that arrange takes off panelWidth for the panel's
    // cap.
    centre->setContentsMargins(16, 12, 16, 24);
    centre->addWidget(panel_, 0, Qt::AlignTop);
    panelScroll_ = ui::plainScroll(holder);
    panelScroll_->setObjectName(QStringLiteral("doc_panel_scroll"));
    split_->addWidget(panelScroll_, 0);
    pages_->addWidget(body_);

    // This becomes index 1 of the stack, shown when reload finds no document for the current
    // business.
    auto* notFound = new EmptyState(Icon::searchOff, tx("Document not found"),
                                    EmptyState::Options{.message = tx("It may have been deleted. Check the recycle bin in Settings.")});
    notFound->setObjectName(QStringLiteral("doc_not_found"));
    pages_->addWidget(notFound);

    bottom_ = new QFrame;
    bottom_->setObjectName(QStringLiteral("doc_bottom_bar"));
    ui::setKind(bottom_, "card");
    // The bar starts with an empty row layout; fillPanel fills it on every redraw.
    new QHBoxLayout(bottom_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // A maximum width of 100000 leaves the page's width uncapped.
    page_ = new AppPage(tx("Document"), pages_,
                        AppPage::Options{.actions = {editButton_, printButton_, shareButton_, moreButton_},
                                         .bottomBar = bottom_,
                                         .maxWidth = 100000,
                                         .padded = false,
                                         .onBack = [router] { router->pop(); }});
    root->addWidget(page_);
    // The preview and the panel scroll on their own: the page's body takes its whole height.
    viewport_ = page_->scrollArea()->viewport();
    // The filter keeps the stack exactly as tall as the page's viewport; see eventFilter.
    viewport_->installEventFilter(this);
    page_->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither scroll area is a Tab stop of its own, one that would show nothing: Tab goes from the app
    // bar straight to the panel's first control, and the panel scrolls to whatever takes the keyboard.
    page_->scrollArea()->setFocusPolicy(Qt::NoFocus);
    // The panel scroll area takes no focus either, for the same reason given above.
    panelScroll_->setFocusPolicy(Qt::NoFocus);

    auto shortcut = [this](const QKeySequence& keys, const QString& value) {
        auto* s = new QShortcut(keys, this);
        // WidgetWithChildrenShortcut fires only while the keyboard is inside this screen, which is
        // why the constructor gives it focus.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, value] { action(value); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("print"));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("edit"));
    // Escape closes the page through action("close"), which pops only when the router can.
    shortcut(QKeySequence(Qt::Key_Escape), QStringLiteral("close"));

    // The layout is rebuilt only when the width crosses the wide threshold. fillPanel must run
    // again because narrow windows add the items, totals and detail cards and the bottom bar.
    auto* watch = new ui::WindowWidthWatch(this, [this](int width) {
        const bool wide = ui::isWideWidth(width);
        if (wide != wide_) {
            arrange(wide);
            ui::guard(this, tx("Something went wrong"), [this] { fillPanel(); });
        }
    });
    // The starting layout is taken from the watch's width at once, before any change is reported.
    wide_ = ui::isWideWidth(watch->width());
    arrange(wide_);
}

void DocViewScreen::arrange(bool wide)
{
    wide_ = wide;
    // The preview and its divider are shown only in wide windows that have a document.
    previewSide_->setVisible(wide && doc_);
    body_->findChild<QFrame*>(QStringLiteral("doc_view_divider"))->setVisible(wide && doc_);
    if (wide) {
        panelScroll_->setFixedWidth(panelWidth);
        panel_->setMaximumWidth(panelWidth - 32);
        split_->setStretchFactor(panelScroll_, 0);
    } else {
        // setFixedWidth in wide mode set both the minimum and the maximum, so narrow mode resets
        // both before the column can stretch.
        panelScroll_->setMinimumWidth(0);
        panelScroll_->setMaximumWidth(QWIDGETSIZE_MAX);
        panel_->setMaximumWidth(narrowMaxWidth);
        split_->setStretchFactor(panelScroll_, 1);
    }
    // The bottom bar appears only in narrow windows, for a document that is not in the recycle
    // bin.
    bottom_->setVisible(!wide && doc_ && !inBin_);
    // Wide windows start a render here. When fillPanel asks again right after, the inputs are
    // unchanged and requestPreview does nothing.
    if (wide && doc_)
        requestPreview();
}

// Tax rates and the GST rows of the totals show only for a GST business that is not on the
// composition scheme.
bool DocViewScreen::gstOn() const
{
    return biz_ && biz_->isGst() && !biz_->isComposition();
}

void DocViewScreen::reload()
{
    std::optional<Doc> doc;
    const std::optional<QString> bizId = ctx_.state.businessId().value();
    // With no current business no document is read, and the page shows "not found".
    if (bizId) {
        doc = ctx_.state.repo().doc(id_);
        // A document of another business counts as not found too.
        if (doc && doc->businessId != *bizId)
            doc.reset();
    }
    doc_ = doc;
    // The bin state decides which offers, cards and bars the page shows.
    inBin_ = doc_ && ctx_.state.repo().docInBin(doc_->id);
    // Once the document in the way is cancelled, deleted or changed, the refusal no longer says what a
    // new try would meet.
    if (removeRefusal_ && !removeRefusalStands())
        removeRefusal_.reset();
    // For a missing document only the title, the hidden actions and the stack change; biz_,
    // recurring_ and the rest keep their earlier values.
    if (!doc_) {
        page_->setTitle(tx("Document"));
        for (QWidget* w : {static_cast<QWidget*>(editButton_), static_cast<QWidget*>(printButton_),
                           static_cast<QWidget*>(shareButton_), static_cast<QWidget*>(moreButton_), bottom_})
            w->hide();
        pages_->setCurrentIndex(1);
        return;
    }
    biz_ = ctx_.state.biz();
    hideProfit_ = ctx_.state.prefs().value().hideProfit;
    // Only a sale can have a repeating schedule, so any other type clears it.
    recurring_.reset();
    if (doc_->type == DocType::sale)
        recurring_ = ctx_.state.repo().recurringFor(doc_->id);
    // The print copy label is taken from the business once; later reloads keep the user's choice
    // from the copy card.
    if (copyLabel_.isEmpty())
        copyLabel_ = startCopyLabel(biz_->billCopyLabel());
    page_->setTitle(typeShort(doc_->type) + QLatin1Char(' ') + doc_->number);
    // Edit shows only when it is offered. The other three buttons show together when outputs are
    // offered, which a document in the bin does not get.
    const ViewOffers o = offers();
    editButton_->setVisible(o.edit);
    printButton_->setVisible(o.outputs);
    shareButton_->setVisible(o.outputs);
    moreButton_->setVisible(o.outputs);
    pages_->setCurrentIndex(0);
    // arrange runs before fillPanel so that wide_ and the visibility of the sides are settled
    // before cards are chosen for the width.
    arrange(wide_);
    fillPanel();
}

void DocViewScreen::fillPanel()
{
    if (!doc_)
        return;
    // The panel's scroll position is read before the cards go and is set again below, so a redraw
    // does not jump to the top.
    const int scrolled = panelScroll_->verticalScrollBar()->value();
    // A redraw (a write anywhere, a refusal kept) leaves the keyboard on the control drawn anew in the
    // place of the one that had it: a linked document's row, a payment, a button.
    ui::FocusKeeper keep(this, [this] {
        QList<QWidget*> stops;
        ui::tabStops(panel_, stops);
        ui::tabStops(bottom_, stops);
        return stops;
    });
    // The old cards are removed with deleteLater rather than delete, because fillPanel can run
    // from a click on one of them, such as Restore. Each layout item is deleted at once.
    while (QLayoutItem* item = panelColumn_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Card builders return nullptr when they have nothing to show, and add skips those.
    auto add = [this](QWidget* w) {
        if (w)
            panelColumn_->addWidget(w);
    };
    // A document in the bin shows the bin banner first and gets no action row or copy card.
    if (inBin_)
        add(binCard());
    add(removeRefusalCard());
    add(headerCard());
    if (!inBin_) {
        add(actionRow());
        add(copyCard());
    }
    // In wide windows the preview already shows the lines and totals, so these cards appear only
    // in narrow ones.
    if (!wide_)
        add(itemsCard());
    if (!wide_)
        add(totalsCard());
    add(profitCard());
    add(paymentsCard());
    add(linksCard());
    // The original number is shown only when there is no source document, since a source appears
    // in the linked documents card instead.
    const QString original = doc_->extra.value(u"original_number").toString();
    if (!original.trimmed().isEmpty() && !doc_->refDocId) {
        auto* card = new EditorCard(std::nullopt, new KV(tx("Original bill"), original));
        card->setObjectName(QStringLiteral("doc_original_card"));
        add(card);
    }
    const QString from = doc_->extra.value(u"recurring_from").toString();
    if (!from.trimmed().isEmpty()) {
        auto* card = new EditorCard(std::nullopt, new KV(tx("Auto-created from"), from));
        card->setObjectName(QStringLiteral("doc_recurring_from_card"));
        add(card);
    }
    add(recurringCard());
    if (!wide_)
        for (QWidget* card : detailCards())
            add(card);
    // The stretch keeps the cards at the top of a tall panel.
    panelColumn_->addStretch(1);

    // The bottom bar of narrow windows.
    auto* bar = static_cast<QHBoxLayout*>(bottom_->layout());
    // The bottom bar is emptied the same way as the panel, then gets the new row if bottomBar
    // makes one.
    while (QLayoutItem* item = bar->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The bar's margins and spacing are set again on every fill.
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(8);
    if (QWidget* w = bottomBar())
        bar->addWidget(w);
    // The old value is set on the next turn of the event loop, once the rebuilt cards have been
    // laid out. The QPointer skips it if the scroll bar has gone by then.
    QTimer::singleShot(0, panelScroll_, [bar = QPointer<QScrollBar>(panelScroll_->verticalScrollBar()), scrolled] {
        if (bar)
            bar->setValue(scrolled);
    });
    // A redraw in a wide window also asks for a preview; unchanged inputs make that a no-op.
    if (wide_)
        requestPreview();
}

// offers reads *doc_, so it is called only while a document is loaded.
ViewOffers DocViewScreen::offers() const
{
    return viewOffers(*doc_, wide_, inBin_);
}

QWidget* DocViewScreen::binCard()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ui::IconView(Icon::trash, 20, fixedColor(theme::fixed::red)));
    auto* text = ui::textLabel(tx("In the recycle bin"), theme::Text::bodyMedium, QFont::DemiBold);
    text->setObjectName(QStringLiteral("doc_bin_text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* restore = ui::filledButton(tx("Restore"), Icon::history);
    restore->setObjectName(QStringLiteral("doc_restore"));
    connect(restore, &QPushButton::clicked, this, [this] { action(QStringLiteral("restore")); });
    row->addWidget(restore);
    // A refused restore leaves its reason under the banner for as long as the page is open.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(content);
    // The note appears only after a refused restore, and it stays until restoreDoc clears
    // refusal_.
    if (refusal_) {
        QPointer<DocViewScreen> self(this);
        // The note's callback holds a QPointer, so a tap after the page is gone does nothing.
        // Otherwise it opens the document the note names.
        auto* note = new RefusalNote(ctx_.state.repo(), *refusal_, [self](const QString& docId) {
            if (self)
                ui::guard(self, tx("Something went wrong"), [&] { self->ctx_.router.push(QStringLiteral("/doc/") + docId); });
        });
        note->setObjectName(QStringLiteral("doc_restore_refusal"));
        column->addWidget(note);
    }
    auto* card = new EditorCard(std::nullopt, holder);
    card->setObjectName(QStringLiteral("doc_bin_banner"));
    return card;
}

QWidget* DocViewScreen::headerCard()
{
    const Doc& d = *doc_;
    const theme::Theme& t = theme::current();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    // The party block carries its focus ring's room inside it; every other line is set in by as much,
    // and the card's own margin is that much less, so that all of them line up with the other cards.
    constexpr int ring = 8;
    // The date row, the totals and the paid and due lines all take this inset.
    const QMargins inset(ring, 0, ring, 0);
    auto* first = new QHBoxLayout;
    first->setContentsMargins(inset);
    first->setSpacing(8);
    first->addWidget(new TypeTag(d.type));
    auto* chip = new StatusChip(shownStatus(d));
    chip->setObjectName(QStringLiteral("doc_status"));
    first->addWidget(chip);
    first->addStretch(1);
    auto* date = ui::label(calc::dateStr(d.date.date()), "muted");
    date->setObjectName(QStringLiteral("doc_date"));
    first->addWidget(date);
    col->addLayout(first);

    // Only a document with a party id gets a tappable party row, which opens that party; a cash
    // sale's row takes no Tab stop.
    auto* party = new TapRow(d.partyId ? std::function<void()>([this, id = *d.partyId] {
        ui::guard(this, tx("Something went wrong"), [&] { ctx_.router.push(QStringLiteral("/parties/") + id); });
    })
                                       : std::function<void()>());
    party->setObjectName(QStringLiteral("doc_party"));
    auto* pc = new QVBoxLayout(party);
    pc->setContentsMargins(ring, 4, ring, 4);
    pc->setSpacing(2);
    // A missing or blank party name shows as "Cash sale".
    auto* name = ui::textLabel(hasText(d.partyName) ? *d.partyName : QStringLiteral("Cash sale"), theme::Text::titleLarge, QFont::Bold);
    name->setObjectName(QStringLiteral("doc_party_name"));
    name->setWordWrap(true);
    pc->addWidget(name);
    QStringList contact;
    if (hasText(d.partyPhone))
        contact << *d.partyPhone;
    if (hasText(d.partyGstin))
        contact << *d.partyGstin;
    if (!contact.isEmpty())
        pc->addWidget(ui::label(contact.join(QStringLiteral(" \u00b7 ")), "muted"));
    col->addWidget(party);

    // The balance column, and the paid line below, appear only for a ledger type that is not
    // cancelled.
    const bool ledger = d.type.isLedger() && !d.isCancelled();
    auto* totals = new QHBoxLayout;
    totals->setContentsMargins(inset);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(ui::label(tx("Total"), "caption"));
    auto* total = ui::textLabel(MoneyText::textFor(d.total), theme::Text::headlineSmall, QFont::Bold);
    total->setObjectName(QStringLiteral("doc_total"));
    QFont tf = total->font();
    // A cancelled document's total is struck through but still shown.
    tf.setStrikeOut(d.isCancelled());
    total->setFont(tf);
    left->addWidget(total);
    totals->addLayout(left);
    totals->addStretch(1);
    if (ledger) {
        const double balance = balanceOf(d);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        auto* word = ui::label(tx(balanceWord(d).toUtf8().constData()), "caption");
        word->setObjectName(QStringLiteral("doc_balance_word"));
        word->setAlignment(Qt::AlignRight);
        right->addWidget(word);
        auto* amount = coloured(ui::textLabel(MoneyText::textFor(balance), theme::Text::titleLarge, QFont::Bold), balanceColor(d));
        amount->setObjectName(QStringLiteral("doc_balance"));
        amount->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        totals->addLayout(right);
    }
    col->addLayout(totals);
    // The paid line is shown only above 0.009, so a rounding remainder does not show as a payment.
    if (ledger && d.paid > 0.009) {
        auto* paid = coloured(ui::textLabel(paidWord(d.type) + QLatin1Char(' ') + calc::inr(d.paid), theme::Text::bodySmall,
                                            QFont::DemiBold),
                              fixedColor(theme::fixed::green));
        paid->setObjectName(QStringLiteral("doc_paid"));
        paid->setContentsMargins(inset);
        col->addWidget(paid);
    }
    if (d.dueDate) {
        // A cancelled document is never marked overdue, even when its due day has passed.
        const bool overdue = d.isOverdue() && !d.isCancelled();
        QString text = dueLabel(d.type) + QStringLiteral(": ") + calc::dateStr(d.dueDate->date());
        if (overdue)
            text += QStringLiteral(" \u00b7 ") + tx("Overdue");
        auto* due = ui::textLabel(text, theme::Text::bodySmall, overdue ? QFont::Bold : QFont::Normal);
        due->setObjectName(QStringLiteral("doc_due"));
        due->setContentsMargins(inset);
        coloured(due, overdue ? fixedColor(theme::fixed::red) : t.textMuted);
        col->addWidget(due);
    }
    auto* card = new EditorCard(std::nullopt, content);
    card->setObjectName(QStringLiteral("doc_header_card"));
    const QMargins m = card->layout()->contentsMargins();
    // The card's side margins shrink by the ring width, so the text inside the inset rows lines up
    // with the other cards.
    card->layout()->setContentsMargins(m.left() - ring, m.top(), m.right() - ring, m.bottom());
    return card;
}

QWidget* DocViewScreen::actionRow()
{
    const Doc& d = *doc_;
    const ViewOffers o = offers();
    QList<QPushButton*> buttons;
    // The payment button says in or out according to the direction in which the document's money
    // moves.
    if (o.payment) {
        const bool in = moneyIn(d.type);
        auto* pay = ui::filledButton(in ? tx("Record payment in") : tx("Record payment out"),
                                     in ? Icon::paymentIn : Icon::paymentOut);
        pay->setObjectName(QStringLiteral("doc_pay"));
        connect(pay, &QPushButton::clicked, this, [this] { action(QStringLiteral("pay")); });
        buttons << pay;
    }
    auto* wa = ui::outlinedButton(tx("WhatsApp"));
    ui::setFixedIcon(wa, Icon::chat, fixedColor(theme::fixed::green));
    wa->setObjectName(QStringLiteral("doc_whatsapp"));
    connect(wa, &QPushButton::clicked, this, [this] { action(QStringLiteral("whatsapp")); });
    buttons << wa;
    if (!o.convert.isEmpty()) {
        // Only the first offered target gets a button here; the menu lists each target.
        const DocType target = o.convert.first();
        auto* convert = ui::outlinedButton(tx("Convert to") + QLatin1Char(' ') + typeShort(target), Icon::swap);
        convert->setObjectName(QStringLiteral("doc_convert"));
        connect(convert, &QPushButton::clicked, this,
                [this, target] { action(QStringLiteral("convert:") + target.code()); });
        buttons << convert;
    }
    if (o.preview) {
        auto* preview = ui::outlinedButton(tx("Preview PDF"), Icon::openInFull);
        preview->setObjectName(QStringLiteral("doc_preview_button"));
        connect(preview, &QPushButton::clicked, this, [this] { action(QStringLiteral("preview")); });
        buttons << preview;
    }
    // The buttons wrap into as many equal columns as fit; see WrapRow.
    auto* row = new WrapRow(buttons);
    row->setObjectName(QStringLiteral("doc_actions"));
    return row;
}

QWidget* DocViewScreen::copyCard()
{
    QList<SegmentedButton::Segment> segments;
    // The labels from copyLabels are English and are translated for the segments; the values stay
    // untranslated.
    for (const auto& [value, label] : copyLabels())
        segments.append({value, tx(label.toUtf8().constData())});
    // The segment of the current copy label starts chosen.
    auto* choice = new SegmentedButton(segments, copyLabel_);
    choice->setObjectName(QStringLiteral("doc_copy"));
    connect(choice, &SegmentedButton::chosen, this, [this](const QString& value) { setCopyLabel(value); });
    auto* card = new EditorCard(tx("Print copy"), choice);
    card->setObjectName(QStringLiteral("doc_copy_card"));
    return card;
}

void DocViewScreen::setCopyLabel(const QString& value)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        // Choosing the segment already in use changes nothing.
        if (value == copyLabel_)
            return;
        copyLabel_ = value;
        // Only a wide window re-renders. In a narrow one the new label is used by the next print,
        // share or full preview.
        if (wide_)
            requestPreview();
    });
}

QWidget* DocViewScreen::itemsCard()
{
    const Doc& d = *doc_;
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const bool gst = gstOn();
    // HSN codes show for any GST business, composition included, while tax rates need gstOn.
    const bool showHsn = biz_ && biz_->isGst();
    for (int i = 0; i < d.lines.size(); ++i) {
        const DocLine& line = d.lines[i];
        // A divider goes between lines, never before the first.
        if (i > 0)
            col->addWidget(ui::divider());
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = ui::textLabel(line.name, theme::Text::bodyMedium, QFont::DemiBold);
        name->setWordWrap(true);
        texts->addWidget(name);
        // The detail reads quantity, unit, "×" and rate. Example: quantity 2, unit "pcs" and tax
        // rate 18 give "2 pcs × " then the rate, then " · GST 18%".
        QStringList parts{calc::qtyStr(line.qty) + QLatin1Char(' ') + line.unit.value_or(QString()) + QStringLiteral(" \u00d7 ") +
                          calc::inr(line.rate)};
        if (gst && line.taxRate > 0)
            parts << tx("GST") + QLatin1Char(' ') + calc::qtyStr(line.taxRate) + QLatin1Char('%');
        // The subtitle part is added only when lineSubtitle gives text.
        const QString sub = lineSubtitle(line, showHsn);
        if (!sub.isEmpty())
            parts << sub;
        auto* detail = ui::label(parts.join(QStringLiteral(" \u00b7 ")), "caption");
        detail->setObjectName(QStringLiteral("doc_line_detail"));
        detail->setWordWrap(true);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        row->addWidget(ui::textLabel(MoneyText::textFor(line.total), theme::Text::bodyMedium, QFont::Bold), 0, Qt::AlignTop);
        col->addLayout(row);
    }
    // The title counts the lines, for example "Items (3)".
    auto* card = new EditorCard(tx("Items") + QStringLiteral(" (") + QString::number(d.lines.size()) + QLatin1Char(')'), content);
    card->setObjectName(QStringLiteral("doc_items_card"));
    return card;
}

QWidget* DocViewScreen::totalsCard()
{
    const Doc& d = *doc_;
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // name, when given, becomes the row's object name; the other rows get none.
    auto kv = [&](const QString& label, const QString& value, const char* name = nullptr) {
        auto* row = new KV(label, value);
        if (name)
            row->setObjectName(QString::fromLatin1(name));
        col->addWidget(row);
    };
    // Discounts and loyalty redeemed are shown as "- " before the amount and appear only when
    // above zero.
    const QString minus = QStringLiteral("- ");
    kv(tx("Subtotal"), calc::inr(d.subtotal));
    if (d.itemDiscount > 0)
        kv(tx("Item discount"), minus + calc::inr(d.itemDiscount));
    if (d.billDiscount > 0)
        kv(tx("Bill discount"), minus + calc::inr(d.billDiscount));
    // Taxable value and tax rows appear only under gstOn, as IGST alone or as CGST and SGST.
    if (gstOn()) {
        kv(tx("Taxable value"), calc::inr(d.taxable), "doc_taxable");
        if (d.isIgst) {
            kv(QStringLiteral("IGST"), calc::inr(d.igst));
        } else {
            kv(QStringLiteral("CGST"), calc::inr(d.cgst));
            kv(QStringLiteral("SGST"), calc::inr(d.sgst));
        }
        if (d.cess > 0)
            kv(tx("Cess"), calc::inr(d.cess));
    }
    for (const Charge& c : d.charges)
        kv(c.name, calc::inr(c.amount));
    if (d.loyaltyRedeemed > 0)
        kv(tx("Loyalty redeemed"), minus + calc::inr(d.loyaltyRedeemed));
    // The sign is written apart from the absolute amount. Example: a round-off of -0.40 shows "- "
    // followed by the formatted 0.40.
    if (d.roundOff != 0)
        kv(tx("Round off"), (d.roundOff > 0 ? QStringLiteral("+") : QStringLiteral("-")) + QLatin1Char(' ') +
                                calc::inr(std::abs(d.roundOff)),
           "doc_round_off");
    col->addWidget(ui::divider());
    auto* total = new KV(tx("Total"), calc::inr(d.total), KV::Options{.emphasised = true});
    col->addWidget(total);
    // The total is also written in words, in italics, under the emphasised row.
    auto* words = ui::label(calc::amountInWords(d.total), "caption");
    QFont italic = words->font();
    italic.setItalic(true);
    words->setFont(italic);
    words->setWordWrap(true);
    col->addWidget(words);
    auto* card = new EditorCard(tx("Summary"), content);
    card->setObjectName(QStringLiteral("doc_totals_card"));
    return card;
}

QWidget* DocViewScreen::profitCard()
{
    const Doc& d = *doc_;
    // showsProfit decides, given the hide-profit preference; otherwise there is no card.
    if (!showsProfit(d, hideProfit_))
        return nullptr;
    // Profit is the taxable value less the cost, rounded to paise. Example: taxable 1000 and cost
    // 820 give 180, shown in green; a negative result shows in red.
    const double profit = calc::round2(d.taxable - d.costTotal);
    const QColor color = fixedColor(profit >= 0 ? theme::fixed::green : theme::fixed::red);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ui::IconView(Icon::barChart, 20, color));
    row->addWidget(ui::textLabel(tx("Estimated profit"), theme::Text::bodyMedium, QFont::DemiBold), 1);
    auto* amount = coloured(ui::textLabel(MoneyText::textFor(profit), theme::Text::bodyMedium, QFont::Bold), color);
    amount->setObjectName(QStringLiteral("doc_profit"));
    row->addWidget(amount);
    auto* card = new EditorCard(std::nullopt, content);
    card->setObjectName(QStringLiteral("doc_profit_card"));
    return card;
}

QWidget* DocViewScreen::paymentsCard()
{
    const Doc& d = *doc_;
    // Only ledger types list payments.
    if (!d.type.isLedger())
        return nullptr;
    // Payments are read fresh from the repository on every redraw, filtered to this document.
    const QList<Payment> payments = ctx_.state.repo().payments(d.businessId, PaymentQuery{.docId = d.id});
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (payments.isEmpty()) {
        // With no payments, a cancelled document says so instead of "No payment recorded yet".
        auto* none = ui::label(d.isCancelled() ? tx("Cancelled document") : tx("No payment recorded yet"), "muted");
        none->setObjectName(QStringLiteral("doc_payments_empty"));
        col->addWidget(none);
    }
    for (const Payment& p : payments) {
        const bool in = p.direction == u"in";
        QString subtitle = calc::dateStr(p.date.date());
        if (hasText(p.reference))
            subtitle += QStringLiteral(" \u00b7 ") + *p.reference;
        // Each payment row opens that payment; its title joins the payment number and the
        // translated mode.
        col->addWidget(compactRow(QStringLiteral("doc_payment"), in ? Icon::paymentIn : Icon::paymentOut,
                                  fixedColor(in ? theme::fixed::green : theme::fixed::red),
                                  p.number.value_or(QString()) + QStringLiteral(" \u00b7 ") + i18n::tr(constants::modeLabel(p.mode)),
                                  subtitle, MoneyText::textFor(p.amount), true, [this, id = p.id] {
                                      ui::guard(this, tx("Something went wrong"),
                                                [&] { ctx_.router.push(QStringLiteral("/money/payment/") + id); });
                                  }));
    }
    QPushButton* add = nullptr;
    // The card's Add button appears only when a payment is offered, and it runs the same "pay"
    // action as the action row.
    if (offers().payment) {
        add = ui::textButton(tx("Add"), Icon::add);
        add->setObjectName(QStringLiteral("doc_payments_add"));
        connect(add, &QPushButton::clicked, this, [this] { action(QStringLiteral("pay")); });
    }
    auto* card = new EditorCard(tx("Payments") + QStringLiteral(" (") + QString::number(payments.size()) + QLatin1Char(')'),
                                content, add);
    card->setObjectName(QStringLiteral("doc_payments_card"));
    return card;
}

QWidget* DocViewScreen::linksCard()
{
    const Doc& d = *doc_;
    std::optional<Doc> source;
    // The source is looked up only for a non-empty reference id; a source that is no longer found
    // is left out.
    if (d.refDocId && !d.refDocId->isEmpty())
        source = ctx_.state.repo().doc(*d.refDocId);
    const QList<Doc> derived = derivedDocs(ctx_.state.repo(), d.id);
    // With no source and no derived documents there is no card at all.
    if (!source && derived.isEmpty())
        return nullptr;
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto link = [&](const Doc& other, const QString& label) {
        auto* row = compactRow(QStringLiteral("doc_link"), docIcon(other.type), docColor(other.type),
                               typeShort(other.type) + QLatin1Char(' ') + other.number,
                               tx(label.toUtf8().constData()) + QStringLiteral(" \u00b7 ") + calc::dateStr(other.date.date()),
                               MoneyText::textFor(other.total), false, [this, id = other.id] {
                                   ui::guard(this, tx("Something went wrong"),
                                             [&] { ctx_.router.push(QStringLiteral("/doc/") + id); });
                               });
        row->setProperty("docId", other.id);
        row->setProperty("label", label);
        col->addWidget(row);
    };
    // The source comes first, then each derived document in the order derivedDocs gives.
    if (source)
        link(*source, sourceLabel(d.type));
    for (const Doc& other : derived)
        link(other, derivedLabel(other.type));
    auto* card = new EditorCard(tx("Linked documents"), content);
    card->setObjectName(QStringLiteral("doc_links_card"));
    return card;
}

QWidget* DocViewScreen::recurringCard()
{
    // Only a sale with a repeating schedule gets this card.
    if (!recurring_ || doc_->type != DocType::sale)
        return nullptr;
    const Row& r = *recurring_;
    // The text reads frequency, then "next" and the next day, then "until" and the end day when
    // there is one. parseDay turns a bad day into today.
    QString text = tx(frequencyLabel(r.value(u"frequency").toString()).toUtf8().constData()) + QStringLiteral(" \u00b7 ") +
                   tx("next") + QLatin1Char(' ') + calc::dateStr(parseDay(r.value(u"next_date")));
    // A null or empty end date leaves "until" out.
    const QVariant end = r.value(u"end_date");
    if (!end.isNull() && !end.toString().isEmpty())
        text += QStringLiteral(" \u00b7 ") + tx("until") + QLatin1Char(' ') + calc::dateStr(parseDay(end));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ui::IconView(Icon::history, 20, fixedColor(theme::fixed::brand)));
    auto* label = ui::label(text);
    label->setObjectName(QStringLiteral("doc_recurring_text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    QPushButton* stop = nullptr;
    // A document in the bin shows the schedule without a Stop button.
    if (!inBin_) {
        stop = ui::textButton(tx("Stop"));
        stop->setObjectName(QStringLiteral("doc_recurring_stop"));
        connect(stop, &QPushButton::clicked, this, [this] { action(QStringLiteral("stop")); });
    }
    auto* card = new EditorCard(tx("Repeats"), content, stop);
    card->setObjectName(QStringLiteral("doc_recurring_card"));
    return card;
}

QList<QWidget*> DocViewScreen::detailCards()
{
    const Doc& d = *doc_;
    QList<QWidget*> cards;
    auto cardOf = [&](const QString& title, const QList<std::pair<QString, QString>>& rows, const QString& name) {
        // A section with no rows makes no card.
        if (rows.isEmpty())
            return;
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        for (const auto& [label, value] : rows) {
            auto* kv = new KV(label, value);
            kv->valueLabel()->setWordWrap(true);
            col->addWidget(kv);
        }
        auto* card = new EditorCard(title, content);
        card->setObjectName(name);
        cards << card;
    };
    QList<std::pair<QString, QString>> details;
    if (hasText(d.billingAddress))
        details.append({tx("Billing address"), *d.billingAddress});
    if (hasText(d.shippingAddress))
        details.append({tx("Shipping address"), *d.shippingAddress});
    // The place of supply is shown by its state label, not by its stored code.
    if (hasText(d.placeOfSupply))
        details.append({tx("Place of supply"), constants::stateLabel(d.placeOfSupply)});
    const QString supplierNo = d.extra.value(u"supplier_invoice_no").toString();
    if (!supplierNo.trimmed().isEmpty())
        details.append({tx("Supplier invoice no."), supplierNo});
    const QString supplierDate = d.extra.value(u"supplier_invoice_date").toString();
    if (!supplierDate.trimmed().isEmpty()) {
        // A supplier date that does not parse as a day is shown as stored.
        const QDate day = QDate::fromString(supplierDate.left(10), QStringLiteral("yyyy-MM-dd"));
        details.append({tx("Supplier invoice date"), day.isValid() ? calc::dateStr(day) : supplierDate});
    }
    cardOf(tx("Details"), details, QStringLiteral("doc_details_card"));

    // The extra keys each shown with its English label, in this order; a missing, null or empty
    // value leaves its row out.
    static const std::pair<const char*, const char*> transport[] = {
        {"vehicle_no", "Vehicle no."},       {"transport_mode", "Mode"},        {"transporter", "Transporter name"},
        {"transporter_id", "Transporter ID / GSTIN"}, {"distance_km", "Distance (km)"}, {"trans_doc_no", "LR / Docket no."},
        {"eway_bill_no", "E-way bill no."},  {"eway_bill_date", "E-way bill date"}, {"irn", "IRN (e-invoice)"},
        {"ack_no", "Ack no."},               {"ack_date", "Ack date"}};
    QList<std::pair<QString, QString>> moves;
    for (const auto& [key, label] : transport) {
        const QVariant v = d.extra.value(QString::fromLatin1(key));
        const QString text = v.isValid() && !v.isNull() ? v.toString() : QString();
        if (!text.isEmpty())
            moves.append({tx(label), text});
    }
    cardOf(tx("Transport & e-way bill"), moves, QStringLiteral("doc_transport_card"));

    // Notes get a card of their own only when they are not blank.
    if (hasText(d.notes)) {
        auto* notes = ui::label(*d.notes);
        notes->setWordWrap(true);
        auto* card = new EditorCard(tx("Notes"), notes);
        card->setObjectName(QStringLiteral("doc_notes_card"));
        cards << card;
    }
    return cards;
}

QWidget* DocViewScreen::bottomBar()
{
    // Wide windows, a missing document and a document in the bin get no bottom bar, so fillPanel
    // adds nothing to it.
    if (wide_ || !doc_ || inBin_)
        return nullptr;
    const ViewOffers o = offers();
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* wa = ui::outlinedButton(tx("WhatsApp"));
    ui::setFixedIcon(wa, Icon::chat, fixedColor(theme::fixed::green));
    wa->setObjectName(QStringLiteral("doc_bar_whatsapp"));
    connect(wa, &QPushButton::clicked, this, [this] { action(QStringLiteral("whatsapp")); });
    auto* share = ui::outlinedButton(tx("Share"), Icon::share);
    share->setObjectName(QStringLiteral("doc_bar_share"));
    connect(share, &QPushButton::clicked, this, [this] { action(QStringLiteral("share")); });
    QPushButton* main = nullptr;
    // The main button takes a payment when one is offered, and prints otherwise.
    if (o.payment) {
        main = ui::filledButton(moneyIn(doc_->type) ? tx("Get paid") : tx("Pay now"));
        connect(main, &QPushButton::clicked, this, [this] { action(QStringLiteral("pay")); });
    } else {
        main = ui::filledButton(tx("Print"), Icon::print);
        connect(main, &QPushButton::clicked, this, [this] { action(QStringLiteral("print")); });
    }
    main->setObjectName(QStringLiteral("doc_bar_main"));
    for (QPushButton* b : {wa, share, main}) {
        // The Ignored horizontal policy lets the stretch alone set the widths, so the three
        // buttons stay equal whatever their texts.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        h->addWidget(b, 1);
    }
    return row;
}

void DocViewScreen::requestPreview()
{
    // A render needs a document, a business and a wide window.
    if (!doc_ || !biz_ || !wide_)
        return;
    std::optional<Party> party;
    if (doc_->partyId)
        party = ctx_.state.repo().party(*doc_->partyId);
    // The inputs are everything the PDF shows: the business, the document, the copy label, each
    // line and the party. An equal list means the picture already on screen is current.
    QList<Row> inputs{biz_->toMap(), doc_->toMap(), Row{{QStringLiteral("copy"), copyLabel_}}};
    for (const DocLine& line : doc_->lines)
        inputs << line.toMap();
    if (party)
        inputs << party->toMap();
    // Only a change of what the PDF shows renders it again; any other write keeps the picture.
    if (inputs == previewInputs_)
        return;
    previewInputs_ = inputs;
    // Each render gets the next request number; the answer compares it with the newest one.
    const int request = ++previewRequest_;
    ++previewsStarted_;
    // The view shows its busy state until the newest answer arrives.
    preview_->showBusy();
    QPointer<DocViewScreen> self(this);
    // self is a QPointer, so an answer that arrives after the screen has gone is dropped.
    renderPages(this, *biz_, *doc_, party, copyLabel_, [self, request](const QList<QImage>& pages, const QString& error) {
        // Only the newest request is shown; an older one finishing late is dropped.
        if (!self || request != self->previewRequest_)
            return;
        // An empty error means pages; otherwise the view shows the error text.
        if (error.isEmpty())
            self->preview_->showPages(pages);
        else
            self->preview_->showError(error);
        ++self->previewsShown_;
        Q_EMIT self->previewShown();
    });
}

void DocViewScreen::openPreviewPage()
{
    if (!doc_ || !biz_)
        return;
    // The document and the business are held by copy and shared pointer, so the overlay's Print
    // and Share use what was opened even if the page reloads meanwhile.
    const Doc doc = *doc_;
    const std::shared_ptr<const Business> biz = biz_;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("doc_preview_page"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    auto* bar = new QHBoxLayout;
    auto* back = ui::iconButton(Icon::back, tx("Back"));
    back->setObjectName(QStringLiteral("doc_preview_back"));
    bar->addWidget(back);
    bar->addWidget(ui::textLabel(typeShort(doc.type) + QLatin1Char(' ') + doc.number, theme::Text::titleMedium, QFont::Bold), 1);
    auto* print = ui::iconButton(Icon::print, tx("Print"));
    print->setObjectName(QStringLiteral("doc_preview_print"));
    auto* share = ui::iconButton(Icon::share, tx("Share PDF"));
    share->setObjectName(QStringLiteral("doc_preview_share"));
    bar->addWidget(print);
    bar->addWidget(share);
    col->addLayout(bar);
    auto* view = new ui::PdfPagesView(QStringLiteral("doc_preview_full"), maxPreviewPage);
    col->addWidget(view, 1);
    // The overlay covers the whole page and is dismissed by its own Back button.
    auto* overlay = new ui::Overlay(this, content, ui::Overlay::Options{.placement = ui::Overlay::Placement::page});
    connect(back, &QToolButton::clicked, overlay, &ui::Overlay::dismiss);
    QPointer<DocViewScreen> self(this);
    // The copy label is fixed at opening too; a later choice does not change this overlay.
    const QString copy = copyLabel_;
    // Connections made with the overlay as context end when the overlay goes, and self guards
    // against the screen going first.
    connect(print, &QToolButton::clicked, overlay, [self, doc, biz, copy] {
        if (self)
            printDoc(self, self->ctx_.files, self->ctx_.state.repo(), *biz, doc, copy);
    });
    connect(share, &QToolButton::clicked, overlay, [self, doc, biz, copy] {
        if (self)
            shareDoc(self, self->ctx_.files, self->ctx_.state.repo(), *biz, doc, copy);
    });
    overlay->open();
    std::optional<Party> party;
    if (doc.partyId)
        party = ctx_.state.repo().party(*doc.partyId);
    view->showBusy();
    QPointer<ui::PdfPagesView> target(view);
    // This render belongs to the overlay's view and does not touch the side preview or its request
    // number; a dismissed view drops the answer.
    renderPages(view, *biz, doc, party, copy, [target](const QList<QImage>& pages, const QString& error) {
        if (!target)
            return;
        if (error.isEmpty())
            target->showPages(pages);
        else
            target->showError(error);
    });
}

void DocViewScreen::action(const QString& value)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        // Close works even with no document loaded.
        if (value == u"close") {
            if (ctx_.router.canPop())
                ctx_.router.pop();
            return;
        }
        // Every other key needs a loaded document.
        if (!doc_)
            return;
        const Doc d = *doc_;
        const ViewOffers o = offers();
        // Restore is checked before the outputs test because it is the one action a document in
        // the bin is offered.
        if (value == u"restore") {
            if (o.restore)
                restoreDoc();
            return;
        }
        // A document in the recycle bin is only looked at until it is restored.
        if (!o.outputs)
            return;
        // Each branch checks its own offer again, so a shortcut such as Ctrl+E does nothing when
        // the button for it is hidden.
        if (value == u"edit") {
            if (o.edit)
                ctx_.router.push(editUrl(d));
        } else if (value == u"print") {
            printDoc(this, ctx_.files, ctx_.state.repo(), *biz_, d, copyLabel_);
        } else if (value == u"share") {
            shareDoc(this, ctx_.files, ctx_.state.repo(), *biz_, d, copyLabel_);
        } else if (value == u"whatsapp") {
            whatsApp();
        } else if (value == u"dup") {
            ctx_.router.push(duplicateUrl(d));
        } else if (value.startsWith(u"convert:")) {
            // The target code follows the eight-character prefix, and the editor opens only for a
            // target that is offered.
            const DocType target = DocType::of(value.mid(8));
            if (o.convert.contains(target))
                ctx_.router.push(convertUrl(d, target));
        } else if (value == u"return") {
            if (o.makeReturn)
                makeReturn();
        } else if (value == u"pay") {
            if (o.payment)
                ctx_.router.push(paymentUrl(d));
        } else if (value == u"preview") {
            openPreviewPage();
        } else if (value == u"stop") {
            stopRepeating();
        } else if (value == u"cancel") {
            if (o.cancel)
                cancelDoc();
        } else if (value == u"delete") {
            deleteDoc();
        }
    });
}

void DocViewScreen::restoreDoc()
{
    const Doc d = *doc_;
    try {
        // The repository restores the row from the "documents" table of the bin.
        ctx_.state.repo().restoreFromBin(QStringLiteral("documents"), d.id);
    } catch (...) {
        // A refusal (its number or serial taken since) says what stops the restore, as the recycle bin
        // does; the message goes by, the reason and the document in the way stay under the banner.
        const std::exception_ptr error = std::current_exception();
        // The message appears for any failure, with its reason.
        ui::showMessage(this, tx("Could not restore") + QStringLiteral(": ") + ui::reasonOf(error));
        // Restored in another window since this page was drawn: the page reads the live bill again.
        if (!ctx_.state.repo().docInBin(d.id)) {
            // The document has been restored elsewhere, so the stale refusal goes and the page
            // reads it again.
            refusal_.reset();
            reload();
            return;
        }
        // Only a refusal that differs from the one shown redraws the panel; the same refusal again
        // leaves the page as it is.
        if (std::optional<RestoreRefusal> refusal = RestoreRefusal::of(error); refusal && refusal != refusal_) {
            refusal_ = std::move(refusal);
            // Whether Restore had the keyboard is read before fillPanel replaces it.
            QWidget* focus = QApplication::focusWidget();
            const bool onRestore = focus && focus->objectName() == u"doc_restore";
            // The old banner is still a child until deleteLater runs, so the search below finds
            // both Restore buttons and skips the old one that has focus.
            fillPanel();
            // The banner is drawn anew (the old one goes once the event loop turns): the keyboard moves
            // to the new Restore.
            for (QWidget* restore : panel_->findChildren<QWidget*>(QStringLiteral("doc_restore")))
                if (onRestore && restore != focus)
                    restore->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // A successful restore clears any refusal kept from earlier tries.
    refusal_.reset();
    ui::toast(this, typeShort(d.type) + QLatin1Char(' ') + d.number + QLatin1Char(' ') + tx("restored"));
    // The banner and its Restore go: the keyboard goes to the page's first action, not to the page.
    reload();
    // The first visible, enabled action among Edit and Print gets the keyboard.
    for (QWidget* first : {static_cast<QWidget*>(editButton_), static_cast<QWidget*>(printButton_)})
        if (first->isVisibleTo(this) && first->isEnabled()) {
            first->setFocus(Qt::OtherFocusReason);
            break;
        }
}

void DocViewScreen::makeReturn()
{
    const Doc d = *doc_;
    // The offer is read as the editor will read it: when the returns took everything back already,
    // the page says so and no editor opens on a return that could never be saved.
    try {
        (void)ctx_.state.repo().deriveDoc(d.id, QStringLiteral("return"));
    } catch (const ValidationError& e) {
        // A validation refusal shows its translated message and no editor opens. Any other
        // exception goes on to the guard in action.
        ui::showMessage(this, i18n::trMessage(e.message()));
        return;
    }
    // Only after the test derivation succeeds does the router open the return editor.
    ctx_.router.push(returnUrl(d));
}

void DocViewScreen::whatsApp()
{
    const Doc& d = *doc_;
    // The phone saved on the document comes first; when it is blank, the party's current phone is
    // used.
    QString phone = d.partyPhone.value_or(QString());
    if (phone.trimmed().isEmpty() && d.partyId) {
        if (const std::optional<Party> party = ctx_.state.repo().party(*d.partyId))
            phone = party->phone.value_or(QString());
    }
    // A failed open shows a toast with its second argument set to true.
    if (!ctx_.files.openWhatsApp(phone, whatsAppText(*biz_, d)))
        ui::toast(this, tx("Could not open WhatsApp"), true);
}

void DocViewScreen::stopRepeating()
{
    const QString id = doc_->id;
    QPointer<DocViewScreen> self(this);
    // The answer comes later, so the callback checks self before it touches the screen.
    ui::confirm(this, tx("Stop repeating this invoice?"), tx("Stop"), [self, id](bool yes) {
        if (!yes || !self)
            return;
        // Stopping runs under the screen's guard, and a toast confirms it.
        ui::guard(self, tx("Something went wrong"), [&] {
            self->ctx_.state.repo().stopRecurring(id);
            ui::toast(self, tx("Recurring stopped"));
        });
    });
}

void DocViewScreen::cancelDoc()
{
    removeDoc(false);
}

void DocViewScreen::deleteDoc()
{
    removeDoc(true);
}

void DocViewScreen::removeDoc(bool deleting)
{
    const Doc d = *doc_;
    QPointer<DocViewScreen> self(this);
    // Delete and cancel share this flow; only the texts, the repository call and what follows
    // success differ.
    const QString title = deleting ? tx("Delete this document?") : tx("Cancel this document?");
    const QString button = deleting ? tx("Delete") : tx("Cancel document");
    const QString message =
        deleting ? tx("It moves to the recycle bin. Payments stay recorded but are no longer linked to it.")
                 : tx("Stock and balances are reversed. The number stays used and the bill is marked cancelled.");
    // The confirmation is marked as danger and carries the message of what the removal does.
    ui::confirm(
        this, title, button,
        [self, d, deleting](bool yes) {
            if (!yes || !self)
                return;
            // The refusal is taken from the exception before it is rethrown, so the guard still
            // shows its failure message.
            std::optional<RestoreRefusal> refusal;
            // done decides below whether the success toast and the leaving of the page follow.
            const bool done = ui::guard(self, deleting ? tx("Could not delete") : tx("Could not cancel"), [&] {
                try {
                    docs::removeDoc(self->ctx_.state.repo(), d.id, deleting);
                } catch (...) {
                    // A refusal is the books keeping a rule, not a fault: the message goes by, the reason
                    // and the document in the way stay on the page.
                    refusal = RestoreRefusal::of(std::current_exception());
                    throw;
                }
            });
            // The screen is checked again after the removal, since it can be gone by then.
            if (!self)
                return;
            // This runs for success and failure alike: a refusal is kept, and a success clears any
            // earlier one.
            self->keepRemoveRefusal(deleting, std::move(refusal));
            if (!done)
                return;
            const QString name = typeShort(d.type) + QLatin1Char(' ') + d.number + QLatin1Char(' ');
            ui::toast(self, name + (deleting ? tx("moved to recycle bin") : tx("cancelled")));
            // A cancelled document stays on this page.
            if (!deleting)
                return;
            ui::guard(self, tx("Something went wrong"), [&] {
                Router& router = self->ctx_.router;
                // A deleted document leaves the page, back to the previous screen, or to its
                // type's list when there is nothing to pop.
                if (router.canPop())
                    router.pop();
                else
                    router.go(listUrl(d.type));
            });
        },
        ui::ConfirmOptions{.danger = true, .message = message});
}

namespace {

// What a refusal's named document looked like: its state and its lines; empty when it is gone.
QList<Row> standingOf(Repo& repo, const QString& docId)
{
    // An empty id, or a document that no longer exists, gives an empty snapshot.
    if (docId.isEmpty())
        return {};
    const std::optional<Doc> doc = repo.doc(docId);
    if (!doc)
        return {};
    // The snapshot holds the status, the bin state and each line, so a change to any of them makes
    // it differ.
    QList<Row> out{Row{{QStringLiteral("status"), doc->status}, {QStringLiteral("in_bin"), repo.docInBin(docId)}}};
    for (const DocLine& line : doc->lines)
        out << line.toMap();
    return out;
}

// What every document the refusal names looked like, in its order: a refusal that counts several
// returns no longer says something true once any one of them changed.
QList<QList<Row>> standingOf(Repo& repo, const RestoreRefusal& refusal)
{
    QList<QList<Row>> out;
    // otherDocId comes first, then each of moreDocIds in order, so two snapshots of the same
    // refusal compare position by position.
    for (const QString& id : QStringList{refusal.otherDocId} + refusal.moreDocIds)
        out << standingOf(repo, id);
    return out;
}

} // namespace

void DocViewScreen::keepRemoveRefusal(bool deleting, std::optional<RestoreRefusal> refusal)
{
    // No new refusal and none kept means nothing to redraw.
    if (!refusal && !removeRefusal_)
        return;
    // The named documents are taken as they stand now, for removeRefusalStands to compare against
    // later.
    if (refusal)
        removeRefusal_ = RemoveRefusal{deleting, *refusal, standingOf(ctx_.state.repo(), *refusal)};
    else
        removeRefusal_.reset();
    // The panel is redrawn to add, replace or drop the refusal card.
    ui::guard(this, tx("Something went wrong"), [this] { fillPanel(); });
}

bool DocViewScreen::removeRefusalStands() const
{
    // A refusal no longer stands without a document, once the document is in the bin, or for a
    // cancel once it is cancelled.
    if (!removeRefusal_ || !doc_ || inBin_ || (!removeRefusal_->deleting && doc_->isCancelled()))
        return false;
    // Otherwise it stands while every named document still reads the same as it did when the
    // refusal was kept.
    return standingOf(ctx_.state.repo(), removeRefusal_->refusal) == removeRefusal_->others;
}

QWidget* DocViewScreen::removeRefusalCard()
{
    // The card appears only while a refusal is kept; reload drops one that no longer stands.
    if (!removeRefusal_)
        return nullptr;
    QPointer<DocViewScreen> self(this);
    auto* note = new RefusalNote(ctx_.state.repo(), removeRefusal_->refusal, [self](const QString& docId) {
        if (self)
            ui::guard(self, tx("Something went wrong"), [&] { self->ctx_.router.push(QStringLiteral("/doc/") + docId); });
    });
    // The card's title says which removal was refused.
    auto* card = new EditorCard(removeRefusal_->deleting ? tx("Could not delete") : tx("Could not cancel"), note);
    card->setObjectName(QStringLiteral("doc_remove_refusal"));
    return card;
}

bool DocViewScreen::eventFilter(QObject* watched, QEvent* event)
{
    // On each resize of the page's viewport the stack is given that height, so the page itself
    // never scrolls.
    if (watched == viewport_ && event->type() == QEvent::Resize)
        pages_->setFixedHeight(viewport_->height());
    return QWidget::eventFilter(watched, event);
}

} // namespace docs
