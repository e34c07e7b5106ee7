#pragma once

#include "features/settings/ownerpingate.h"
#include "services/backup.h"
#include "ui/appcontext.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SettingSwitch;

namespace settings {

// Backup and restore: a manual backup offered in the save dialog, the daily automatic backup's switch,
// the backups kept on this device (each can be saved elsewhere or restored), a restore from a chosen
// file, and the export of all data. One action runs at a time; the others wait disabled.
class BackupSection : public QWidget {
    Q_OBJECT
public:
    BackupSection(const AppContext& ctx, OwnerPinGate gate, QWidget* parent = nullptr);

    // Passes the owner PIN gate, backs up now and offers the file in the save dialog.
    void backupAndSave();
    // Passes the owner PIN gate and saves a copy of a kept backup where the user chooses.
    void sendFile(const backup::BackupFile& file);
    void restoreFromFile();
    // Asks, passes the owner PIN gate, then restores.
    void restorePath(const QString& path, const QString& shownName);
    void reload();
    void exportAll();

    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] const QList<backup::BackupFile>& listed() const { return listed_; }
    [[nodiscard]] QString folder() const;

private:
    // Runs one action under the busy flag; the action calls finish when its last step is done. A failure
    // shows "Something went wrong: <reason>".
    void run(const std::function<void(std::function<void()> finish)>& action);
    // Runs the action as run() does once the owner PIN gate lets it: a backup file carries the whole
    // database (purchase prices and all) off the device.
    void whenOwner(const std::function<void(std::function<void()> finish)>& action);
    void setBusy(bool busy);
    void showList();

    AppContext ctx_;
    OwnerPinGate gate_;
    bool busy_ = false;
    QList<backup::BackupFile> listed_;
    QProgressBar* progress_;
    QList<QWidget*> actions_;                // the section's own buttons
    QList<QPointer<QWidget>> listActions_;   // the buttons of the listing shown now
    QVBoxLayout* listHost_;
    QWidget* list_ = nullptr;
};

} // namespace settings
