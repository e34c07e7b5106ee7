#pragma once

#include "features/gst/gst_period.h"

#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <QStringList>
#include <QVariant>

#include <optional>

class KpiCard;
struct Business;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct AppContext;

// The kind of a GST table column, which decides how its cells read.
enum class ColKind { text, money, qty, rate, count };

// One column of a GST table. Only money, qty and count columns can be summed.
struct GCol {
    QString label;
    ColKind kind = ColKind::text;
    bool summed = true;
};

// A titled GST table: rows of cell values (a text, a number, or an invalid QVariant for an absent cell;
// a row may be shorter than the columns), with an optional total row and note.
struct GTable {
    QString title;
    QList<GCol> cols;
    QList<QVariantList> rows{};
    bool withTotal = true;
    QString note{};

    // The cell as shown: money "12,34,567.89", qty up to three decimals, rate "18%", count whole.
    [[nodiscard]] static QString fmt(const QVariant& cell, ColKind kind);
    [[nodiscard]] QStringList formatRow(const QVariantList& row) const;
    // Positions of the columns that are not text (aligned right on screen and in the PDF).
    [[nodiscard]] QSet<int> numeric() const;
    [[nodiscard]] QStringList labels() const;
    // "Total" and the sums of the summed columns over every row; none without rows, without
    // withTotal, or when no column is summed.
    [[nodiscard]] std::optional<QVariantList> totalRow() const;
    // Every row formatted, no limit.
    [[nodiscard]] QList<QStringList> textRows() const;
    // Every row padded to the columns, money rounded to paise, numbers kept as numbers; then the total.
    [[nodiscard]] QList<QVariantList> exportRows() const;
};

// What a GST report panel shows: its tables, headline tiles and how it exports.
struct PanelContent {
    QString title;
    QList<GTable> tables;
    QList<QPair<QString, QString>> summary{};
    bool stacked = false;
    std::optional<GTable> exportTable{}; // exported instead of the shown tables when stacked
    QString emptyText{};
    std::optional<GstPeriod> period{}; // the period the figures are for; the held one when not given
};

namespace report_view {

// The most rows a table draws on screen; totals and exports always cover every row.
inline constexpr int maxDrawnRows = 400;

// The table an export uses and its title ("GSTR-1 - B2B" when the panel switches between tables).
[[nodiscard]] const GTable& currentTable(const PanelContent& content, int selected);
[[nodiscard]] QString exportTitle(const PanelContent& content, int selected);
// The export title, "_" and the return period of the period's last day ("GSTR-3B_042025").
[[nodiscard]] QString fileStem(const PanelContent& content, int selected, const GstPeriod& period);
// The grey line under a cut table: "Showing first 400 of 401. Export to see all rows.".
[[nodiscard]] QString limitLine(qsizetype rows);

// A themed card whose column of content is handed back in `box` (margins of `margin` all round).
[[nodiscard]] QFrame* card(QVBoxLayout*& box, int margin = 12);

// Saves the text as UTF-8 (no byte-order mark) under the file name through the save dialog, replacing
// a file of that name; a failure shows "Could not save: <reason>" over the screen.
void shareText(QWidget* screen, const AppContext& ctx, const QString& text, const QString& fileName);

} // namespace report_view

// Headline tiles in rows of equal width: 4 a row in a wide window, 3 at tablet width, else 2.
class SummaryGrid : public QWidget {
    Q_OBJECT
public:
    explicit SummaryGrid(QWidget* parent = nullptr);
    void setTiles(const QList<QPair<QString, QString>>& tiles);
    [[nodiscard]] int columns() const { return columns_; }

private:
    void place(int windowWidth);
    QGridLayout* grid_;
    QList<KpiCard*> cards_;
    int columns_ = 2;
};

class ProblemLines;

// Checks to make before filing: an amber card with the first three, the rest behind "Show all (N)".
class WarningsCard : public QFrame {
    Q_OBJECT
public:
    explicit WarningsCard(QWidget* parent = nullptr);
    // The lines are given in English, as the returns and files make them, and shown in the current
    // language (gst_problems::shown).
    void setWarnings(const QStringList& warnings, const QString& title = {});
    // Makes each line with a target (a route, same index as the lines; "" for none) a link, reached by
    // Tab and followed by Enter or a click, that opens its route, so that a problem leads to where it is
    // fixed; a page that holds the card as an overlay closes first. Lines without a target stay text.
    // Tab onto the lines marks the first link (Shift+Tab the last), Tab and Shift+Tab walk the links
    // and then leave the card.
    void setTargets(const AppContext& ctx, const QStringList& targets);
    [[nodiscard]] bool expanded() const { return expanded_; }
    [[nodiscard]] const QStringList& warnings() const { return warnings_; }

private:
    void redraw();
    const AppContext* ctx_ = nullptr;
    QStringList warnings_;
    QStringList targets_;
    QString title_;
    bool expanded_ = false;
    QLabel* heading_;
    ProblemLines* lines_;
    QPushButton* toggle_;
};

// A red card while the current business has no valid GSTIN, with "Fix" opening its settings.
class GstinBanner : public QFrame {
    Q_OBJECT
public:
    GstinBanner(const AppContext& ctx, QWidget* parent = nullptr);

private:
    void refresh();
    const AppContext& ctx_;
    QLabel* title_;
};

// A generated file's text in a monospace card (at most maxChars drawn) with a copy button that copies
// the whole text.
class CodePreview : public QFrame {
    Q_OBJECT
public:
    explicit CodePreview(int maxChars = 20000, QWidget* parent = nullptr);
    // complete: the text is the whole file. A text that is only the file's beginning draws the same but
    // offers no copy, which would hand over part of a file.
    void setText(const QString& text, bool complete = true);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QString shownText() const;

private:
    QString text_;
    int maxChars_;
    class QPlainTextEdit* view_;
    class QToolButton* copy_;
};

// One or several GST tables with their tiles: chips to switch between them (or all stacked), at most
// 400 rows drawn, a bold total row, and the export bar (PDF print or save, Excel / CSV).
class TablesPanel : public QWidget {
    Q_OBJECT
public:
    // `quarterOnly`: the page shows a held month as its quarter, and so do the exports.
    TablesPanel(const AppContext& ctx, bool quarterOnly, QWidget* parent = nullptr);

    // Shows new figures; the chosen table stays chosen.
    void setContent(PanelContent content);
    [[nodiscard]] const PanelContent& content() const { return content_; }
    [[nodiscard]] int selected() const;
    void select(int index);

    // The period the exports name: the one the figures are for, else the held one, seen as a quarter on
    // a quarter-only page.
    [[nodiscard]] GstPeriod period() const;
    // Whether the figures shown are those of the page's current period and data: PDF and spreadsheet
    // are offered only then, so a file never names one period and holds another's figures.
    void setFresh(bool fresh);
    [[nodiscard]] bool fresh() const { return fresh_; }
    // The PDF of the current table; throws when there is no business or the PDF cannot be made.
    [[nodiscard]] static QByteArray buildPdf(const PanelContent& content, int selected, const Business& business,
                                             const GstPeriod& period);
    void exportSheet();
    // "print" or "share"; the PDF is built on a pool thread.
    void pdfAction(const QString& action);

private:
    void redraw();
    QWidget* tableBlock(const GTable& table);
    const AppContext& ctx_;
    bool quarterOnly_;
    PanelContent content_;
    int selected_ = 0;
    SummaryGrid* tiles_;
    QScrollArea* chipScroll_;
    QWidget* chips_;
    QLabel* current_;
    QVBoxLayout* body_;
    QWidget* tablesHost_ = nullptr;
    QPushButton* pdf_;
    QPushButton* sheet_;
    bool fresh_ = true;
};
