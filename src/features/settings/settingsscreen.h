#pragma once

#include "features/settings/settingscatalog.h"
#include "ui/appcontext.h"
#include "ui/pagestate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
namespace ui {
class IconView;
}

namespace settings {

class SettingsBody;
class SectionRow;
class BusinessCard;

// The settings hub ("/settings", query "s": the section to select). Where the screen has room for both
// (a window some 1,030 wide or more, beside the navigation rail), the list of sections stands in a pane at
// the left and the selected section beside it; a tap on a row changes the section in place. Narrower,
// the list stands alone and a tap opens the section's own page, so no section is ever cut.
class SettingsScreen : public QWidget, public PageStateKeeper {
    Q_OBJECT
public:
    SettingsScreen(const AppContext& ctx, const std::optional<QString>& queryKey, QWidget* parent = nullptr);

    [[nodiscard]] QString selected() const { return selection_.selected(); }
    [[nodiscard]] bool isWideLayout() const { return wide_; }
    // The section shown beside the list; null in the narrow layout.
    [[nodiscard]] SettingsBody* detailBody() const { return wide_ ? body_ : nullptr; }

    // A row's or the business card's action (inside the action guard).
    void open(const QString& key);

    [[nodiscard]] QVariant pageState() const override;
    void restorePageState(const QVariant& state) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildList();
    QWidget* buildDetail();
    // The two panes, or the list alone, for the width the screen has.
    void arrange(int room);
    void showSelected();
    // The detail pane's remembered position for the section shown, once the section is laid out.
    void putBackScroll(int remembered);
    // Enter on a row beside the section: the keyboard goes to the section's first control, in view.
    void focusSection();
    void markRows();
    void refreshBusiness();
    void rememberScroll();

    AppContext ctx_;
    SettingsSelection selection_;
    bool wide_ = false;
    bool arranged_ = false;
    QVBoxLayout* root_;
    QWidget* container_ = nullptr;
    QWidget* list_ = nullptr;
    QPointer<QWidget> banner_;
    BusinessCard* card_ = nullptr;
    QList<SectionRow*> rows_;
    QScrollArea* detail_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    QWidget* detailColumn_ = nullptr;
    ui::IconView* detailIcon_ = nullptr;
    QLabel* detailTitle_ = nullptr;
    QLabel* detailSubtitle_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    SettingsBody* body_ = nullptr;
    QHash<QString, int> scroll_; // the detail pane's scroll position per section
};

} // namespace settings
