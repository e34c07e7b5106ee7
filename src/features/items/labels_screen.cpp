/*
 * Lets the user build a sheet of barcode labels: item rows with a copy count and an optional
 * batch, a layout, and which fields each label shows, with a preview and Print and Share actions.
 * Every edit goes into sheet_ and then calls changed(), which updates the controls and asks for a
 * preview. Previews are drawn one at a time off the UI thread, and the finished PDF is kept so
 * print or share can reuse it. On a wide window the settings and the preview sit side by side; on
 * a narrow one they become two tabs with the actions below them.
 */
#include "features/items/labels_screen.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "services/files.h"
#include "services/pdf_fonts.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/pdfpages.h"
#include "ui/controls/sectiontitle.h"
#include "ui/filesheet.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/offthread.h"
#include "ui/pickers/pickers.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace items {

namespace {

// The English text is the lookup key for i18n::tr.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Preview width in pixels for sheet layouts; roll layouts use their width in mm times
// rollPixelsPerMm, so a 50 mm roll previews at 300 px.
constexpr int a4PageWidth = 560;
constexpr int rollPixelsPerMm = 6;
constexpr int copiesFieldWidth = 84;

// A grey line of secondary text.
QLabel* greyText(const QString& text, double size = 12.5)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setFont(theme::current().font(size));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::grey).name()));
    return l;
}

// Joins the price as calc::inr formats it, the barcode (or the item code when the barcode is
// missing or empty), and the stock for anything but a service. Parts with no value are left out,
// so a service with neither code shows only its price.
QString detailLine(const Item& item)
{
    QStringList parts{calc::inr(item.salePrice)};
    const QString code = item.barcode && !item.barcode->isEmpty() ? *item.barcode : item.code.value_or(QString());
    if (!code.isEmpty())
        parts << code;
    if (item.type != u"service")
        parts << tx("Stock") + u' ' + calc::qtyStr(item.stock);
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// Roll layouts preview up to 24 pages and sheet layouts up to 6; later pages are counted but not
// drawn.
int previewPageLimit(const QString& layoutKey)
{
    return label_pdf::layout(layoutKey).roll ? 24 : 6;
}

int previewPageWidth(const QString& layoutKey)
{
    const label_pdf::Geo& geo = label_pdf::layout(layoutKey);
    return geo.roll ? int(geo.width * rollPixelsPerMm) : a4PageWidth;
}

// Builds the whole PDF and draws its first pages at twice the view's width. The PDF and the real
// page count come back with the pictures, so the bytes can be printed without being built again.
LabelPreview renderLabelPreview(const Business& business, const QList<label_pdf::LabelItem>& labels,
                                const QString& layoutKey, const label_pdf::LabelOptions& options)
{
    QByteArray pdf = label_pdf::buildLabelsPdf(business, labels, layoutKey, options);
    ui::PdfPictures pictures = ui::pdfFirstPagePictures(pdf, previewPageWidth(layoutKey) * 2, previewPageLimit(layoutKey));
    return {std::move(pdf), std::move(pictures.pages), pictures.pageCount};
}

LabelsScreen::LabelsScreen(const AppContext& ctx, const QStringList& ids, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("labels_screen"));
    // The rows for the given ids are loaded through ui::guard, which shows the error text instead
    // of letting a failure leave the constructor.
    ui::guard(this, tx("Something went wrong"), [&] { sheet_.open(ctx_.state.repo(), ids); });

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("labels_body"));
    bodyColumn_ = new QVBoxLayout(body_);
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    bodyColumn_->setSpacing(0);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("labels_tabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(true);
    // "&" would mark a shortcut letter in a tab's text.
    tabs_->addTab(tx("Items & options").replace(u'&', QStringLiteral("&&")));
    tabs_->addTab(tx("Preview"));
    // Only the narrow arrangement uses the tabs; showTab ignores the change when wide.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    bodyColumn_->addWidget(tabs_);

    auto* split = new QHBoxLayout;
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    left_ = new QWidget;
    leftColumn_ = new QVBoxLayout(left_);
    leftColumn_->setContentsMargins(0, 0, 0, 0);
    leftColumn_->setSpacing(0);
    leftColumn_->addWidget(buildSettings(), 1);
    split->addWidget(left_, 0);
    divider_ = ui::vdivider();
    split->addWidget(divider_);
    previewArea_ = buildPreviewArea();
    split->addWidget(previewArea_, 1);
    bodyColumn_->addLayout(split, 1);
    // Made here but not placed: arrange() puts the bar under the settings when wide, or at the
    // bottom of the body when narrow.
    actions_ = buildActions();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page_ = new AppPage(tx("Barcode labels"), body_,
                        AppPage::Options{.maxWidth = 100000, .padded = false, .onBack = [this] { ctx_.router.pop(); }});
    root->addWidget(page_);
    // The settings and the preview scroll on their own: the page's body takes its whole height.
    viewport_ = page_->scrollArea()->viewport();
    viewport_->installEventFilter(this);
    // The body is kept exactly as tall as the viewport, so the page itself never needs a vertical
    // bar.
    page_->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Re-arranges only when the width crosses the wide threshold, not on every resize.
    auto* watch = new ui::WindowWidthWatch(this, [this](int width) {
        if (ui::isWideWidth(width) != wide_)
            arrange(!wide_);
    });
    wide_ = ui::isWideWidth(watch->width());
    arrange(wide_);
    // rebuildRows() ends in changed(), which asks for the first preview.
    rebuildRows();
}

LabelsScreen::~LabelsScreen() = default;

// --- building ----------------------------------------------------------------------------------------

QWidget* LabelsScreen::buildSettings()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);

    addButton_ = ui::textButton(tx("Add item"), Icon::add);
    addButton_->setObjectName(QStringLiteral("labels_add_item"));
    connect(addButton_, &QPushButton::clicked, this, [this] { pickItem(); });
    column->addWidget(new SectionTitle(tx("Items"), addButton_));
    noRows_ = greyText(tx("No items added yet."), 14);
    noRows_->setObjectName(QStringLiteral("labels_no_rows"));
    column->addWidget(noRows_);
    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(8);
    column->addLayout(rowsColumn_);
    allToOne_ = ui::textButton(tx("Set all to 1 copy"));
    allToOne_->setObjectName(QStringLiteral("labels_all_to_one"));
    // The fields are set with their signals blocked, so each one does not write back to the sheet
    // and redraw; one changed() follows at the end.
    connect(allToOne_, &QPushButton::clicked, this, [this] {
        sheet_.setAllToOne();
        for (AppField* f : std::as_const(copyFields_)) {
            const QSignalBlocker quiet(f);
            f->setText(QStringLiteral("1"));
            f->lineEdit()->deselect();
        }
        changed();
    });
    column->addWidget(allToOne_, 0, Qt::AlignLeft);

    column->addWidget(new SectionTitle(tx("Layout")));
    QList<ChoiceField::Choice> layouts;
    for (const LabelLayoutChoice& l : labelLayouts())
        layouts.append({l.key, l.label});
    layoutField_ = new ChoiceField(tx("Label sheet"), layouts, sheet_.layout());
    layoutField_->setObjectName(QStringLiteral("labels_layout"));
    connect(layoutField_, &ChoiceField::chosen, this, [this](const QString& key) {
        sheet_.setLayout(key);
        changed();
    });
    column->addWidget(layoutField_);

    column->addWidget(new SectionTitle(tx("Show on label")));
    // Each check box is tied to one bool of LabelOptions through a pointer to member, so a single
    // loop builds and wires all five.
    struct Switch {
        QString text;
        bool label_pdf::LabelOptions::*flag;
        const char* name;
    };
    const Switch switches[] = {
        {tx("Business name"), &label_pdf::LabelOptions::showBusiness, "labels_show_business"},
        {tx("Item name"), &label_pdf::LabelOptions::showName, "labels_show_name"},
        {tx("Sale price"), &label_pdf::LabelOptions::showPrice, "labels_show_price"},
        {QStringLiteral("MRP"), &label_pdf::LabelOptions::showMrp, "labels_show_mrp"},
        {tx("Item code / barcode number"), &label_pdf::LabelOptions::showCode, "labels_show_code"},
    };
    for (const Switch& s : switches) {
        auto* box = new QCheckBox(s.text);
        box->setObjectName(QString::fromLatin1(s.name));
        // Starts from the sheet's current setting.
        box->setChecked(sheet_.options.*(s.flag));
        connect(box, &QCheckBox::toggled, this, [this, flag = s.flag](bool on) {
            sheet_.options.*flag = on;
            changed();
        });
        column->addWidget(box);
        switches_.append(box);
    }
    QLabel* note = greyText(tx("Items without a barcode use their item code. Generate barcodes from the item form."));
    note->setObjectName(QStringLiteral("labels_note"));
    column->addSpacing(6);
    column->addWidget(note);
    column->addStretch(1);

    QScrollArea* scroll = ui::plainScroll(content);
    scroll->setObjectName(QStringLiteral("labels_settings"));
    return scroll;
}

QWidget* LabelsScreen::buildPreviewArea()
{
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("labels_preview_area"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    previewStack_ = new QStackedWidget;
    // Its width follows the layout at build time; requestPreview() sets it again before each
    // drawing, because the layout can change.
    preview_ = new ui::PdfPagesView(QStringLiteral("labels_preview"), previewPageWidth(sheet_.layout()));
    previewStack_->addWidget(preview_);
    auto* empty = new EmptyState(Icon::qrCode, tx("No labels to print"),
                                 EmptyState::Options{.message = tx("Add items and set how many labels you need."),
                                                     .actionLabel = tx("Add item"),
                                                     .action = [this] { pickItem(); }});
    empty->setObjectName(QStringLiteral("labels_empty"));
    // Page 0 is the preview and page 1 is the empty state; changed() picks between them by the
    // label total.
    previewStack_->addWidget(empty);
    column->addWidget(previewStack_, 1);
    previewNote_ = greyText(QString());
    previewNote_->setObjectName(QStringLiteral("labels_preview_note"));
    previewNote_->setAlignment(Qt::AlignCenter);
    previewNote_->hide();
    column->addWidget(previewNote_);
    return area;
}

QWidget* LabelsScreen::buildActions()
{
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("labels_actions"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 12);
    row->setSpacing(10);
    shareButton_ = ui::outlinedButton(tx("Share"), Icon::share);
    shareButton_->setObjectName(QStringLiteral("labels_share"));
    connect(shareButton_, &QPushButton::clicked, this, [this] { share(); });
    printButton_ = ui::filledButton(tx("Print"), Icon::print);
    printButton_->setObjectName(QStringLiteral("labels_print"));
    connect(printButton_, &QPushButton::clicked, this, [this] { print(); });
    // With Ignored width, the 1:2 stretch alone divides the bar, whatever the length of the button
    // texts.
    for (QPushButton* b : {shareButton_, printButton_}) {
        b->setMinimumHeight(48);
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    row->addWidget(shareButton_, 1);
    row->addWidget(printButton_, 2);
    return bar;
}

// Adding actions_ to another layout moves it there. Wide: the settings get the fixed settingsWidth
// and both panes show. Narrow: the fixed width is lifted and the current tab decides which pane
// shows.
void LabelsScreen::arrange(bool wide)
{
    wide_ = wide;
    tabs_->setVisible(!wide);
    divider_->setVisible(wide);
    if (wide) {
        left_->setFixedWidth(settingsWidth);
        leftColumn_->addWidget(actions_);
        ui::setKind(actions_, "transparent");
        left_->show();
        previewArea_->show();
    } else {
        left_->setMinimumWidth(0);
        left_->setMaximumWidth(QWIDGETSIZE_MAX);
        bodyColumn_->addWidget(actions_);
        ui::setKind(actions_, "card");
        // The wide arrangement showed both panes, so the tab's choice has to be applied again.
        showTab(tabs_->currentIndex());
    }
    actions_->show();
}

void LabelsScreen::showTab(int index)
{
    if (wide_)
        return;
    left_->setVisible(index == 0);
    previewArea_->setVisible(index == 1);
}

bool LabelsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the body at the viewport's height, so only the settings scroll area and the preview
    // scroll.
    if (watched == viewport_ && event->type() == QEvent::Resize)
        body_->setFixedHeight(viewport_->height());
    return QWidget::eventFilter(watched, event);
}

// --- rows --------------------------------------------------------------------------------------------

void LabelsScreen::rebuildRows()
{
    // A row's index is its field's position in copyFields_, so the list is emptied first and
    // refilled in the sheet's row order.
    copyFields_.clear();
    while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
        // Deleting the card also deletes the fields and buttons inside it.
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < sheet_.rows().size(); ++i)
        rowsColumn_->addWidget(rowCard(i));
    orderTabs();
    changed();
}

void LabelsScreen::orderTabs()
{
    // The cards are made after the rest of the page: Tab would reach them last without this.
    QList<QWidget*> order{addButton_};
    for (int i = 0; i < rowsColumn_->count(); ++i) {
        QWidget* card = rowsColumn_->itemAt(i)->widget();
        // Per card the order is copies field, remove button, then the batch choice when the card
        // has one.
        order << card->findChild<AppField*>()->lineEdit() << card->findChild<QToolButton*>(QStringLiteral("labels_row_remove"));
        if (auto* batch = card->findChild<ChoiceField*>())
            order << batch->combo();
    }
    order << allToOne_ << layoutField_->combo();
    for (QCheckBox* box : std::as_const(switches_))
        order << box;
    order << shareButton_ << printButton_;
    // Chains each widget to the next one, pair by pair.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QWidget* LabelsScreen::rowCard(int index)
{
    const LabelRow& row = sheet_.rows().at(index);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("labels_row"));
    card->setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 8, 10);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = ui::textLabel(row.item.name, theme::Text::bodyLarge, QFont::DemiBold);
    name->setObjectName(QStringLiteral("labels_row_name"));
    name->setWordWrap(true);
    texts->addWidget(name);
    QLabel* detail = greyText(detailLine(row.item));
    detail->setObjectName(QStringLiteral("labels_row_detail"));
    texts->addWidget(detail);
    top->addLayout(texts, 1);

    // Starts from the row's stored copiesText, so what was typed shows again after a rebuild.
    auto* copies = new AppField(tx("Copies"), AppField::Options{.text = row.copiesText, .integer = true});
    copies->setObjectName(QStringLiteral("labels_row_copies"));
    copies->setFixedWidth(copiesFieldWidth);
    // Four digits are more than the 999 labels a row prints; anything longer is a slip of the finger.
    copies->lineEdit()->setMaxLength(4);
    connect(copies, &AppField::changed, this, [this, copies](const QString& text) {
        // The index is looked up when the signal arrives rather than captured, because removing a
        // row shifts the rows after it.
        sheet_.setCopiesText(int(copyFields_.indexOf(copies)), text);
        changed();
    });
    copyFields_.append(copies);
    top->addWidget(copies, 0, Qt::AlignTop);

    QToolButton* remove = ui::iconButton(Icon::close, tx("Remove"));
    remove->setObjectName(QStringLiteral("labels_row_remove"));
    connect(remove, &QToolButton::clicked, this, [this, copies, card] {
        // A second click before the rebuild finds the field already gone (-1) and does nothing.
        const int at = int(copyFields_.indexOf(copies));
        if (at < 0)
            return;
        sheet_.remove(at);
        // Dropping the field at once keeps the remaining positions in step with the sheet after
        // sheet_.remove.
        copyFields_.removeAt(at);
        // Only hidden: the card owns the button whose click is still running.
        card->hide();
        // Later, once the click that asked for it has finished with the button.
        QMetaObject::invokeMethod(this, [this] { rebuildRows(); }, Qt::QueuedConnection);
    });
    top->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(top);

    if (!row.batches.isEmpty()) {
        // The empty id means "No batch" and is passed on as nullopt.
        QList<ChoiceField::Choice> choices{{QString(), tx("No batch")}};
        const QDate today = QDate::currentDate();
        for (const Batch& b : row.batches)
            choices.append({b.id, batchChoiceText(b, tx("exp"), today)});
        // Preselects the row's chosen batch, or "No batch" when there is none.
        auto* batch = new ChoiceField(tx("Batch on label"), choices, row.chosen ? row.chosen->id : QString());
        batch->setObjectName(QStringLiteral("labels_row_batch"));
        connect(batch, &ChoiceField::chosen, this, [this, copies](const QString& id) {
            sheet_.chooseBatch(int(copyFields_.indexOf(copies)), id.isEmpty() ? std::nullopt : std::optional<QString>(id));
            changed();
        });
        column->addWidget(batch);
    }
    return card;
}

void LabelsScreen::addItem(const Item& item)
{
    // The rows are rebuilt only when sheet_.add reports that it added one.
    if (sheet_.add(ctx_.state.repo(), item))
        rebuildRows();
}

void LabelsScreen::pickItem()
{
    // The picker may answer after the screen has closed, so the callback checks self, and it
    // ignores an empty answer.
    const QPointer<LabelsScreen> self(this);
    ui::guard(this, tx("Something went wrong"), [&] {
        ui::pickItem(this, ctx_, [self](std::optional<Item> picked) {
            if (!self || !picked)
                return;
            ui::guard(self, tx("Something went wrong"), [&] { self->addItem(*picked); });
        });
    });
}

// --- what follows a change ---------------------------------------------------------------------------

void LabelsScreen::changed()
{
    // The one refresh after any edit: visibility, the print count, button states, the preview page
    // and a new drawing.
    const int total = sheet_.total();
    noRows_->setVisible(sheet_.rows().isEmpty());
    // "Set all to 1 copy" only makes sense with two or more rows.
    allToOne_->setVisible(sheet_.rows().size() >= 2);
    printButton_->setText(tx("Print") + u' ' + QString::number(total) + u' ' + tx("labels"));
    // Applied again with the current busy flag, so the buttons follow the new total even when no
    // job is running.
    setBusy(busy_);
    previewStack_->setCurrentIndex(total > 0 ? 0 : 1);
    // The note is left from the last drawing and only shows while there are labels.
    previewNote_->setVisible(total > 0 && !previewNote_->text().isEmpty());
    if (total > 0)
        requestPreview();
}

void LabelsScreen::setBusy(bool busy)
{
    busy_ = busy;
    // ui::setBusy receives both the busy flag and whether any label would print.
    const bool any = sheet_.total() > 0;
    ui::setBusy(shareButton_, busy_, any);
    ui::setBusy(printButton_, busy_, any);
}

void LabelsScreen::requestPreview()
{
    // previewKey() sums up what the drawing depends on; when it matches what is shown, there is
    // nothing to draw.
    const QString key = sheet_.previewKey();
    // One drawing at a time: a change during one is drawn when it ends, and the pictures of the last
    // drawing stay on screen meanwhile.
    if (key == shownKey_ || rendering_)
        return;
    shownKey_ = key;
    std::shared_ptr<const Business> business;
    // shownKey_ is already set, so after a failure here the same state is not tried again until
    // the key changes.
    try {
        business = ctx_.state.biz();
        (void)PdfFonts::load(); // once, on this thread: the worker only draws
    } catch (const std::exception& e) {
        preview_->showError(QString::fromUtf8(e.what()));
        Q_EMIT previewShown();
        return;
    }
    rendering_ = true;
    // Counts the drawings started.
    ++renders_;
    preview_->setMaxPageWidth(previewPageWidth(sheet_.layout()));
    preview_->showBusy();
    // The worker gets copies of the labels, layout and options, so edits made while it runs do not
    // reach this drawing.
    ui::runOffThread<LabelPreview>(
        this,
        [business, labels = sheet_.labels(), layout = sheet_.layout(), options = sheet_.options] {
            return renderLabelPreview(*business, labels, layout, options);
        },
        [this, key, business](const LabelPreview& drawn, const QString& error) {
            // Cleared first, so the re-request at the end can start a new drawing.
            rendering_ = false;
            if (error.isEmpty())
                preview_->showPages(drawn.pages);
            else
                preview_->showError(error);
            // Kept with its key and business; pdfBytes() reuses it only when it is non-empty and
            // both still match.
            previewPdf_ = drawn.pdf;
            previewPdfKey_ = key;
            previewBusiness_ = business;
            QString note;
            // For example, a roll of 30 pages draws 24 and notes "the first 24 of 30 pages".
            if (drawn.pageCount > drawn.pages.size())
                note = tx("The preview shows the first {n} of {total} pages. Every page prints.")
                           .replace(QStringLiteral("{n}"), QString::number(drawn.pages.size()))
                           .replace(QStringLiteral("{total}"), QString::number(drawn.pageCount));
            previewNote_->setText(note);
            previewNote_->setVisible(!note.isEmpty());
            Q_EMIT previewShown();
            // What changed while this one was drawn.
            if (sheet_.total() > 0)
                requestPreview();
        });
}

// --- print and share ---------------------------------------------------------------------------------

QByteArray LabelsScreen::pdfBytes() const
{
    // The business is compared by pointer, so a different business object forces a fresh build
    // here on the UI thread.
    const std::shared_ptr<const Business> business = ctx_.state.biz();
    if (!previewPdf_.isEmpty() && previewPdfKey_ == sheet_.previewKey() && previewBusiness_ == business)
        return previewPdf_;
    return label_pdf::buildLabelsPdf(*business, sheet_.labels(), sheet_.layout(), sheet_.options);
}

void LabelsScreen::runJob(const QString& failure, const std::function<void(const QByteArray&, const Finish&)>& job)
{
    // No labels, nothing to send; the buttons are disabled in that case too.
    if (sheet_.labels().isEmpty())
        return;
    setBusy(true);
    const QPointer<LabelsScreen> self(this);
    // The job answers once; a service that answers and then throws, or answers twice, changes nothing more.
    const auto answered = std::make_shared<bool>(false);
    // Shows the failure text, followed by the reason when there is one, then clears busy if the
    // screen still exists.
    const auto finish = [self, answered, failure](const std::optional<QString>& error) {
        if (*answered)
            return;
        *answered = true;
        if (!self)
            return;
        if (error)
            ui::showMessage(self, error->isEmpty() ? failure : failure + QStringLiteral(": ") + *error);
        self->setBusy(false);
    };
    try {
        // A throw from pdfBytes() or from the job's start is reported through finish as well.
        job(pdfBytes(), finish);
    } catch (...) {
        finish(ui::reasonOf(std::current_exception()));
    }
}

void LabelsScreen::print()
{
    runJob(tx("Could not print"), [this](const QByteArray& pdf, const Finish& finish) {
        ctx_.files.printPdf(pdf, QStringLiteral("Labels"), [finish](const platform::PrintResult& result) {
            // Only a failed status is reported; any other status just ends the busy state.
            finish(result.status == platform::PrintResult::Status::failed ? std::optional<QString>(result.error) : std::nullopt);
        });
    });
}

void LabelsScreen::share()
{
    runJob(tx("Could not share"), [this](const QByteArray& pdf, const Finish& finish) {
        // A failed outcome is turned into its reason text for the message.
        ctx_.files.sharePdf(ui::fileContext(this), pdf, QStringLiteral("Barcode labels"), [finish](files::Outcome<void> outcome) {
            finish(outcome.failed() ? std::optional<QString>(ui::reasonOf(outcome.error())) : std::nullopt);
        });
    });
}

} // namespace items
