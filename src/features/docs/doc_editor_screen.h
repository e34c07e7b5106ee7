#pragma once

#include "features/docs/doc_editor_model.h"
#include "ui/appcontext.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppField;
class ChoiceField;
class DateField;
class QBoxLayout;
class QFrame;
class QLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SearchBox;
class SegmentedButton;

namespace docs {

class NumCell;
class WarnBanner;

// The editor of all nine document types ("/doc/new", "/doc/:id/edit"). Its rules live in
// DocEditorScreenState and editorsave; this page shows them in cards, in two columns from a 900-pixel
// window and in one column with a bottom bar below, and hands every edit to the model. The cards are
// made once and refreshed in place after each change, so that a cell being typed in keeps its text.
class DocEditorScreen : public QWidget {
    Q_OBJECT
public:
    // The pause in typing after which the item search box reads its suggestions.
    static constexpr int suggestDelayMs = 150;

    DocEditorScreen(const AppContext& ctx, const EditorRoute& route, QWidget* parent = nullptr);
    ~DocEditorScreen() override;

    [[nodiscard]] DocEditorScreenState& model() { return *model_; }
    // Whether the two-column layout is shown.
    [[nodiscard]] bool isWideLayout() const { return wide_; }

    // The save actions: "view" (plain save), "new" (then a new document of the type), "print", "share".
    void save(const QString& action);
    // Leaves the page, first asking "Discard changes?" while something is unsaved.
    void close();
    void pickItem();
    void scan();

protected:
    // Tab and Shift+Tab walk every visible, enabled control of the editor in reading order, as a ring.
    bool focusNextPrevChild(bool next) override;
    // A click on a bare part of the page brings the keyboard into it when it is elsewhere.
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Cards;

    // Building
    void buildPage();
    void buildCards();
    void arrange(bool wide);
    QWidget* buildBanner();
    QWidget* buildHeader();
    QWidget* buildPartyCard();
    void fillPartyCard();
    QWidget* buildItemsCard();
    QWidget* buildAdjustCard();
    QWidget* buildSummaryCard();
    QWidget* buildPaymentCard();
    QWidget* buildNotesCard();
    QWidget* buildTransportCard();
    QWidget* buildRecurringCard();
    QWidget* buildSaveButtons();
    QWidget* buildBottomBar();
    QWidget* buildPosField();
    void buildTitle();
    // The card that keeps why the last save was refused, filled while the refusal stands.
    QWidget* buildRefusalCard();

    // Refreshing
    void scheduleRefresh();
    void refresh();
    void refreshTitle();
    void refreshBanner();
    void refreshHeader();
    void refreshParty();
    void refreshLines();
    void refreshSuggestions();
    void searchChanged(const QString& text);
    void clearSearch();
    void refreshAdjust();
    void refreshSummary();
    void refreshPayment();
    void refreshRecurring();
    void refreshSaveControls();
    void refreshRefusal();
    // The controls Tab stops at, in reading order: the party card first (a bill starts with whom it is
    // for), then the cards as the layout shows them, the save controls and last the app bar. Hidden and
    // disabled ones are left out unless `all`.
    [[nodiscard]] QList<QWidget*> tabRing(bool all = false) const;
    // The focus chain follows tabRing, set again after every refresh (controls are rebuilt).
    void keyboardOrder();
    // Held while part of the page is drawn again: the outermost one puts the keyboard back on the control
    // it was on (or its nearest neighbour), and Tab's own moves wait until then.
    class Redraw;
    void readTexts();

    // Actions
    void editLine(int index);
    void addItem(const Item& item);
    // The keyboard to the item search, where the next line is added, in view.
    void focusItemSearch();
    // The keyboard to `target`, scrolled into view where the page, drawn now, places it. False when the
    // target is gone, hidden or disabled.
    bool focusInView(QWidget* target);
    // After a charge or a payment line is added as the last row of `rows`: draws it at once and puts the
    // keyboard on the field that `field` finds in it, the row scrolled into view.
    void focusAdded(QLayout* rows, const std::function<QWidget*(QWidget* row)>& field);
    // After a save refused for a serial: draws the mark at once and puts the keyboard on what opens the
    // marked line (its card or item cell), in view.
    void focusRefusedLine();
    // After a save refused by another document: keeps the reason on its card (none: the card goes), marks
    // the line it is about, and puts the keyboard on the card, in view, a Tab away from opening the first
    // document it names.
    void keepRefusal(std::optional<RestoreRefusal> refusal);
    // After the data changed (the owner lowered a return in the way and came back, or another window
    // wrote): asks the kept refusal again as the save would meet it now, without saving and without
    // taking the keyboard; the card reads the new reason, or goes with its line's mark when the save
    // would now pass. Only a refusal that the plain reads can ask (Repo::refuseDocSave) is asked again.
    void reaskRefusal();
    // The control the route asks to start on, or none when it asks for none or the bill has no such one.
    [[nodiscard]] QWidget* routedFocus() const;
    void addFromCode(const QString& code);
    void addCustomLine();
    void chooseParty();
    void runChecks(const QString& action, int fromStep);
    void commit(const QString& action);
    void afterSave(const QString& action, const QString& id);
    void leave();

    AppContext ctx_;
    EditorRoute route_;
    std::unique_ptr<DocEditorScreenState> model_;
    std::unique_ptr<Cards> cards_;
    // Why the last save was refused, while the owner has not dismissed it nor changed the lines it was
    // about (as they were then).
    struct SaveRefusal {
        RestoreRefusal refusal;
        QList<Row> lines;
        // Repo::refuseDocSave said the same when the save was refused: it can be asked again.
        bool reaskable = false;
    };
    std::optional<SaveRefusal> saveRefusal_;
    bool wide_ = false;
    bool refreshQueued_ = false;
    int redrawing_ = 0;
    DocType builtType_ = DocType::sale;
};

} // namespace docs
