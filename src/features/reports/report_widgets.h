#pragma once

#include "features/reports/report_data.h"
#include "features/reports/report_defs.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPushButton>

#include <functional>

class QLabel;
class FitLabel;

// The display pieces of the reports hub and the report screen.
namespace reports {

// A report of the hub: its icon on a square tinted with the group colour, the title over a subtitle of at
// most two lines, and a chevron (or a lock while the report is locked). The whole card reacts to a tap,
// Enter and Space.
class ReportCard : public QAbstractButton {
    Q_OBJECT
public:
    ReportCard(const ReportDef& def, quint32 groupColor, bool locked, QWidget* parent = nullptr);
    [[nodiscard]] const QString& reportId() const { return id_; }
    [[nodiscard]] bool locked() const { return locked_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString id_;
    Icon icon_;
    QString title_;
    QString subtitle_;
    QColor color_;
    bool locked_;
};

// The way to the GST screens at the top of the hub, tinted with the primary colour.
class GstBanner : public QAbstractButton {
    Q_OBJECT
public:
    explicit GstBanner(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A headline figure: its label on one line in grey, the value large below, shrunk to fit its width and
// coloured by its tone.
class StatTile : public QFrame {
    Q_OBJECT
public:
    explicit StatTile(const RStat& stat, QWidget* parent = nullptr);
    [[nodiscard]] QString value() const;
    // The colour of the value (the theme's text colour for a neutral figure).
    [[nodiscard]] QColor valueColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    QLabel* labelView_;
    FitLabel* value_;
    int tone_;
};

// The tiles of a result's figures in runs of equal width: as many as there are (at most 5) from 720 wide,
// 2 below.
[[nodiscard]] QWidget* statTiles(const QList<RStat>& stats);

// A financial statement: one line per entry, styled by its kind, in a card at most 760 wide.
[[nodiscard]] QWidget* statementView(const QList<StLine>& lines);

// A chip with an icon, a label cut to fit (the whole label as its tooltip) and a drop-down arrow; its menu
// lists (value, label) entries and reports the chosen value. Closing the menu chooses nothing.
class MenuChip : public QPushButton {
    Q_OBJECT
public:
    MenuChip(Icon icon, const QString& label, const QList<QPair<QString, QString>>& entries,
             std::function<void(const QString& value)> chosen, QWidget* parent = nullptr);
    [[nodiscard]] QString label() const { return label_; }

private:
    QString label_;
};

} // namespace reports
