#pragma once

#include "services/pdf/pdfdocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace table_pdf {

// What the report's page header shows of the business. It has the member names of the Business
// record, so that the builder takes that record once it is in core: switch the alias below to
// `using TableBusiness = Business;` (including "core/business.h").
struct ReportBusiness {
    QString name{};
    std::optional<QString> gstin{};
    QString address{};
    [[nodiscard]] QString fullAddress() const { return address; }
};
using TableBusiness = ReportBusiness;

struct TableOptions {
    std::optional<QStringList> footer{}; // a closing row (totals), one text per column
    bool landscape = false;
};

// The report as a laid-out document: A4, the business and title heading every page, the summary
// figures, the table (its header row on every page) and "Page n of N" in the footer.
[[nodiscard]] pdf::Document buildTableDocument(const TableBusiness& business, const QStringList& headers,
                                               const QSet<int>& rightAligned, const QList<QStringList>& rows,
                                               const QString& subtitle, const QList<QPair<QString, QString>>& summary,
                                               const QString& title, const TableOptions& options = {});

// Prints any table of the app as an A4 PDF and returns its bytes. Reads and writes nothing; throws
// AppError when the fonts cannot be loaded. Rows are taken as given: missing cells print empty,
// cells beyond the headers are left out.
[[nodiscard]] QByteArray buildTablePdf(const TableBusiness& business, const QStringList& headers,
                                       const QSet<int>& rightAligned, const QList<QStringList>& rows,
                                       const QString& subtitle, const QList<QPair<QString, QString>>& summary,
                                       const QString& title, const TableOptions& options = {});

} // namespace table_pdf
