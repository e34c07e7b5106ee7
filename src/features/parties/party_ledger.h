#pragma once

#include "data/repo.h"
#include "ui/date_range.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace parties {

// "Sales Invoice · INV-7": the translated label, with the number when there is one.
[[nodiscard]] QString ledgerTitle(const LedgerEntry& entry);
// A payment mode's label on screen: translated, except "UPI", which is shown as it stands.
[[nodiscard]] QString modeText(const QString& label);
// "05 Jan 2025 · UPI · 1234": the day, with the payment's mode and reference when there are any.
[[nodiscard]] QString ledgerSubtitle(const LedgerEntry& entry);
// Where a tap on the line leads: the payment's or the document's address; none for opening lines.
[[nodiscard]] std::optional<QString> ledgerTarget(const LedgerEntry& entry);

// A party's ledger over a period, newest first, read a page at a time as the list scrolls; the period's
// figures come from one aggregate read. reload() re-reads the figures and the pages already shown.
class LedgerModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    explicit LedgerModel(Repo& repo, QObject* parent = nullptr);

    void setParty(const QString& partyId, const DateRange& period);
    void reload();

    [[nodiscard]] const LedgerSummary& summary() const { return summary_; }
    [[nodiscard]] const LedgerEntry& entry(int row) const { return rows_.at(row); }
    // How many lines the period holds, read or not.
    [[nodiscard]] int totalRows() const { return summary_.count; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    Repo& repo_;
    QString partyId_;
    std::optional<QDateTime> from_;
    std::optional<QDateTime> to_;
    LedgerSummary summary_;
    QList<LedgerEntry> rows_;
};

} // namespace parties
