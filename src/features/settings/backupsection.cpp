/*
 * Builds the settings section that makes, lists, restores and exports backups, and sends every
 * action through one busy flag. Each action ends up in run(): directly, after whenOwner(), or
 * after the restore confirmation and owner PIN gate. run() sets busy, hands the action a finish
 * callback, and clears busy only when finish is called or the action throws. reload() and
 * showList() rebuild the listing of kept backups from listed_ and collect its buttons into
 * listActions_. setBusy() can then disable those buttons along with the fixed ones in actions_.
 * Callbacks that may outlive the widget hold a QPointer and check it before touching the section.
 */
#include "features/settings/backupsection.h"

#include "core/calc.h"
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "core/i18n.h"
#include "features/settings/sectionrules.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "platform/platform.h"
#include "services/export_all.h"
#include "services/regular_file.h"
#include "state/appstate.h"
#include "ui/backgroundwrite.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {

namespace {

QString tx(const char* english)
{
    // Wraps the English text as UTF-8 and passes it through i18n::tr, so every visible string in
    // this file is looked up for translation.
    return i18n::tr(QString::fromUtf8(english));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // When the file cannot be opened, this throws AppError with the path and Qt's error string. A
    // caller running inside run() then shows that text in the failure toast.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

QWidget* cardText(const QString& text)
{
    QLabel* label = ui::label(text);
    // Word wrap lets a long card explanation break over several lines instead of widening the
    // card.
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the column from top to bottom: notice, hidden busy bar, manual backup card, daily switch,
// listing host, restore card and export card. The three push buttons are also kept in actions_ so
// setBusy() can reach them.
BackupSection::BackupSection(const AppContext& ctx, OwnerPinGate gate, QWidget* parent)
    : QWidget(parent), ctx_(ctx), gate_(std::move(gate))
{
    setObjectName(QStringLiteral("backup_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new NoticeBox(
        tx("There is no cloud account. If this phone or computer is lost or broken, your bills are gone too — unless "
           "you keep a backup file somewhere else. Make a backup every week and save it to Google Drive, iCloud Drive, "
           "OneDrive, email or a USB stick."),
        QColor(theme::fixed::brand), Icon::verified, {.title = tx("Your data lives only on this device")}));
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("backup_progress"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator, since no action here
    // reports how much is done.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->hide();
    column->addWidget(progress_);

    column->addWidget(new SectionTitle(tx("Make a backup")));
    // In a Qt button label a single & marks a keyboard shortcut, so it is doubled to show a
    // literal ampersand.
    QPushButton* now = ui::filledButton(tx("Back up now & save file").replace(u'&', QStringLiteral("&&")), Icon::download);
    now->setObjectName(QStringLiteral("backup_now"));
    connect(now, &QPushButton::clicked, this, &BackupSection::backupAndSave);
    actions_.append(now);
    column->addWidget(new SettingsCard(
        {cardText(tx("Creates one file (.ksx) with everything: all businesses, bills, items, parties, payments and settings.")),
         now},
        16));
    column->addWidget(new HelpText(tx("Choose a USB drive, or your Google Drive / iCloud Drive / OneDrive folder, so the "
                                      "copy is safe even if this computer fails.")));

    column->addWidget(new SectionTitle(tx("Automatic backups")));
    auto* daily = new SettingSwitch(
        tx("Daily backup on this device"),
        tx("Once a day, when you open the app, a copy is saved inside the app. The last 7 are kept. These protect "
           "against mistakes, not against losing the device."),
        ctx_.state.prefs().value().autoBackup, [this](bool on) {
            // ui::guard shows a failure to store the preference under "Could not save" instead of
            // letting it leave the switch callback. copyWith changes only autoBackup and keeps the
            // other preferences.
            ui::guard(this, tx("Could not save"), [&] {
                ctx_.state.prefs().update(ctx_.state.prefs().value().copyWith({.autoBackup = on}));
            });
        });
    daily->setObjectName(QStringLiteral("backup_auto"));
    column->addWidget(new SettingsCard({daily}));

    QToolButton* refresh = ui::iconButton(Icon::history, tx("Refresh"));
    refresh->setObjectName(QStringLiteral("backup_refresh"));
    connect(refresh, &QToolButton::clicked, this, &BackupSection::reload);
    column->addWidget(new SectionTitle(tx("Backups on this device"), refresh));
    // An empty layout slot that showList() fills with whichever listing widget is current; the old
    // listing is removed from it first.
    listHost_ = new QVBoxLayout;
    listHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(listHost_);

    column->addWidget(new SectionTitle(tx("Restore from a file")));
    QPushButton* choose = ui::outlinedButton(tx("Choose backup file"), Icon::upload);
    choose->setObjectName(QStringLiteral("backup_choose"));
    connect(choose, &QPushButton::clicked, this, &BackupSection::restoreFromFile);
    actions_.append(choose);
    column->addWidget(new SettingsCard({cardText(tx("Got a new phone or computer? Install Kestrune, then pick your backup "
                                                    "file here. All your data comes back exactly as it was.")),
                                        choose},
                                       16));
    column->addWidget(new HelpText(
        tx("Restoring replaces what is in the app now. A safety copy of the current data is saved first."), Icon::warning));

    column->addWidget(new SectionTitle(tx("Export all data")));
    QPushButton* excel = ui::outlinedButton(tx("Export to Excel"), Icon::grid);
    excel->setObjectName(QStringLiteral("backup_export"));
    connect(excel, &QPushButton::clicked, this, &BackupSection::exportAll);
    actions_.append(excel);
    column->addWidget(new SettingsCard(
        {cardText(tx("One Excel workbook with your parties, items, bills, payments and expenses for the current business. "
                     "Good for your accountant or for your own records. (It cannot be restored — use a backup file for that.)")),
         excel},
        16));
    // The Maximum horizontal policy keeps each push button at its natural width instead of
    // stretching across the card.
    for (QWidget* w : actions_)
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addStretch(1);
    // Reads the kept backups once at construction, so the listing is filled before the section is
    // first shown.
    reload();
}

QString BackupSection::folder() const
{
    // backup::backupDir derives this folder from the app support folder. Listing, making and
    // restoring backups all use this same path.
    return backup::backupDir(ctx_.services.folders->appSupport());
}

void BackupSection::setBusy(bool busy)
{
    // run(), whenOwner(), restoreFromFile() and restorePath() each check busy_ to refuse a second
    // action while one is running.
    busy_ = busy;
    progress_->setVisible(busy);
    // The keyboard waits for the button that started the work, in the section (the list is drawn anew
    // meanwhile), instead of moving on to the daily-backup switch.
    for (QWidget* w : actions_)
        ui::setBusy(w, busy, true, this);
    // Row buttons are held by QPointer because showList() can delete the rows while work is
    // running. Entries that have become null are skipped.
    for (const QPointer<QWidget>& w : listActions_)
        if (w)
            ui::setBusy(w, busy, true, this);
}

void BackupSection::run(const std::function<void(std::function<void()> finish)>& action)
{
    // A second request while one is running is dropped, not queued.
    if (busy_)
        return;
    setBusy(true);
    QPointer<BackupSection> self(this);
    // finish captures a QPointer, not this. A callback that arrives after the section is destroyed
    // then does nothing.
    const auto finish = [self] {
        if (self)
            self->setBusy(false);
    };
    // Only exceptions thrown while action itself runs are caught here. Failures reported later
    // through asynchronous callbacks must be handled there, and those callbacks must still call
    // finish.
    try {
        action(finish);
    } catch (...) {
        // reasonOf turns any exception into text, not only std::exception. The toast and the
        // clearing of busy happen only if the section still exists.
        const QString reason = i18n::tr(ui::reasonOf(std::current_exception()));
        if (self) {
            ui::toast(self, tx("Something went wrong") + QStringLiteral(": ") + reason, true);
            self->setBusy(false);
        }
    }
}

void BackupSection::reload()
{
    // If listing fails, guard shows the error and listed_ keeps its previous contents, which
    // showList() then draws again.
    ui::guard(this, tx("Something went wrong"), [&] { listed_ = backup::listBackups(folder()); });
    showList();
}

void BackupSection::showList()
{
    // deleteLater, not delete, because reload() can run from a click on a button inside the old
    // listing, such as the empty state's action or a row's Restore.
    if (list_)
        list_->deleteLater();
    // The old rows' buttons are going: the work running, if any, waits no longer for them.
    for (const QPointer<QWidget>& w : listActions_)
        if (w)
            ui::setBusy(w, false, false, this);
    // Cleared before the new listing adds its own buttons, so setBusy() never reaches rows that
    // are being removed.
    listActions_.clear();
    // With no backups, the empty state offers its own "Back up now" action. Its push buttons are
    // found by type and tracked like row buttons, so they are disabled while busy too.
    if (listed_.isEmpty()) {
        auto* empty = new EmptyState(Icon::upload, tx("No backups yet"),
                                     {.message = tx("Make your first backup now. It takes a second."),
                                      .actionLabel = tx("Back up now"),
                                      .action = [this] { backupAndSave(); }});
        empty->setObjectName(QStringLiteral("backup_list_empty"));
        list_ = empty;
        for (auto* b : empty->findChildren<QPushButton*>())
            listActions_.append(b);
    } else {
        QList<QWidget*> rows;
        for (qsizetype i = 0; i < listed_.size(); ++i) {
            // Copied by value, so each row's lambdas keep their own BackupFile even after a later
            // reload() replaces listed_.
            const backup::BackupFile file = listed_[i];
            // Dividers go only between rows: three backups give three rows and two dividers.
            if (i > 0)
                rows.append(ui::divider());
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("backup_row_%1").arg(i));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(16, 10, 8, 10);
            line->setSpacing(12);
            // Automatic backups get the muted history icon; manual ones get the primary upload
            // icon.
            if (file.automatic)
                line->addWidget(new ui::IconView(Icon::history, 22, theme::Role::muted));
            else
                line->addWidget(new ui::IconView(Icon::upload, 22, theme::Role::primary));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            // The first text line joins the date as calc::dateStr formats it with the time in the
            // system locale's short format.
            texts->addWidget(ui::label(calc::dateStr(file.modified.date()) + QStringLiteral(", ")
                                       + QLocale().toString(file.modified.time(), QLocale::ShortFormat)));
            texts->addWidget(ui::label((file.automatic ? tx("Automatic") : tx("Manual")) + QStringLiteral(" · ")
                                           + backupSizeText(file.size),
                                       "caption"));
            line->addLayout(texts, 1);
            QToolButton* save = ui::iconButton(Icon::download, tx("Save a copy"));
            save->setObjectName(QStringLiteral("backup_save_%1").arg(i));
            connect(save, &QToolButton::clicked, this, [this, file] { sendFile(file); });
            QPushButton* restore = ui::textButton(tx("Restore"));
            restore->setObjectName(QStringLiteral("backup_restore_%1").arg(i));
            // Restore goes through restorePath(), which receives the kept file's path and its name
            // for the confirmation text.
            connect(restore, &QPushButton::clicked, this, [this, file] { restorePath(file.path, file.name); });
            line->addWidget(save);
            line->addWidget(restore);
            listActions_ << save << restore;
            rows.append(row);
        }
        list_ = new SettingsCard(rows);
        list_->setObjectName(QStringLiteral("backup_list"));
    }
    // The new listing goes into the same host slot the old one leaves, so its place in the column
    // never changes.
    listHost_->addWidget(list_);
    // Re-applying the current busy state disables the new buttons when the listing is redrawn in
    // the middle of an action.
    setBusy(busy_);
}

void BackupSection::backupAndSave()
{
    // The file holds every business whole, purchase prices included: it leaves the device only for the owner.
    whenOwner([this](std::function<void()> finish) {
        const QString path = backup::backupNow(ctx_.state.db(), folder());
        // The bytes are read before any dialog opens. If reading fails, readAll throws into run(),
        // which shows the reason and clears busy.
        const QByteArray bytes = readAll(path);
        // Reloaded before the save dialog, so the new backup is listed whatever happens in the
        // dialog.
        reload();
        QPointer<BackupSection> self(this);
        ctx_.files.saveBytes(ui::fileContext(this), bytes, QFileInfo(path).fileName(),
                             [self, finish](const files::Outcome<std::optional<QString>>& outcome) {
                                 // finish runs whatever the outcome, so busy is cleared even when
                                 // the toast is skipped because the section is gone.
                                 if (self && outcome.failed())
                                     ui::toast(self, tx("Something went wrong") + QStringLiteral(": ") +
                                                         ui::reasonOf(outcome.error()), true);
                                 finish();
                             });
    });
}

void BackupSection::sendFile(const backup::BackupFile& file)
{
    whenOwner([this, file](std::function<void()> finish) {
        QPointer<BackupSection> self(this);
        // readAll runs before shareBytes is called. If the kept file has vanished it throws, and
        // run() reports it.
        ctx_.files.shareBytes(ui::fileContext(this), readAll(file.path), file.name,
                              [self, finish](const files::Outcome<void>& outcome) {
                                  if (self && outcome.failed())
                                      ui::toast(self, tx("Something went wrong") + QStringLiteral(": ") +
                                                          ui::reasonOf(outcome.error()), true);
                                  finish();
                              });
    });
}

void BackupSection::whenOwner(const std::function<void(std::function<void()> finish)>& action)
{
    // Checked before the PIN is asked, so no dialog opens while an action runs. run() checks again
    // once the gate answers, since another action may have started while the dialog was open.
    if (busy_)
        return;
    QPointer<BackupSection> self(this);
    // The gate answers through a callback that may arrive after the section has gone, hence the
    // QPointer.
    gate_(this, tx("Enter the owner PIN to save a backup file."), [self, action](bool allowed) {
        if (allowed && self)
            self->run(action);
    });
}

void BackupSection::restoreFromFile()
{
    // Picks a file and refuses the app's own live database or anything that fails the probe. It
    // then hands over to restorePath() for the confirmation, the PIN and the restore. Busy is
    // checked only before the picker opens.
    if (busy_)
        return;
    QPointer<BackupSection> self(this);
    ctx_.services.files->openFile(tx("Choose a Kestrune backup file"), {}, [self](const QString& path) {
        // An empty path means nothing was chosen.
        if (!self || path.isEmpty())
            return;
        try {
            // Reading the app's own file here would release the locks its connections hold on it.
            if (self->ctx_.state.db().isOwnFile(path)) {
                ui::toast(self, i18n::tr(backup::liveDatabaseText()), true);
                return;
            }
            (void)files::openRegularFile(path); // a pipe or a folder is named for what it is
            // A file that fails the probe is refused with a toast before any confirmation is
            // asked, and nothing in the app changes.
            if (!backup::sqlite3Probe(path)) {
                ui::toast(self, tx("This is not a Kestrune backup file."), true);
                return;
            }
            self->restorePath(path, QFileInfo(path).fileName());
        } catch (...) {
            // Failures from the checks above, such as a file that cannot be opened, become a
            // toast. Nothing has been changed at this point.
            ui::toast(self, tx("Could not open the file") + QStringLiteral(": ") + ui::reasonOf(std::current_exception()),
                      true);
        }
    });
}

// Busy is not set until the PIN is accepted, so the confirmation and PIN dialogs do not disable
// the section. run() then refuses if another action started in between.
void BackupSection::restorePath(const QString& path, const QString& shownName)
{
    if (busy_)
        return;
    QPointer<BackupSection> self(this);
    const QString message = tx("Everything in the app now (all businesses, bills, items, parties) will be replaced by "
                               "the data in")
                            + QStringLiteral(" \"") + shownName + QStringLiteral("\".\n\n")
                            + tx("Before restoring, the app saves a safety copy of your current data in the backups "
                                 "list below.");
    ui::confirm(
        this, tx("Replace all data with this backup?"), tx("Restore"),
        [self, path](bool yes) {
            if (!yes || !self)
                return;
            // The gate is reached through self, not this, since the confirmation may return after
            // the section has gone.
            self->gate_(self, tx("Enter the owner PIN to restore a backup."), [self, path](bool allowed) {
                if (!allowed || !self)
                    return;
                self->run([self, path](std::function<void()> finish) {
                    // A large shop takes seconds to check and copy: the window keeps painting meanwhile.
                    AppState* state = &self->ctx_.state;
                    // AppState is reached through the context and is still used if the section has
                    // gone, while self is checked before each use of the widget.
                    ui::runWrite<backup::RestoreResult>(
                        self, *state, tx("Restoring the backup…"),
                        [path, dir = self->folder()](Repo& repo, const ui::Progress& progress) {
                            return backup::restoreBackup(repo.db(), path, dir, progress);
                        },
                        [self, state, finish](const backup::RestoreResult&, std::exception_ptr failure) {
                            // On failure busy is cleared and the stored business id is left alone.
                            if (failure) {
                                if (self)
                                    ui::toast(self, tx("Something went wrong") + QStringLiteral(": ")
                                                        + i18n::tr(ui::reasonOf(failure)), true);
                                finish();
                                return;
                            }
                            // The stored current business may be gone from the restored data.
                            state->businessId().invalidate();
                            if (self) {
                                ui::toast(self, tx("Backup restored. Your data is back."));
                                // Reloaded so the safety copy saved before restoring appears in
                                // the listing.
                                self->reload();
                            }
                            finish();
                        });
                });
            });
        },
        {.danger = true, .message = message});
}

// Unlike backups, this skips the owner PIN gate. It exports only the current business, passes on
// the hideProfit preference, and shares the workbook under a name made from the business name.
void BackupSection::exportAll()
{
    run([this](std::function<void()> finish) {
        const auto business = ctx_.state.biz();
        // The export runs synchronously inside run(), so an exception from it becomes the
        // "Something went wrong" toast and clears busy.
        const QByteArray bytes =
            export_all::exportAllData(ctx_.state.repo(), *business, ctx_.state.prefs().value().hideProfit);
        QPointer<BackupSection> self(this);
        ctx_.files.shareBytes(ui::fileContext(this), bytes, export_all::exportFileName(business->name),
                              [self, finish](const files::Outcome<void>& outcome) {
                                  if (self && outcome.failed())
                                      ui::toast(self, tx("Something went wrong") + QStringLiteral(": ") +
                                                          ui::reasonOf(outcome.error()), true);
                                  finish();
                              });
    });
}

QWidget* buildBackupSection(const AppContext& ctx, const QString&)
{
    // The gate is built from the same context as the section; the second argument is ignored here.
    return new BackupSection(ctx, ownerPinGate(ctx));
}

} // namespace settings
