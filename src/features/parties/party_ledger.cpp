/*
 * Presents one party's ledger as a list model that loads in pages, and formats its entries.
 * setParty fixes the party and period, then loads the summary and the first page. fetchMore
 * appends pages while fewer rows are held than summary_.count, and reload reads again from the
 * start after a write elsewhere. Each row shows the entry's title with its balance as drCr formats
 * it, and carries its navigation route in Qt::UserRole.
 */
#include "features/parties/party_ledger.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/parties/party_actions.h"

#include <algorithm>

namespace parties {

QString ledgerTitle(const LedgerEntry& entry)
{
    QString title = i18n::tr(entry.label);
    if (!entry.number.isEmpty())
        title += QStringLiteral(" · ") + entry.number;
    return title;
}

QString modeText(const QString& label)
{
    // UPI is left as it is; every other mode label is translated.
    return label == u"UPI" ? label : i18n::tr(label);
}

QString ledgerSubtitle(const LedgerEntry& entry)
{
    QString text = calc::dateStr(entry.date.date());
    if (entry.detail && !entry.detail->isEmpty()) {
        // The detail is the payment mode's label, then the reference as it was typed: only the mode is
        // translated.
        const QString& detail = *entry.detail;
        const qsizetype cut = detail.indexOf(QStringLiteral(" · "));
        // Example: "Cash · 123" shows the translated mode followed by " · 123" unchanged.
        text += QStringLiteral(" · ") + modeText(cut < 0 ? detail : detail.left(cut)) + (cut < 0 ? QString() : detail.mid(cut));
    }
    return text;
}

std::optional<QString> ledgerTarget(const LedgerEntry& entry)
{
    if (!entry.id || entry.id->isEmpty())
        return std::nullopt;
    // Entries whose label begins with "Payment" open the payment page; all others open as
    // documents.
    if (entry.label.startsWith(u"Payment"))
        return QStringLiteral("/money/payment/") + *entry.id;
    return QStringLiteral("/doc/") + *entry.id;
}

LedgerModel::LedgerModel(Repo& repo, QObject* parent)
    : QAbstractListModel(parent)
    , repo_(repo)
{
}

void LedgerModel::setParty(const QString& partyId, const DateRange& period)
{
    partyId_ = partyId;
    from_ = periodStart(period);
    to_ = periodEnd(period);
    beginResetModel();
    rows_.clear();
    summary_ = repo_.partyLedgerSummary(partyId_, from_, to_);
    // The summary is read first and handed to the page read; its count then bounds fetchMore.
    rows_ = repo_.partyLedgerPage(partyId_, from_, to_, 0, pageSize, &summary_);
    endResetModel();
}

void LedgerModel::reload()
{
    // Keep as many lines as were shown, so the scroll position survives a write elsewhere.
    const int shown = std::max(int(rows_.size()), int(pageSize));
    beginResetModel();
    summary_ = repo_.partyLedgerSummary(partyId_, from_, to_);
    // With three pages loaded, reload reads three pages' worth in one call.
    rows_ = repo_.partyLedgerPage(partyId_, from_, to_, 0, shown, &summary_);
    endResetModel();
}

int LedgerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LedgerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const LedgerEntry& e = rows_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(ledgerTitle(e) + QStringLiteral(", ") + drCr(e.balance));
    if (role == Qt::UserRole)
        return ledgerTarget(e).value_or(QString());
    return {};
}

bool LedgerModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches more, and only until as many rows are held as the summary counts.
    return !parent.isValid() && rows_.size() < summary_.count;
}

void LedgerModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const QList<LedgerEntry> page = repo_.partyLedgerPage(partyId_, from_, to_, int(rows_.size()), pageSize, &summary_);
    if (page.isEmpty()) {
        // The history shrank since the figures were read: show what there is.
        summary_.count = int(rows_.size());
        return;
    }
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
    rows_ += page;
    endInsertRows();
}

} // namespace parties
