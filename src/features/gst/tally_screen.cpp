/*
 * Builds a Tally voucher XML for the held GST period and saves it through the file flow. Chips
 * choose which kinds of vouchers go in, a check decides whether ledgers are split by rate, and a
 * grid of line edits names the ledgers. "Create Tally XML" first stores the typed names in the
 * business settings. It then runs the writer on a background reader into a temporary file, while a
 * timer polls a shared progress fraction. When the writer finishes, the voucher counts and a
 * preview appear, and the file goes to the save dialog only when it holds vouchers. The field grid
 * switches between one and two columns as the card is resized.
 */
#include "features/gst/tally_screen.h"

#include "core/business.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/gst/gst_files.h"
#include "features/gst/gst_period.h"
#include "features/gst/gst_period_bar.h"
#include "features/gst/report_view.h"
#include "core/errors.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "ui/appcontext.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/watch.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The characters of the file the preview draws.
constexpr qsizetype previewChars = 20000;

QString say(const char* text)
{
    // Reads the text as UTF-8 and translates it through i18n::tr.
    return i18n::tr(QString::fromUtf8(text));
}

// Each word with a capital first letter, as the field labels read.
QString capitalised(const QString& text)
{
    // A letter is raised only when it follows a space, a "(" or the start of the text. So "igst
    // (output)" reads "Igst (Output)" and "2nd ledger" reads "2nd Ledger".
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace() || c == QLatin1Char('(');
    }
    return out;
}

} // namespace

namespace tally_form {

// Names are trimmed, and a blank or missing field sets nothing. A blank field therefore keeps the
// name a default-constructed TallyLedgers holds for that key, the same names resetNames puts back.
TallyLedgers read(const QHash<QString, QString>& typed, bool splitByRate)
{
    TallyLedgers out;
    out.splitByRate = splitByRate;
    for (const auto& [key, label] : TallyLedgers::labels) {
        const QString name = typed.value(key.toString()).trimmed();
        if (!name.isEmpty())
            out.set(key, name);
    }
    return out;
}

// Only the "tally_ledgers" entry is handed to updateSettings for this business.
void store(Repo& repo, const QString& businessId, const TallyLedgers& ledgers)
{
    JsonMap settings;
    settings.insert(QStringLiteral("tally_ledgers"), ledgers.toJson().toObject());
    repo.updateSettings(businessId, settings);
}

} // namespace tally_form

TallyScreen::TallyScreen(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("tally_screen"));
    const auto business = ctx.state.biz();
    // With no current business, the screen starts from the default ledger names.
    ledgers_ = business ? TallyLedgers::fromJson(business->settings.value(u"tally_ledgers")) : TallyLedgers{};

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new GstPeriodBar(ctx.state, false));

    QVBoxLayout* box = nullptr;
    column->addWidget(report_view::card(box));
    box->addWidget(ui::textLabel(say("Include"), theme::Text::titleSmall, QFont::Bold));
    auto* chipRow = new QWidget;
    auto* chips = new QGridLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    QList<QPushButton*> chipList;
    // Member pointers let one click handler serve all four chips. Each chip starts drawn as
    // selected, and a click flips its own Include flag and redraws the chip to match.
    const std::pair<const char*, bool tally_export::Include::*> kinds[] = {
        {"Sales", &tally_export::Include::sales},
        {"Purchases", &tally_export::Include::purchases},
        {"Credit / debit notes", &tally_export::Include::notes},
        {"Receipts & payments", &tally_export::Include::payments},
    };
    // These keys, in the same order as kinds, name the chips, and chip(key) finds them by those
    // names.
    static const char* const keys[] = {"sales", "purchases", "notes", "payments"};
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QPushButton(ui::literalAmp(say(kinds[i].first)));
        chip->setObjectName(QStringLiteral("tally_chip_") + QString::fromLatin1(keys[i]));
        ui::setKind(chip, "chip");
        ui::setFlag(chip, "selected", true);
        connect(chip, &QPushButton::clicked, this, [this, chip, member = kinds[i].second] {
            include_.*member = !(include_.*member);
            ui::setFlag(chip, "selected", include_.*member);
        });
        chipList.append(chip);
    }
    // Four in a row where they fit, else two by two.
    const auto placeChips = [chips, chipList](int windowWidth) {
        const int columns = ui::isTabletWidth(windowWidth) ? 4 : 2;
        for (QPushButton* c : chipList)
            chips->removeWidget(c);
        for (int i = 0; i < chipList.size(); ++i)
            chips->addWidget(chipList[i], i / columns, i % columns);
        for (int c = 0; c < 5; ++c)
            chips->setColumnStretch(c, c == columns ? 1 : 0);
    };
    // Lays the chips out once, with width 0, before the watch reports the window's width.
    placeChips(0);
    new ui::WindowWidthWatch(chipRow, placeChips);
    box->addWidget(chipRow);
    split_ = new QCheckBox;
    split_->setObjectName(QStringLiteral("tally_split"));
    split_->setChecked(ledgers_.splitByRate);
    // The check writes straight into ledgers_, and exportXml hands that flag to tally_form::read.
    connect(split_, &QCheckBox::toggled, this, [this](bool on) { ledgers_.splitByRate = on; });
    box->addWidget(ui::wrappingCheck(split_, say("Separate sales / purchase ledger per GST rate")));
    box->addWidget(ui::label(say("e.g. \"Sales @ 18%\""), "caption"));
    create_ = ui::filledButton(say("Create Tally XML"), Icon::download);
    create_->setObjectName(QStringLiteral("tally_create"));
    connect(create_, &QPushButton::clicked, this, &TallyScreen::exportXml);
    box->addWidget(create_, 0, Qt::AlignLeft);
    // A year's vouchers take a few seconds: the bar shows how far the months have got.
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("tally_progress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->hide();
    box->addWidget(progress_);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    // done_ is empty until the first export. The fraction maps to a percentage, so 0.37 shows as
    // 37.
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (done_)
            progress_->setValue(int(done_->load() * 100));
    });
    // Runs the export off the screen's thread. Its busy state is what building() reports.
    maker_ = new BackgroundReader(ctx.state, this);
    auto* note = ui::label(say("In Tally: Gateway → Import → Vouchers, pick this file. Create the party and ledger names below in Tally first, or import masters."),
                           "caption");
    note->setWordWrap(true);
    box->addWidget(note);

    QVBoxLayout* resultBox = nullptr;
    resultCard_ = report_view::card(resultBox);
    resultCard_->setObjectName(QStringLiteral("tally_result"));
    resultLines_ = ui::label(QString());
    resultLines_->setObjectName(QStringLiteral("tally_result_lines"));
    resultBox->addWidget(resultLines_);
    resultCard_->hide();
    column->addWidget(resultCard_);

    column->addWidget(new SectionTitle(say("Ledger names in Tally")));
    QVBoxLayout* fieldsBox = nullptr;
    fieldsCard_ = report_view::card(fieldsBox);
    fieldGrid_ = new QGridLayout;
    fieldGrid_->setHorizontalSpacing(12);
    fieldsBox->addLayout(fieldGrid_);
    for (const auto& [key, label] : TallyLedgers::labels) {
        auto* fieldBox = new QWidget;
        auto* fieldColumn = new QVBoxLayout(fieldBox);
        fieldColumn->setContentsMargins(0, 0, 0, 0);
        fieldColumn->setSpacing(4);
        // The label is translated first, then capitalised. As the buddy of the edit, the label
        // moves focus to the edit through its mnemonic.
        auto* caption = ui::label(capitalised(i18n::tr(label.toString())), "fieldLabel");
        auto* edit = new QLineEdit(ledgers_.get(key));
        edit->setObjectName(QStringLiteral("tally_ledger_") + key.toString());
        caption->setBuddy(edit);
        fieldColumn->addWidget(caption);
        fieldColumn->addWidget(edit);
        fields_.insert(key.toString(), edit);
        fieldBoxes_.append(fieldBox);
    }
    column->addWidget(fieldsCard_);
    // Watches the card's resizes so that placeFields can change the column count.
    fieldsCard_->installEventFilter(this);
    auto* reset = ui::textButton(say("Reset to default names"), Icon::history);
    reset->setObjectName(QStringLiteral("tally_reset"));
    connect(reset, &QPushButton::clicked, this, &TallyScreen::resetNames);
    column->addWidget(reset, 0, Qt::AlignLeft);

    previewBox_ = new QWidget;
    auto* previewColumn = new QVBoxLayout(previewBox_);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(new SectionTitle(say("Preview")));
    preview_ = new CodePreview(20000);
    previewColumn->addWidget(preview_);
    previewBox_->hide();
    column->addWidget(previewBox_);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppPage(say("Tally XML"), body, {.maxWidth = 1100, .onBack = [this] { ctx_.router.pop(); }}));
    placeFields();
}

QPushButton* TallyScreen::chip(const QString& key) const
{
    return findChild<QPushButton*>(QStringLiteral("tally_chip_") + key);
}

void TallyScreen::resetNames()
{
    // Only the edits change. Neither ledgers_ nor the stored settings change until the next export
    // reads the fields.
    const TallyLedgers defaults;
    for (const auto& [key, label] : TallyLedgers::labels)
        fields_.value(key.toString())->setText(defaults.get(key));
}

bool TallyScreen::building() const
{
    return maker_->busy();
}

void TallyScreen::exportXml()
{
    // A click while an export is running is ignored.
    if (building())
        return;
    // Errors thrown in here are shown after "Could not save". Errors from the worker come through
    // the failure handler below.
    ui::guard(this, say("Could not save"), [this] {
        const QString bizId = ctx_.state.bizId();
        if (bizId.isEmpty())
            return;
        // The file is named for the period it is made of, whatever the bar shows by the time it is saved.
        const GstPeriod period = gst_period::gstPeriodProvider(ctx_.state).value();
        QHash<QString, QString> typed;
        for (auto it = fields_.begin(); it != fields_.end(); ++it)
            typed.insert(it.key(), it.value()->text());
        const TallyLedgers names = tally_form::read(typed, ledgers_.splitByRate);
        const auto business = ctx_.state.biz();
        // The names are stored before building, so they are kept even if the export then fails.
        tally_form::store(ctx_.state.repo(), bizId, names);
        const QString fileName = gst_files::tallyFileName(business.get(), period);
        // QTemporaryFile replaces the XXXXXX with unique characters in the system temp folder.
        const QString scratch = QDir::temp().filePath(QStringLiteral("kestrune-XXXXXX.xml"));
        // The worker writes this shared fraction, and the timer reads it through done_.
        auto done = std::make_shared<std::atomic<double>>(0.0);
        done_ = done;
        struct Built {
            TallyExport result;
            QString path;
        };
        maker_->run<Built>(
            [bizId, period, names, include = include_, scratch, done](Repo& repo) {
                QTemporaryFile file(scratch);
                // The file must survive the QTemporaryFile object so its path can be handed to the
                // save flow. On any exception it is removed, then the error is passed on.
                file.setAutoRemove(false);
                if (!file.open())
                    throw AppError(QStringLiteral("Could not write the voucher file: %1").arg(file.errorString()));
                try {
                    // Asks for one character more than the preview draws. A kept text longer than
                    // previewChars then tells showResult that the text is only the file's
                    // beginning.
                    Built out{tally_export::writeTallyXml(repo, bizId, period.from, period.to, names, include, file,
                                                          previewChars + 1, done.get()),
                              file.fileName()};
                    // The bytes are flushed to disk before the path is returned, so the file
                    // handed to the save flow is complete.
                    if (!file.flush())
                        throw AppError(QStringLiteral("Could not write the voucher file: %1").arg(file.errorString()));
                    return out;
                } catch (...) {
                    file.remove();
                    throw;
                }
            },
            [this, fileName](Built b) {
                showBusy(false);
                built(std::move(b.result), b.path, fileName);
            },
            [this](const QString& error) {
                showBusy(false);
                ui::showMessage(this, say("Could not save") + QStringLiteral(": ") + error);
            });
        // Starts the bar and the timer once the job is queued. Both handlers below stop them.
        showBusy(true);
    });
}

// With no vouchers, the temporary file is deleted and a toast is shown instead of a save dialog.
// Otherwise the file at `path` is offered under fileName.
void TallyScreen::built(TallyExport result, const QString& path, const QString& fileName)
{
    result_ = std::move(result);
    showResult();
    if (result_->count == 0) {
        QFile::remove(path);
        ui::toast(this, say("No vouchers in this period"), true);
        return;
    }
    // The save outcome carries an optional path, which is reduced to plain success or failure for
    // the shared failure report.
    const auto report = ui::reportFailure(this, say("Could not save"));
    ctx_.files.saveFile(ui::fileContext(this), path, fileName, [report](const files::Outcome<std::optional<QString>>& saved) {
        report(saved.failed() ? files::Outcome<void>::failure(saved.error()) : files::Outcome<void>::success());
    });
}

void TallyScreen::showBusy(bool busy)
{
    // The bar is reset to 0 both when it starts and when it stops, so a new run never begins at
    // the last run's value.
    ui::setBusy(create_, busy);
    progress_->setValue(0);
    progress_->setVisible(busy);
    if (busy)
        progressTimer_->start();
    else
        progressTimer_->stop();
}

void TallyScreen::showResult()
{
    // The result card stays hidden until an export has finished.
    resultCard_->setVisible(result_.has_value());
    if (!result_)
        return;
    // The label renders rich text, so the voucher type names are escaped. An example reads a bold
    // "Vouchers: 12", then "Sales: 10" and "Receipt: 2" on separate lines.
    QStringList lines{QStringLiteral("<b>%1: %2</b>").arg(say("Vouchers").toHtmlEscaped()).arg(result_->count)};
    for (const auto& [type, n] : result_->byType)
        lines.append(type.toHtmlEscaped() + QStringLiteral(": ") + QString::number(n));
    resultLines_->setText(lines.join(QStringLiteral("<br>")));
    previewBox_->setVisible(result_->count > 0);
    // The result holds the file's beginning only: copying it would hand over part of a file.
    preview_->setText(result_->count > 0 ? result_->xml : QString(), result_->xml.size() <= previewChars);
}

void TallyScreen::placeFields()
{
    // 28 pixels are taken off the card's width before the test. A width of 740 leaves 712 and
    // gives two columns; 720 leaves 692 and gives one.
    const int columns = fieldsCard_->width() - 28 > 700 ? 2 : 1;
    // When the count is unchanged, nothing is moved, so ordinary resizes do not rebuild the grid.
    if (columns == columns_)
        return;
    columns_ = columns;
    for (QWidget* w : fieldBoxes_)
        fieldGrid_->removeWidget(w);
    for (int i = 0; i < fieldBoxes_.size(); ++i)
        fieldGrid_->addWidget(fieldBoxes_[i], i / columns, i % columns);
}

bool TallyScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only the fields card's resizes matter here. Every event still goes on to the base filter.
    if (watched == fieldsCard_ && event->type() == QEvent::Resize)
        placeFields();
    return QWidget::eventFilter(watched, event);
}
