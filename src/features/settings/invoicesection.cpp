/*
 * Builds the invoice settings screen. It has choices for theme, paper and accent, column switches,
 * bill texts, totals options and number prefixes for each type, with a live preview of a sample
 * sale beside the form or inside it. Every control writes into the one InvoiceForm held in form_.
 * Each change then calls refreshNumbers, which redraws the next numbers, warnings and chip states,
 * and touch, which marks the form unsaved and asks for a preview either at once or after the
 * typing delay. requestPreview renders the sample bill to page images on a worker thread and shows
 * only the newest result. save writes form_.patch() to the repository in one call.
 */
#include "features/settings/invoicesection.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "data/repo_docs.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "services/pdf_fonts.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/offthread.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace settings {
namespace {

// The widest page the preview shows; the rendered pictures are twice this width.
constexpr int maxPageWidth = 560;
// Preview heights for the narrow layout, where it sits inside the form, and the wide one, where it
// has its own column.
constexpr int narrowPreviewHeight = 440;
constexpr int widePreviewHeight = 700;

// Chips carry the "chip" kind for the style sheet and an object name built from the choice's key,
// so each chip can be told apart by name.
QPushButton* chip(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    ui::setKind(b, "chip");
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Chips in rows of `perRow`, so that long labels never push the card wider than the column.
QWidget* chipGrid(const QList<QPushButton*>& chips, int perRow)
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Example: five chips with perRow 3 fill row 0 at columns 0 to 2, then row 1 at columns 0 and
    // 1.
    for (int i = 0; i < chips.size(); ++i)
        grid->addWidget(chips[i], i / perRow, i % perRow);
    // The stretch on the column after the last chip keeps the chips packed to the left.
    grid->setColumnStretch(perRow, 1);
    return w;
}

QLabel* boldLabel(const QString& text)
{
    return ui::textLabel(text, theme::Text::bodyLarge, QFont::Bold);
}

// A round colour swatch with a ring and a check mark when chosen. A plain button of its own drawing, so
// the push buttons' touch-size rule of the style sheet does not make it larger than its row.
class Swatch : public QAbstractButton {
public:
    explicit Swatch(QRgb color) : color_(color)
    {
        // A fixed 40 by 40 and checkable; the strong focus policy lets the keyboard reach it.
        setFixedSize(40, 40);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 3-pixel ring, so the ring is drawn wholly inside the square.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(isChecked() ? QPen(theme::current().text, 3) : Qt::NoPen);
        p.setBrush(theme::argb(color_));
        p.drawEllipse(r);
        if (isChecked()) {
            QPen tick(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            const QPointF c = r.center();
            // The check mark is three points around the centre, drawn in white over the swatch
            // colour.
            p.drawPolyline(QPolygonF({c + QPointF(-7, 0), c + QPointF(-2, 5), c + QPointF(8, -6)}));
        }
    }

private:
    QRgb color_;
};

} // namespace

// ---------------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------------

InvoiceSection::InvoiceSection(const AppContext& ctx, const QString& businessId, QWidget* parent)
    : QWidget(parent), ctx_(ctx), businessId_(businessId), sample_(businessId, DocType::sale)
{
    setObjectName(QStringLiteral("invoice_section"));
    // If the business cannot be found, form_ keeps its member defaults.
    if (const auto stored = ctx_.state.repo().business(businessId_))
        form_ = InvoiceForm::read(*stored);

    // The single-shot timer is the typing delay. Text fields restart it on each change, and the
    // preview renders only when it runs out.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(typingDelayMs);
    connect(timer_, &QTimer::timeout, this, [this] { requestPreview(); });

    // Two columns: the form column stretches, and the side column holds the preview only in the
    // wide layout.
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(20);
    formColumn_ = new QWidget;
    formLayout_ = new QVBoxLayout(formColumn_);
    formLayout_->setContentsMargins(0, 0, 0, 0);
    formLayout_->setSpacing(0);
    root->addWidget(formColumn_, 1, Qt::AlignTop);
    sideColumn_ = new QWidget;
    sideLayout_ = new QVBoxLayout(sideColumn_);
    sideLayout_->setContentsMargins(0, 0, 0, 0);
    sideLayout_->setSpacing(0);
    root->addWidget(sideColumn_, 0, Qt::AlignTop);

    // The preview block moves between the form (narrow) and its own column (wide).
    previewBlock_ = new QWidget;
    auto* pv = new QVBoxLayout(previewBlock_);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(6);
    bigger_ = ui::textButton(i18n::tr(QStringLiteral("Bigger")), Icon::openInFull);
    bigger_->setObjectName(QStringLiteral("invoice_preview_bigger"));
    connect(bigger_, &QPushButton::clicked, this, &InvoiceSection::openBigger);
    pv->addWidget(new SectionTitle(i18n::tr(QStringLiteral("Live preview")), bigger_));
    preview_ = new InvoicePreviewView(QStringLiteral("invoice_preview"), maxPageWidth, narrowPreviewHeight);
    pv->addWidget(preview_);
    caption_ = ui::label(i18n::tr(QStringLiteral("A sample bill. It is not saved.")), "caption");
    caption_->setAlignment(Qt::AlignCenter);
    pv->addWidget(caption_);

    // showForm must fill formLayout_ first, because placePreview may insert the preview at index 2
    // of it, after the Look title and card.
    showForm();
    placePreview();

    // The callback reruns refreshNumbers whenever ui::watchRev fires for ctx_.state, keeping the
    // next numbers current. The returned scheduler is not used here.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { refreshNumbers(); });
    (void)scheduler;
    // refreshNumbers runs before the first preview, because requestPreview takes the sample's
    // number from seqs_.
    refreshNumbers();
    requestPreview();
}

void InvoiceSection::showForm()
{
    const auto tr = [](const char* s) { return i18n::tr(QString::fromUtf8(s)); };

    // Look
    formLayout_->addWidget(new SectionTitle(tr("Look")));
    QList<QWidget*> look;
    look << boldLabel(tr("Theme"));
    for (const InvoiceForm::Choice& c : InvoiceForm::themes()) {
        QPushButton* b = chip(i18n::tr(c.label), QStringLiteral("invoice_theme_") + c.key);
        // The key is captured by value, so each chip keeps its own choice after the loop ends.
        connect(b, &QPushButton::clicked, this, [this, key = c.key] { chooseTheme(key); });
        themeChips_ << b;
    }
    look << chipGrid(themeChips_, 3);
    look << boldLabel(tr("Paper size"));
    for (const InvoiceForm::Choice& c : InvoiceForm::papers()) {
        QPushButton* b = chip(i18n::tr(c.label), QStringLiteral("invoice_paper_") + c.key);
        connect(b, &QPushButton::clicked, this, [this, key = c.key] { choosePaper(key); });
        paperChips_ << b;
    }
    look << chipGrid(paperChips_, 2);
    look << new HelpText(tr("Thermal sizes are for small receipt printers. A4 / A5 are for normal printers and PDF sharing."));
    look << boldLabel(tr("Accent colour"));
    for (qint64 color : InvoiceForm::accents()) {
        auto* s = new Swatch(QRgb(color));
        // Swatches are named by position, invoice_accent_0 to invoice_accent_8, because the
        // colours have no keys.
        s->setObjectName(QStringLiteral("invoice_accent_%1").arg(accentSwatches_.size()));
        connect(s, &QAbstractButton::clicked, this, [this, color] { chooseAccent(color); });
        accentSwatches_ << s;
    }
    auto* swatches = new QWidget;
    auto* sg = new QGridLayout(swatches);
    sg->setContentsMargins(0, 0, 0, 0);
    sg->setSpacing(10);
    // Five to a row, so the nine swatches make a row of five and a row of four.
    for (int i = 0; i < accentSwatches_.size(); ++i)
        sg->addWidget(accentSwatches_[i], i / 5, i % 5);
    sg->setColumnStretch(5, 1);
    // Both rows whole, rings included: the rows keep their size and any height left over stays below.
    sg->setRowStretch(2, 1);
    // 2 × 40 + 10 = 90: two rows of swatches and the gap between them.
    swatches->setFixedHeight(2 * 40 + 10);
    look << swatches;
    auto* lookCard = new SettingsCard(look, 14);
    lookCard->frame()->layout()->setSpacing(14);
    formLayout_->addWidget(lookCard);

    // Columns & extras
    formLayout_->addWidget(new SectionTitle(tr("Columns & extras on the bill")));
    // Each switch is described by a pointer to the bool member it edits. One loop can then build
    // all seven switches, and each handler writes its own field.
    struct Flag {
        const char* title;
        const char* subtitle;
        bool InvoiceForm::*flag;
        const char* name;
    };
    const Flag flags[] = {
        {"HSN / SAC column", "Needed on GST bills above the HSN limit.", &InvoiceForm::showHsn, "show_hsn"},
        {"MRP column", "Shows the printed price so customers see their saving.", &InvoiceForm::showMrp, "show_mrp"},
        {"Discount column", "Shows discount given on each item.", &InvoiceForm::showDiscount, "show_discount_col"},
        {"Batch & expiry", "For medicines and packed food.", &InvoiceForm::showBatch, "show_batch"},
        {"UPI QR code", "Customers scan it to pay the exact bill amount.", &InvoiceForm::showUpiQr, "show_upi_qr"},
        {"Bank details", "Prints your bank account and IFSC.", &InvoiceForm::showBank, "show_bank"},
        {"Signature", "Prints your signature / stamp image from Business profile.", &InvoiceForm::showSignature,
         "show_signature"},
    };
    QList<QWidget*> columns;
    for (const Flag& f : flags) {
        // The switch starts from the form's current value. Its handler goes through set, so a
        // toggle refreshes the chips and renders the preview at once.
        auto* sw = new SettingSwitch(tr(f.title), tr(f.subtitle), form_.*(f.flag),
                                     [this, member = f.flag](bool on) { set([this, member, on] { form_.*member = on; }); });
        sw->setObjectName(QStringLiteral("invoice_") + QString::fromLatin1(f.name));
        switches_ << sw;
        columns << sw;
        // A divider follows the fourth switch, after batch and expiry, splitting the columns from
        // the extras.
        if (columns.size() == 4)
            columns << ui::divider();
    }
    formLayout_->addWidget(new SettingsCard(columns));

    // Text on the bill
    formLayout_->addWidget(new SectionTitle(tr("Text on the bill")));
    QList<QWidget*> texts;
    texts << boldLabel(tr("Copy label"));
    for (const QString& label : InvoiceForm::copyLabels()) {
        // The chip shows only the label's first word, such as "ORIGINAL", but clicking it stores
        // the full label.
        QPushButton* b = chip(label.section(u' ', 0, 0), QStringLiteral("invoice_copy_%1").arg(copyChips_.size()));
        connect(b, &QPushButton::clicked, this, [this, label] { chooseCopyLabel(label); });
        copyChips_ << b;
    }
    // The last chip, "None", clears the label; refreshNumbers lights it when the trimmed text is
    // empty.
    QPushButton* none = chip(tr("None"), QStringLiteral("invoice_copy_none"));
    connect(none, &QPushButton::clicked, this, [this] { chooseCopyLabel(QString()); });
    copyChips_ << none;
    // Four to a row fit a narrow column at the normal text size; two at the larger ones.
    texts << chipGrid(copyChips_, theme::current().textScale > 1.2 ? 2 : 4);
    copyLabel_ = new AppField(tr("Copy label text"), {.text = form_.copyLabel, .capitals = AppField::Capitals::characters});
    copyLabel_->setObjectName(QStringLiteral("invoice_copy_label"));
    // "&" would mark a shortcut letter in a field label.
    terms_ = new AppField(tr("Terms & conditions").replace(u'&', QStringLiteral("&&")), {.text = form_.terms, .lines = 4});
    terms_->setObjectName(QStringLiteral("invoice_terms"));
    footer_ = new AppField(tr("Footer note"), {.text = form_.footerNote, .hint = tr("Thank you for your business!")});
    footer_->setObjectName(QStringLiteral("invoice_footer_note"));
    // Typed text waits out the typing delay before the preview renders. refreshNumbers here
    // updates which copy chip is lit.
    connect(copyLabel_, &AppField::changed, this, [this](const QString& t) {
        form_.copyLabel = t;
        refreshNumbers();
        touch(false);
    });
    // Terms and footer affect nothing else on the form, so their handlers only mark the form
    // unsaved and restart the delay.
    connect(terms_, &AppField::changed, this, [this](const QString& t) {
        form_.terms = t;
        touch(false);
    });
    connect(footer_, &AppField::changed, this, [this](const QString& t) {
        form_.footerNote = t;
        touch(false);
    });
    texts << copyLabel_ << terms_ << footer_;
    auto* textCard = new SettingsCard(texts, 14);
    textCard->frame()->layout()->setSpacing(14);
    formLayout_->addWidget(textCard);

    // Totals & tax
    formLayout_->addWidget(new SectionTitle(tr("Totals & tax")));
    auto* round = new SettingSwitch(tr("Round off total"), tr("Rounds the bill to the nearest rupee (₹1,234.60 becomes ₹1,235)."),
                                    form_.roundOff, [this](bool on) { set([this, on] { form_.roundOff = on; }); });
    round->setObjectName(QStringLiteral("invoice_round_off"));
    auto* incl = new SettingSwitch(
        tr("Prices include GST"),
        tr("When on, the price you type already has GST in it. New items and bills start this way."), form_.inclTax,
        [this](bool on) { set([this, on] { form_.inclTax = on; }); });
    incl->setObjectName(QStringLiteral("invoice_default_incl_tax"));
    switches_ << round << incl;
    formLayout_->addWidget(new SettingsCard({round, incl}));

    // Bill numbering
    formLayout_->addWidget(new SectionTitle(tr("Bill numbering")));
    QList<QWidget*> numbering;
    numbering << new HelpText(
        tr("Each type of bill has its own running number. Numbers start again from 1 every financial year (April)."));
    for (DocType t : DocType::values()) {
        auto* row = new QWidget;
        auto* rl = new QVBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        QLabel* name = ui::textLabel(i18n::tr(t.label()), theme::Text::bodyLarge, QFont::DemiBold);
        name->setWordWrap(true);
        line->addWidget(name, 1);
        // Each prefix field starts from the untrimmed prefix. The field, its next-number label,
        // rule warning and length note are kept by type index for refreshNumbers.
        auto* prefix = new AppField(tr("Prefix"), {.text = form_.prefixes[t.index()], .capitals = AppField::Capitals::characters});
        prefix->setObjectName(QStringLiteral("invoice_prefix_") + t.code());
        prefix->setFixedWidth(110);
        line->addWidget(prefix);
        QLabel* next = ui::label(QString(), "muted");
        next->setObjectName(QStringLiteral("invoice_next_") + t.code());
        next->setFixedWidth(110);
        next->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(next);
        rl->addLayout(line);
        auto* warn = new HelpText(tr("A number from this prefix breaks the e-invoice rule: at most 16 letters, digits, "
                                     "\"/\" or \"-\", not starting with 0, \"/\" or \"-\"."),
                                  Icon::warning);
        warn->setObjectName(QStringLiteral("invoice_prefix_warning_") + t.code());
        // Both warnings start hidden; refreshNumbers shows them according to the prefix as typed.
        warn->hide();
        rl->addWidget(warn);
        auto* length = new HelpText(QString(), Icon::warning);
        length->setObjectName(QStringLiteral("invoice_prefix_length_") + t.code());
        length->hide();
        rl->addWidget(length);
        lengthWarnings_[t.index()] = length;
        prefixFields_[t.index()] = prefix;
        nextLabels_[t.index()] = next;
        prefixWarnings_[t.index()] = warn;
        // Typing a prefix updates its next number and warnings at once, but the preview only after
        // the delay.
        connect(prefix, &AppField::changed, this, [this, i = t.index()](const QString& text) {
            form_.prefixes[i] = text;
            refreshNumbers();
            touch(false);
        });
        numbering << row;
    }
    QLabel* rightSide = ui::label(tr("Right side: the next number"), "caption");
    rightSide->setAlignment(Qt::AlignRight);
    numbering << rightSide;
    auto* numberCard = new SettingsCard(numbering, 14);
    numberCard->frame()->layout()->setSpacing(14);
    formLayout_->addWidget(numberCard);

    // Save row
    formLayout_->addSpacing(20);
    auto* saveRow = new QHBoxLayout;
    unsavedLabel_ = ui::textLabel(tr("You have unsaved changes"), theme::Text::bodyLarge, QFont::DemiBold);
    unsavedLabel_->setObjectName(QStringLiteral("invoice_unsaved"));
    unsavedLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::amber).name()));
    unsavedLabel_->setWordWrap(true);
    // Keeping the label's size while hidden stops the Save button from shifting as the notice
    // appears and goes.
    QSizePolicy keep = unsavedLabel_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    unsavedLabel_->setSizePolicy(keep);
    unsavedLabel_->hide();
    saveRow->addWidget(unsavedLabel_, 1);
    QPushButton* saveButton = ui::filledButton(tr("Save"), Icon::check);
    saveButton->setObjectName(QStringLiteral("invoice_save"));
    connect(saveButton, &QPushButton::clicked, this, &InvoiceSection::save);
    saveRow->addWidget(saveButton);
    formLayout_->addLayout(saveRow);
    formLayout_->addSpacing(8);
}

void InvoiceSection::placePreview()
{
    const bool wide = width() >= twoColumnWidth;
    // Returns early only when the block already has a parent and the layout has not changed. The
    // first call, made before the block has a parent, always places it.
    if (previewBlock_->parent() && wide == wide_)
        return;
    wide_ = wide;
    if (wide) {
        formLayout_->removeWidget(previewBlock_);
        sideLayout_->addWidget(previewBlock_);
        preview_->setFixedHeight(widePreviewHeight);
        // The side column takes 42% of the width, kept within 340 to 520. For example, 1000 gives
        // 420; 700 gives 294, which is raised to 340; and 1400 gives 588, which is cut to 520.
        const int sideWidth = std::clamp(int(width() * 0.42), 340, 520);
        sideColumn_->setFixedWidth(sideWidth);
        sideColumn_->show();
    } else {
        sideLayout_->removeWidget(previewBlock_);
        formLayout_->insertWidget(2, previewBlock_); // after the "Look" title and card
        preview_->setFixedHeight(narrowPreviewHeight);
        sideColumn_->hide();
    }
    // Bigger is offered only in the narrow layout, where the preview is short; the caption shows
    // only in the wide one.
    bigger_->setVisible(!wide);
    caption_->setVisible(wide);
    previewBlock_->show();
}

void InvoiceSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePreview();
    // placePreview returns early while the layout stays wide, so the side width is recomputed here
    // on every resize.
    if (wide_)
        sideColumn_->setFixedWidth(std::clamp(int(width() * 0.42), 340, 520));
}

void InvoiceSection::openBigger()
{
    // The bigger view reuses the pictures already rendered instead of rendering again, so it shows
    // the preview as it was when opened.
    const QList<QImage> pages = preview_->pages();
    // 80% of the window height; a 1000-pixel window gives 800.
    const int height = int(window()->height() * 0.8);
    ui::showPanel(
        this,
        [pages, height](ui::Overlay* panel) {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(12, 12, 12, 12);
            QToolButton* close = ui::iconButton(Icon::close, i18n::tr(QStringLiteral("Close")));
            // Close finishes the panel with an empty value, which the result handler ignores.
            QObject::connect(close, &QToolButton::clicked, content, [panel] { panel->finish(QVariant()); });
            column->addWidget(close, 0, Qt::AlignRight);
            auto* view = new InvoicePreviewView(QStringLiteral("invoice_preview"), maxPageWidth, height);
            view->showPages(pages);
            column->addWidget(view);
            return content;
        },
        [](const QVariant&) {}, 760);
}

void InvoiceSection::refreshNumbers()
{
    // ui::guard catches repository errors and reports them as "Could not load". The chip and
    // swatch states below are updated either way.
    ui::guard(this, i18n::tr(QStringLiteral("Could not load")), [this] {
        const QDate today = QDate::currentDate();
        for (DocType t : DocType::values()) {
            const int i = t.index();
            // The stored next sequence number for today, per type, shown with the form's prefix
            // rather than the stored one.
            seqs_[i] = ctx_.state.repo().nextNumber(businessId_, t, today).seq;
            const QString number = numberWith(form_.prefixes[i], seqs_[i]);
            nextLabels_[i]->setText(number);
            // A number that is only too long is the length note's to explain.
            const bool tooLongOnly = number.size() > 16 && fitsEinvoiceNumber(number.left(16));
            prefixWarnings_[i]->setVisible(!fitsEinvoiceNumber(number) && !tooLongOnly);
            const QString note = numberLengthNote(form_.prefixes[i], seqs_[i]);
            lengthWarnings_[i]->setText(note);
            lengthWarnings_[i]->setVisible(!note.isEmpty());
        }
    });
    // The chips and swatches follow the form.
    for (int i = 0; i < themeChips_.size(); ++i)
        ui::setFlag(themeChips_[i], "selected", InvoiceForm::themes()[i].key == form_.theme);
    for (int i = 0; i < paperChips_.size(); ++i)
        ui::setFlag(paperChips_[i], "selected", InvoiceForm::papers()[i].key == form_.paper);
    for (int i = 0; i < accentSwatches_.size(); ++i)
        accentSwatches_[i]->setChecked(InvoiceForm::accents()[size_t(i)] == form_.accent);
    const QString copy = form_.copyLabel.trimmed();
    for (int i = 0; i < copyChips_.size(); ++i) {
        // The last chip is None and is lit for empty text. The others compare the trimmed text
        // with their full label, so typing a label exactly lights its chip.
        const bool on = i < InvoiceForm::copyLabels().size() ? copy == InvoiceForm::copyLabels()[i] : copy.isEmpty();
        ui::setFlag(copyChips_[i], "selected", on);
    }
    unsavedLabel_->setVisible(unsaved_);
}

void InvoiceSection::set(const std::function<void()>& change)
{
    // Order matters: the change first, then the labels and chips from the new form, then an
    // immediate preview. Chips and switches use this path; typed fields call touch(false) instead.
    change();
    refreshNumbers();
    touch(true);
}

void InvoiceSection::touch(bool now)
{
    // Set once here; only a successful save clears it.
    if (!unsaved_) {
        unsaved_ = true;
        unsavedLabel_->setVisible(true);
    }
    // Stopping first drops a pending delayed preview in favour of the immediate one, or restarts
    // the delay from zero for another keystroke.
    timer_->stop();
    if (now)
        requestPreview();
    else
        timer_->start();
}

void InvoiceSection::chooseTheme(const QString& key)
{
    set([this, key] { form_.chooseTheme(key); });
}

void InvoiceSection::choosePaper(const QString& key)
{
    set([this, key] { form_.choosePaper(key); });
}

void InvoiceSection::chooseAccent(qint64 accent)
{
    set([this, accent] { form_.accent = accent; });
}

void InvoiceSection::chooseCopyLabel(const QString& label)
{
    set([this, label] {
        // The field's signal is blocked while its text is set, so its changed handler does not run
        // and restart the typing delay; set already renders the preview at once.
        form_.copyLabel = label;
        const QSignalBlocker quiet(copyLabel_);
        copyLabel_->setText(label);
    });
}

void InvoiceSection::save()
{
    // If updateSettings throws, guard reports it and the form stays marked unsaved.
    ui::guard(this, i18n::tr(QStringLiteral("Could not save")), [this] {
        ctx_.state.repo().updateSettings(businessId_, form_.patch());
        unsaved_ = false;
        unsavedLabel_->setVisible(false);
        ui::toast(this, i18n::tr(QStringLiteral("Invoice settings saved")));
    });
}

bool InvoiceSection::firePendingPreview()
{
    // Runs a preview that is waiting on the typing delay at once and reports whether there was
    // one; does nothing if none is pending.
    if (!timer_->isActive())
        return false;
    requestPreview();
    return true;
}

void InvoiceSection::requestPreview()
{
    timer_->stop();
    // Each call takes a new number, which the result handler compares with the latest one to drop
    // stale renders.
    const int request = ++previewRequests_;
    std::optional<Business> stored;
    try {
        stored = ctx_.state.repo().business(businessId_);
        // With no stored business there is nothing to preview, and previewShown is not emitted.
        if (!stored)
            return;
        (void)PdfFonts::load(); // once, on this thread: the worker only renders
    } catch (const std::exception& e) {
        // A load failure is shown in the preview and still emits previewShown.
        preview_->showError(QString::fromUtf8(e.what()));
        Q_EMIT previewShown();
        return;
    }
    const Business copy = previewBusiness(*stored, form_);
    // The sample uses the first type's next number, or 1 while seqs_ holds none yet.
    sample_ = sampleInvoice(copy, form_, seqs_[0] > 0 ? seqs_[0] : 1, QDateTime::currentDateTime());
    const invoice_pdf::DocPdfOptions options{.theme = form_.theme, .paper = form_.paper,
                                             .copyLabel = form_.copyLabel.trimmed()};
    preview_->showBusy();
    // The worker gets its own copies of the business, sample and options, so it reads no member of
    // this section while the form keeps changing.
    ui::runOffThread<QList<QImage>>(
        this,
        [copy, doc = sample_, options] {
            // Pages are drawn at twice maxPageWidth, 1120 pixels wide.
            return ui::pdfPagePictures(invoice_pdf::renderDocPdf(copy, doc, std::nullopt, options), maxPageWidth * 2);
        },
        [this, request](const QList<QImage>& pages, const QString& error) {
            // Only the newest request is shown; an older one finishing late is dropped.
            if (request != previewRequests_)
                return;
            // The pages or the error replace the busy state, and previewShown follows in both
            // cases.
            if (error.isEmpty())
                preview_->showPages(pages);
            else
                preview_->showError(error);
            Q_EMIT previewShown();
        });
}

QWidget* buildInvoiceSection(const AppContext& ctx, const QString& businessId)
{
    // Builds the section without a parent, for the settings screen to place.
    return new InvoiceSection(ctx, businessId);
}

} // namespace settings
