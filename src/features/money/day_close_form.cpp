/*
 * Holds the arithmetic of a day's cash close. The typed note counts, coins and opening cash are
 * kept as texts and read into numbers only when a figure is asked for, then set against the day's
 * figures in data. load starts each day afresh and refills the texts from a stored close's row and
 * its summary JSON, while refresh only swaps the figures. summaryJson writes the denominations and
 * coins under the keys load reads back, and pdfRows lays the same figures out as printable rows.
 */
#include "features/money/day_close_form.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "core/models.h"
#include "services/gst_export/portaljson.h"
#include "ui/controls/helpers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace money {

namespace {

// Translates an English label through i18n::tr; used for the PDF labels and the excess/short word.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

} // namespace

void DayCloseForm::load(const DayCloseData& figures, const std::optional<Row>& stored)
{
    data = figures;
    // Whatever was typed for the previous day is dropped first, so a day without a stored close
    // starts empty with the books' opening.
    clearCounts();
    note.clear();
    adjust = false;
    openingTyped = false;
    opening = numText(figures.opening);
    if (!stored)
        return;
    note = models::isNull(stored->value(u"note")) ? QString() : stored->value(u"note").toString();
    // A stored close's opening replaces the books' and is marked typed, so a later refresh does
    // not overwrite it.
    opening = numText(models::d(stored->value(u"opening_cash")));
    openingTyped = true;
    // A null summary is read as an empty object, which fills no counts.
    const QString text = models::isNull(stored->value(u"summary")) ? QStringLiteral("{}") : stored->value(u"summary").toString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A broken or non-object summary stops here: the note and opening are kept, and the counts and
    // coins stay empty.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject summary = doc.object();
    const QJsonObject denominations = summary.value(QStringLiteral("denominations")).toObject();
    // Counts are looked up with the note value as key, e.g. "500"; only positive numbers are
    // taken, and 3.7 becomes "3".
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const QJsonValue v = denominations.value(QString::number(notes[i]));
        if (v.isDouble() && v.toDouble() > 0)
            counts[i] = QString::number(qint64(std::trunc(v.toDouble())));
    }
    const QJsonValue c = summary.value(QStringLiteral("coins"));
    if (c.isDouble() && c.toDouble() > 0)
        coins = numText(c.toDouble());
}

void DayCloseForm::refresh(const DayCloseData& figures)
{
    data = figures;
    if (!openingTyped)
        opening = numText(figures.opening);
}

void DayCloseForm::resetOpening()
{
    openingTyped = false;
    opening = numText(data.opening);
}

void DayCloseForm::clearCounts()
{
    for (QString& c : counts)
        c.clear();
    coins.clear();
}

int DayCloseForm::count(int index) const
{
    bool ok = false;
    // " 4 " gives 4, while "-2", "2.5" or "abc" give 0, so a stray entry never subtracts or counts
    // part of a note.
    const int n = counts.at(std::size_t(index)).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

double DayCloseForm::counted() const
{
    double sum = 0;
    for (std::size_t i = 0; i < notes.size(); ++i)
        sum += double(notes[i]) * count(int(i));
    // Three 500s, two 100s and coins of "45.5" give 1500 + 200 + 45.5 = 1745.50.
    return calc::round2(sum + ui::parseNum(coins));
}

double DayCloseForm::openingUsed() const
{
    // When not typed, the stored figure itself is used, not the two-decimal text shown in the
    // field.
    return openingTyped ? ui::parseNum(opening) : data.opening;
}

double DayCloseForm::expected() const
{
    return data.expectedFrom(openingUsed());
}

double DayCloseForm::difference() const
{
    // Negative means short: counted 1745.50 against an expected 1750 gives -4.50, which the PDF
    // shows as Short 4.50.
    return calc::round2(counted() - expected());
}

bool DayCloseForm::canAdjust() const
{
    return data.hasCashAccount && std::abs(difference()) >= 0.01;
}

QString DayCloseForm::openingSource() const
{
    if (openingTyped)
        return QStringLiteral("manual");
    return data.hasPrevClose ? QStringLiteral("previous_close") : QStringLiteral("books");
}

QString DayCloseForm::summaryJson() const
{
    using gst_export::jn;
    // Every note gets a key, a count of 0 included, so the summary lists all seven; load skips the
    // zeros when it reads them back.
    PortalJson denominations = PortalJson::object();
    for (std::size_t i = 0; i < notes.size(); ++i)
        denominations.add(QString::number(notes[i]), count(int(i)));
    PortalJson modes = PortalJson::object();
    // Each payment mode maps to a two-item array: its sales first, then its receipts.
    for (const ModeFigures& m : data.modes)
        modes.add(m.mode, PortalJson::array().push(jn(m.sales)).push(jn(m.receipts)));
    PortalJson summary = PortalJson::object();
    summary.add(QStringLiteral("opening"), jn(openingUsed()))
        .add(QStringLiteral("opening_source"), openingSource())
        .add(QStringLiteral("received"), jn(data.received))
        .add(QStringLiteral("other_in"), jn(data.otherIn))
        .add(QStringLiteral("paid_out"), jn(data.paidOut))
        .add(QStringLiteral("expenses"), jn(data.expenses))
        .add(QStringLiteral("other_out"), jn(data.otherOut))
        .add(QStringLiteral("expected"), jn(expected()))
        .add(QStringLiteral("counted"), jn(counted()))
        .add(QStringLiteral("difference"), jn(difference()))
        .add(QStringLiteral("denominations"), std::move(denominations))
        .add(QStringLiteral("coins"), jn(ui::parseNum(coins)))
        .add(QStringLiteral("sales_total"), jn(data.salesTotal))
        .add(QStringLiteral("modes"), std::move(modes));
    return summary.compact();
}

QString DayCloseForm::excessOrShort() const
{
    return difference() >= 0 ? tx("Excess") : tx("Short");
}

QList<QStringList> DayCloseForm::pdfRows() const
{
    QList<QStringList> rows{
        {tx("Opening cash"), QString(), calc::num2(openingUsed())},
        {tx("Cash received (sales & collections)"), QStringLiteral("+"), calc::num2(data.received)},
        {tx("Other cash in"), QStringLiteral("+"), calc::num2(data.otherIn)},
        {tx("Cash payments out"), QStringLiteral("-"), calc::num2(data.paidOut)},
        {tx("Cash expenses"), QStringLiteral("-"), calc::num2(data.expenses)},
        {tx("Other cash out"), QStringLiteral("-"), calc::num2(data.otherOut)},
        {tx("Expected closing cash"), QStringLiteral("="), calc::num2(expected())},
    };
    // Only notes counted at least once get a row, e.g. 3 × 500 with 1500.00 as the amount.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (const int n = count(int(i)); n >= 1)
            rows.append({QStringLiteral("\u20b9") + QString::number(notes[i]), QStringLiteral("\u00d7 ") + QString::number(n),
                         calc::num2(double(notes[i]) * n)});
    if (const double c = ui::parseNum(coins); c > 0)
        rows.append({tx("Coins"), QString(), calc::num2(c)});
    rows.append({tx("Counted cash"), QString(), calc::num2(counted())});
    // The difference row is named by its sign and shows the size without it.
    rows.append({excessOrShort(), QString(), calc::num2(std::abs(difference()))});
    // One row per mode: its label, all receipts in the details column, and the mode's sales as the
    // amount.
    for (const ModeFigures& m : data.modes)
        rows.append({tx("Sales by") + u' ' + i18n::tr(constants::modeLabel(m.mode)),
                     tx("All receipts") + u' ' + calc::num2(m.receipts), calc::num2(m.sales)});
    return rows;
}

QString DayCloseForm::numText(double value)
{
    // Rounds to paise before formatting: 1500 gives "1500.00", trimmed to "1500", while 1500.5
    // stays "1500.50".
    QString text = QString::number(calc::round2(value) + 0.0, 'f', 2); // never "-0"
    if (text.endsWith(QStringLiteral(".00")))
        text.chop(3);
    return text;
}

QString DayCloseForm::pdfName(const QDate& day)
{
    return QStringLiteral("Day close ") + calc::ymd(day);
}

} // namespace money
