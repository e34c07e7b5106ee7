#pragma once

#include "ui/appcontext.h"
#include "ui/controls/icons.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class SettingSwitch;
struct AppPrefs;

namespace ui {
class IconView;
}

namespace settings {

// A tappable row of a settings card: an icon, a title with a grey subtitle, a chevron at the end.
class TileRow : public QAbstractButton {
    Q_OBJECT
public:
    TileRow(Icon icon, const QString& title, const QString& subtitle = {}, bool chevron = true, QWidget* parent = nullptr);
    void setSubtitle(const QString& subtitle);
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* subtitle_;
};

// The app lock (PIN, device unlock, lock now), the owner PIN and "Hide profit & cost". Every change is
// written to the device preferences at once; turning a guard off or changing a PIN asks the PIN first.
class SecuritySection : public QWidget {
    Q_OBJECT
public:
    explicit SecuritySection(const AppContext& ctx, QWidget* parent = nullptr);

    // The operations behind the controls, each answering through dialogs (none blocks).
    void toggleLock(bool on);
    void changePin();
    void toggleBio(bool on);
    void setOwnerPin();
    void removeOwnerPin();
    void toggleHideProfit(bool on);
    void lockNow();

private:
    void refresh();
    void save(const AppPrefs& prefs);
    // Answers true when no app PIN is set or the typed one matches it.
    void checkCurrentPin(std::function<void(bool)> passed);
    [[nodiscard]] const AppPrefs& prefs() const;

    AppContext ctx_;
    bool bioAvailable_;
    SettingSwitch* lock_;
    SettingSwitch* bio_;
    TileRow* changePin_;
    TileRow* lockNow_;
    ui::IconView* ownerIcon_;
    QLabel* ownerTitle_;
    QPushButton* ownerSet_;
    QPushButton* ownerRemove_;
    SettingSwitch* hideProfit_;
};

} // namespace settings
