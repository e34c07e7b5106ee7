/*
 * Builds the GST report views (GSTR-1, GSTR-2, GSTR-3B, the rate summary, HSN and CMP-08) as
 * titled tables, summary pairs and warnings, and the screens that show them. GstPage owns a
 * BackgroundReader and a Freshness; start() makes business, period and data changes call
 * recompute, which hands the subclass's job() to the reader and, on its result, stores the view,
 * lets the subclass present it and fills the tables panel. Warnings travel with warningDocs, one
 * document per line at the same index, and located turns the pair into routes. Each screen's
 * constructor adds its widgets to column() and calls start() last.
 */
#include "features/gst/gst_reports.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/gst/gst_files.h"
#include "features/gst/gst_period_bar.h"
#include "features/gst/gst_problems.h"
#include "services/gst_export/gstr3b.h"
#include "services/gst_export/portalfiles.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/refreshscheduler.h"
#include "ui/freshness.h"
#include "ui/appcontext.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/watch.h"

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// Translated text; fixed below keeps form names and tax heads such as "IGST" or "B2CL" in English.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

QString fixed(const char* text)
{
    return QString::fromUtf8(text);
}

GCol text(const char* label)
{
    return {say(label), ColKind::text};
}

GCol money(const char* label)
{
    return {say(label), ColKind::money};
}

QString partyOf(const GstDoc& d)
{
    // A blank or missing party name reads as "Cash sale", which fixed leaves untranslated.
    const QString name = d.doc.partyName.value_or(QString()).trimmed();
    return name.isEmpty() ? fixed("Cash sale") : name;
}

QString dateOf(const QDate& date)
{
    return calc::dateShort(date);
}

QString dateOf(const QDateTime& date)
{
    return dateOf(date.date());
}

// One row per GST rate of the document, lowest rate first: the leading cells, the rate and its amounts,
// and the document's value on its first row only, so a total counts each document once.
void perRate(QList<QVariantList>& rows, const GstDoc& d, const QVariantList& lead, bool igstOnly = false)
{
    bool first = true;
    for (const auto& [rate, amt] : d.rateSums()) {
        QVariantList row = lead;
        // The rate follows the lead cells because every caller ends its lead columns with "Rate";
        // taxable value then IGST matches the order of taxCols.
        row << rate << amt.txval << amt.iamt;
        if (!igstOnly)
            row << amt.camt << amt.samt;
        // Later rows get an empty cell in the value column. A bill at 5% and 18% gives two rows,
        // and only the 5% row carries its total.
        row << amt.csamt << (first ? QVariant(d.doc.total) : QVariant());
        rows.append(row);
        first = false;
    }
}

QList<GCol> withTax(QList<GCol> lead, bool igstOnly = false)
{
    lead.append(gst_reports::taxCols(igstOnly));
    return lead;
}

double taxOf(const TaxAmt& t)
{
    // All four tax heads summed; the taxable value is left out.
    return t.iamt + t.camt + t.samt + t.csamt;
}

} // namespace

namespace gst_reports {

QList<GCol> taxCols(bool igstOnly)
{
    // Column order is taxable value, IGST, CGST, SGST, cess; taxVals and perRate write cells in
    // this same order. igstOnly drops CGST and SGST for the inter-state tables.
    QList<GCol> cols{money("Taxable value"), {fixed("IGST"), ColKind::money}};
    if (!igstOnly)
        cols << GCol{fixed("CGST"), ColKind::money} << GCol{fixed("SGST"), ColKind::money};
    cols << money("Cess");
    return cols;
}

QVariantList taxVals(const TaxAmt& amt)
{
    // Always all five values, so it fits only taxCols(false).
    return {amt.txval, amt.iamt, amt.camt, amt.samt, amt.csamt};
}

QString posLabel(const QString& code)
{
    // An empty state code gives an empty cell rather than a label.
    return code.isEmpty() ? QString() : constants::stateLabel(QStringView(code));
}

GTable hsnTable(const QList<HsnRow>& rows, const QString& title)
{
    // Columns: HSN/SAC, description, UQC, quantity, rate, the five tax columns, then total value;
    // each row below fills them in that order.
    GTable t{title,
             withTax({{fixed("HSN/SAC"), ColKind::text},
                      text("Description"),
                      {fixed("UQC"), ColKind::text},
                      {say("Quantity"), ColKind::qty, false},
                      {say("Rate"), ColKind::rate}})};
    t.cols.append(money("Total value"));
    for (const HsnRow& r : rows) {
        // A missing code shows as a dash and a missing description as an empty cell; quantity is
        // rounded to 3 places.
        QVariantList row{r.hsn.isEmpty() ? QStringLiteral("—") : r.hsn,
                         r.desc.isEmpty() ? QVariant() : QVariant(r.desc), r.uqc, calc::round2(r.amt.qty, 3), r.rate};
        row.append(taxVals(r.amt));
        // Total value is the taxable value plus every tax head.
        row.append(r.amt.txval + taxOf(r.amt));
        t.rows.append(row);
    }
    return t;
}

QString b2clNote(const QDate& first, const QDate& last)
{
    // The limit as of each end of the period; equal limits give the one-sentence note.
    const double before = gst_export::b2clLimit(first);
    const double after = gst_export::b2clLimit(last);
    if (before == after)
        return i18n::tr(QStringLiteral("Inter-state sales to unregistered buyers above %1 per invoice."))
            .arg(calc::inr(before, false));
    // A period across the change: each invoice is judged by the limit of its own date.
    QDate change = last;
    // Walks back from the last day while the day before still has the later limit, stopping on the
    // first day of that limit (or on first). If the limit changes on day D inside the period, the
    // note reads "before D, from D".
    while (change > first && gst_export::b2clLimit(change.addDays(-1)) == after)
        change = change.addDays(-1);
    return i18n::tr(QStringLiteral("Inter-state sales to unregistered buyers above %1 per invoice dated before %2, above %3 from then."))
        .arg(calc::inr(before, false), change.toString(QStringLiteral("dd MMM yyyy")), calc::inr(after, false));
}

QList<GTable> gstr1Tables(const Gstr1& g, const QDate& first, const QDate& last)
{
    QList<GTable> out;

    // The lead cells supplied per bill (GSTIN, party, number, date, place of supply) line up with
    // these columns up to "Rate", which perRate adds.
    GTable b2b{fixed("B2B"), withTax({{fixed("GSTIN"), ColKind::text}, text("Party"), text("Invoice no"), text("Date"),
                                      text("Place of supply"), {say("Rate"), ColKind::rate}})};
    b2b.cols.append(money("Invoice value"));
    for (const GstDoc* d : g.b2b)
        perRate(b2b.rows, *d, {d->ctin(), partyOf(*d), d->doc.number, dateOf(d->doc.date), posLabel(d->pos)});
    out.append(b2b);

    // B2CL is inter-state only, so only IGST is shown.
    GTable b2cl{fixed("B2CL"),
                withTax({text("Invoice no"), text("Date"), text("Place of supply"), {say("Rate"), ColKind::rate}}, true)};
    b2cl.cols.append(money("Invoice value"));
    b2cl.note = b2clNote(first, last);
    for (const GstDoc* d : g.b2cl)
        perRate(b2cl.rows, *d, {d->doc.number, dateOf(d->doc.date), posLabel(d->pos)}, true);
    out.append(b2cl);

    // B2CS rows come already grouped by type, place and rate: there are no bill cells and no value
    // column.
    GTable b2cs{fixed("B2CS"), withTax({text("Type"), text("Place of supply"), {say("Rate"), ColKind::rate}})};
    for (const B2csRow& r : g.b2cs) {
        QVariantList row{r.isIgst ? say("Inter-state") : say("Intra-state"), posLabel(r.pos), r.rate};
        row.append(taxVals(r.amt));
        b2cs.rows.append(row);
    }
    // Credit notes netted into B2CS are named by number in the table's note.
    if (!g.cdnB2cs.empty()) {
        QStringList numbers;
        for (const GstDoc* d : g.cdnB2cs)
            numbers.append(d->doc.number);
        b2cs.note = say("Net of credit notes to unregistered buyers") + QStringLiteral(": ") + numbers.join(QStringLiteral(", "));
    }
    out.append(b2cs);

    GTable cdnr{fixed("CDNR"), withTax({{fixed("GSTIN"), ColKind::text}, text("Party"), text("Note no"), text("Date"),
                                        text("Original invoice"), text("Place of supply"), {say("Rate"), ColKind::rate}})};
    cdnr.cols.append(money("Note value"));
    cdnr.note = say("Credit notes (sales returns) issued to registered buyers.");
    // The original invoice is read from the note's extra field "original_number".
    for (const GstDoc* d : g.cdnr)
        perRate(cdnr.rows, *d, {d->ctin(), partyOf(*d), d->doc.number, dateOf(d->doc.date),
                                gst_export::extraText(d->doc.extra, u"original_number"), posLabel(d->pos)});
    out.append(cdnr);

    GTable cdnur{fixed("CDNUR"), withTax({text("Note no"), text("Date"), text("Type"), text("Place of supply"),
                                          {say("Rate"), ColKind::rate}},
                                         true)};
    cdnur.cols.append(money("Note value"));
    cdnur.note = say("Credit notes to unregistered buyers against B2CL invoices. Other unregistered credit notes are netted in B2CS.");
    for (const GstDoc* d : g.cdnur)
        perRate(cdnur.rows, *d, {d->doc.number, dateOf(d->doc.date), fixed("B2CL"), posLabel(d->pos)}, true);
    out.append(cdnur);

    out.append(hsnTable(g.hsnAll(), say("HSN")));

    // Net issued is the total less the cancelled ones of each document series.
    GTable docs{say("Documents"),
                {text("Nature of document"), text("From"), text("To"), {say("Total"), ColKind::count},
                 {say("Cancelled"), ColKind::count}, {say("Net issued"), ColKind::count}},
                {},
                false};
    for (const DocSeries& s : g.docs)
        docs.rows.append({s.nature, s.from, s.to, s.total, s.cancelled, s.total - s.cancelled});
    out.append(docs);
    return out;
}

GstReportView gstr1View(const Gstr1& g, const QDate& first, const QDate& last)
{
    // Net outward figures back the summary's taxable value and total tax.
    const TaxAmt net = g.netOutward();
    GstReportView v;
    v.panel.title = fixed("GSTR-1");
    v.panel.tables = gstr1Tables(g, first, last);
    v.panel.summary = {{say("Invoices"), QString::number(g.invoices)},
                       {say("Taxable value (net)"), calc::inr(net.txval)},
                       {say("Total tax (net)"), calc::inr(taxOf(net))},
                       {say("Credit notes"), QString::number(g.notes)}};
    // Copied as a pair so each warning keeps its document.
    v.warnings = g.warnings;
    v.warningDocs = g.warningDocs;
    return v;
}

GstReportView gstr2View(const GstBook& book)
{
    // Purchases are pushed before returns, so stable_sort keeps a purchase ahead of a return of
    // the same date.
    std::vector<const GstDoc*> docs;
    docs.reserve(book.purchases.size() + book.purchaseReturns.size());
    for (const GstDoc& d : book.purchases)
        docs.push_back(&d);
    for (const GstDoc& d : book.purchaseReturns)
        docs.push_back(&d);
    std::stable_sort(docs.begin(), docs.end(),
                     [](const GstDoc* a, const GstDoc* b) { return a->doc.date < b->doc.date; });

    GTable reg{say("Purchase register"),
               withTax({text("Date"), text("Type"), text("Supplier"), text("Supplier GSTIN"), text("Supplier invoice no"),
                        text("Our no"), text("Place of supply")})};
    reg.cols.append(money("Total"));
    reg.note = say("Compare with GSTR-2B on the GST portal: every supplier invoice here should appear there before you claim ITC.");
    TaxAmt sum;
    GstReportView v;
    // Appends a line and its document together, keeping warnings and warningDocs index-aligned.
    const auto warn = [&v](const QString& line, const GstDoc& d) {
        v.warnings << line;
        v.warningDocs << ProblemDoc{d.doc.id, d.doc.partyId};
    };
    for (const GstDoc* d : docs) {
        // Returns carry sign -1: their register cells come out negative and sum subtracts them.
        const bool isReturn = d->doc.type == DocType::purchaseReturn || d->doc.type == DocType::saleReturn;
        const int sign = isReturn ? -1 : 1;
        const TaxAmt amt = d->totals();
        QString invoiceNo = gst_export::extraText(d->doc.extra, u"supplier_invoice_no");
        // A return with no supplier invoice number of its own falls back to its original number.
        if (!d->doc.extra.contains(u"supplier_invoice_no") && isReturn)
            invoiceNo = gst_export::extraText(d->doc.extra, u"original_number");
        const QString gstin = d->ctin();
        // The "number: " prefix is what numberOf later splits off when located builds the routes.
        const QString who = d->doc.number + QStringLiteral(": ");
        // A missing GSTIN is flagged only for purchase bills that carry tax.
        if (!isReturn && gstin.isEmpty() && taxOf(amt) > 0)
            warn(who + QStringLiteral("supplier GSTIN missing, ITC may not be allowed"), *d);
        if (!gstin.isEmpty() && !constants::isValidGstin(gstin))
            warn(who + QStringLiteral("supplier GSTIN is not valid (%1)").arg(gstin), *d);
        if (!isReturn && invoiceNo.isEmpty())
            warn(who + QStringLiteral("supplier invoice number missing"), *d);
        sum.add(amt, sign);
        reg.rows.append({dateOf(d->doc.date), isReturn ? say("Debit note") : say("Purchase"), partyOf(*d), gstin,
                         invoiceNo, d->doc.number, posLabel(d->pos), sign * amt.txval, sign * amt.iamt,
                         sign * amt.camt, sign * amt.samt, sign * amt.csamt, sign * d->doc.total});
    }
    for (const Expense& e : book.gstExpenses()) {
        const TaxAmt t = gst_export::expenseTax(e);
        // Expense rows have no cess cell value (0.0) and use the expense number both as supplier
        // invoice and as our number.
        sum.addRaw(t.camt, t.iamt, t.samt, t.txval);
        const QString number = e.number.value_or(QString());
        reg.rows.append(QVariantList{dateOf(e.date), QString(say("Expense") + QStringLiteral(": ") + e.category.value_or(QString())),
                                     e.partyName.value_or(QString()), e.gstin.value_or(QString()).toUpper(), number,
                                     number, QString(), t.txval, t.iamt, t.camt, t.samt, 0.0, e.amount});
    }

    v.panel.title = fixed("GSTR-2");
    v.panel.tables = {reg};
    v.panel.emptyText = say("No purchase bills or GST expenses in this period.");
    // "Bills" counts purchase bills only; expenses are in the totals but not in this count.
    v.panel.summary = {{say("Bills"), QString::number(book.purchases.size())},
                       {say("Taxable value"), calc::inr(sum.txval)},
                       {say("Input tax credit"), calc::inr(taxOf(sum))},
                       {say("Debit notes"), QString::number(book.purchaseReturns.size())}};
    return v;
}

GstReportView gstr3bView(const GstBook& book)
{
    return gstr3bView(gst_export::buildGstr3b(book));
}

GstReportView gstr3bView(const Gstr3b& g)
{
    // The set-off is worked out once and feeds table 6.1, the export rows and the summary.
    const SetOff pay = g.payment();
    const auto labelled = [](const QString& label, const TaxAmt& amt) {
        QVariantList row{label};
        row.append(taxVals(amt));
        return row;
    };

    GTable t31{say("3.1 Outward and reverse-charge inward supplies"), withTax({text("Nature of supplies")}), {}, false};
    t31.rows = {labelled(say("(a) Outward taxable supplies (other than zero rated, nil rated and exempted)"), g.outTaxable),
                labelled(say("(b) Outward taxable supplies (zero rated)"), g.outZero),
                labelled(say("(c) Other outward supplies (nil rated, exempted)"), g.outNil),
                labelled(say("(d) Inward supplies (liable to reverse charge)"), g.inwardRc),
                labelled(say("(e) Non-GST outward supplies"), g.outNonGst)};

    GTable t32{say("3.2 Inter-state supplies to unregistered persons"),
               {text("Place of supply"), money("Taxable value"), {fixed("IGST"), ColKind::money}}};
    for (const PosAmt& p : g.interUnreg)
        t32.rows.append({posLabel(p.pos), p.amt.txval, p.amt.iamt});

    TaxAmt less;
    // Purchase returns are negated so the "Less" row shows them as negative amounts.
    less.add(g.itcReturns, -1);
    GTable t4{say("4. Eligible ITC"), withTax({text("Details")}), {}, false};
    t4.rows = {labelled(say("(A)(5) All other ITC: purchases"), g.itcPurchases),
               labelled(say("(A)(5) All other ITC: expenses with GST"), g.itcExpenses),
               labelled(say("Less: purchase returns (debit notes)"), less),
               labelled(say("(C) Net ITC available"), g.itcNet())};

    GTable t5{say("5. Exempt, nil-rated and non-GST inward supplies"),
              {text("Nature of supplies"), money("Inter-state"), money("Intra-state")},
              {{say("Composition, exempt and nil-rated supplies"), g.exemptInter.txval, g.exemptIntra.txval},
               {say("Non-GST supplies"), 0.0, 0.0}},
              false};

    using Head = double TaxAmt::*;
    const auto payRow = [&pay](const QString& label, Head head) {
        return QVariantList{label, pay.payable.*head, pay.paidItc.*head, pay.paidCash.*head, pay.itcCarried.*head};
    };
    GTable t61{say("6.1 Payment of tax"),
               {text("Tax"), money("Tax payable"), money("Paid through ITC"), money("Paid in cash"),
                money("ITC carried forward")}};
    t61.rows = {payRow(fixed("IGST"), &TaxAmt::iamt), payRow(fixed("CGST"), &TaxAmt::camt),
                payRow(fixed("SGST"), &TaxAmt::samt), payRow(say("Cess"), &TaxAmt::csamt)};
    t61.note = say("ITC is used in the legal order: IGST credit first (IGST, then CGST, SGST); CGST and SGST credit against their own head, then IGST.");

    // One flat table holding every section for the panel's exportTable; each row must have seven
    // cells: section, details and the five tax values.
    GTable exp{fixed("GSTR-3B"), withTax({text("Section"), text("Details")}), {}, false};
    const auto section = [](const char* s, QVariantList row) {
        row.prepend(QString::fromLatin1(s));
        return row;
    };
    for (const QVariantList& r : t31.rows)
        exp.rows.append(section("3.1", r));
    for (const QVariantList& r : t32.rows)
        exp.rows.append({QStringLiteral("3.2"), r.at(0), r.at(1), r.at(2), {}, {}, {}});
    for (const QVariantList& r : t4.rows)
        exp.rows.append(section("4", r));
    for (const QVariantList& r : t5.rows)
        exp.rows.append({QStringLiteral("5"), r.at(0), r.at(1).toDouble() + r.at(2).toDouble(), {}, {}, {}, {}});
    const auto heads = [](const char* label, const TaxAmt& t) {
        // Section 6.1 rows leave the taxable cell empty and spread the four heads over the tax
        // columns.
        return QVariantList{QStringLiteral("6.1"), say(label), {}, t.iamt, t.camt, t.samt, t.csamt};
    };
    exp.rows.append(heads("Tax payable", pay.payable));
    exp.rows.append(heads("Paid through ITC", pay.paidItc));
    exp.rows.append(heads("Paid in cash", pay.paidCash));

    GstReportView v;
    v.panel.title = fixed("GSTR-3B");
    v.panel.tables = {t31, t32, t4, t5, t61};
    v.panel.stacked = true;
    v.panel.exportTable = exp;
    v.panel.summary = {{say("Output tax"), calc::inr(taxOf(g.outputTax()))},
                       {say("Input tax credit"), calc::inr(taxOf(g.itcNet()))},
                       {say("Pay in cash"), calc::inr(pay.cashTotal())},
                       {say("ITC carried forward"), calc::inr(taxOf(pay.itcCarried))}};
    return v;
}

GstReportView rateSummaryView(const GstBook& book)
{
    GTable t{say("Tax rate summary"),
             {{say("GST rate"), ColKind::rate, false}, money("Sales taxable"), money("Output tax"),
              money("Purchase taxable"), money("Input tax"), money("Net tax")}};
    t.note = say("Sales are net of credit notes; purchases are net of debit notes and include GST on expenses.");
    double output = 0;
    double input = 0;
    for (const RateRow& r : gst_export::rateSummary(book)) {
        // Net tax per rate is output less input and can be negative.
        const double out = taxOf(r.sales);
        const double in = taxOf(r.purchases);
        output += out;
        input += in;
        t.rows.append({r.rate, r.sales.txval, out, r.purchases.txval, in, out - in});
    }
    GstReportView v;
    v.panel.title = say("Tax rate summary");
    v.panel.tables = {t};
    v.panel.summary = {{say("Output tax"), calc::inr(output)},
                       {say("Input tax"), calc::inr(input)},
                       {say("Net tax"), calc::inr(output - input)}};
    return v;
}

GstReportView hsnView(const GstBook& book, bool inward)
{
    const QList<HsnRow> rows = gst_export::hsnSummary(book, inward);
    TaxAmt totals;
    GstReportView v;
    for (const HsnRow& r : rows) {
        // missingHsn counts the summary rows with no HSN code.
        totals.add(r.amt);
        if (r.hsn.isEmpty())
            ++v.missingHsn;
    }
    // Items and bill charges are fixed in different places: an item on the item, a charge on its bill.
    bool itemWithoutHsn = false;
    QStringList charges;
    QList<ProblemDoc> chargeDocs;
    // Sales and sale returns for the outward side, purchases and purchase returns for the inward
    // side.
    for (const auto* side : {inward ? &book.purchases : &book.sales, inward ? &book.purchaseReturns : &book.saleReturns}) {
        for (const GstDoc& d : *side) {
            // Only item lines count here; once one without HSN is found, the rest are not checked.
            itemWithoutHsn = itemWithoutHsn || std::any_of(d.lines.begin(), d.lines.end(), [](const GstLine& l) {
                                 return !l.isCharge && l.hsn.isEmpty();
                             });
            // Each charge without a code becomes its own line, tied to its bill.
            for (const QString& charge : gst_export::chargesWithoutHsn(d)) {
                charges << gst_export::chargeHsnProblem(d.doc.number, charge);
                chargeDocs << ProblemDoc{d.doc.id, d.doc.partyId};
            }
        }
    }
    // The lines about the whole summary name no document.
    const auto general = [&v](const QStringList& lines) {
        v.warnings << lines;
        // Pads warningDocs with default entries, whose empty id makes fixLocations give these
        // lines no route.
        v.warningDocs.resize(v.warnings.size());
    };
    if (itemWithoutHsn)
        general({QStringLiteral("Some items have no HSN/SAC code. Add it on the item so the HSN summary is accepted.")});
    // Charge lines and their bills are appended together, so the two lists stay aligned.
    v.warnings << charges;
    v.warningDocs << chargeDocs;
    // Only sales are filed: the HSN table of GSTR-1 writes such a row with quantity 0.
    if (!inward)
        general(gst_export::hsnQtyProblems(rows));
    v.panel.title = inward ? say("HSN summary (inward)") : say("HSN summary (outward)");
    v.panel.tables = {hsnTable(rows, inward ? say("Purchases") : say("Sales"))};
    v.panel.summary = {{say("HSN codes"), QString::number(rows.size())},
                       {say("Taxable value"), calc::inr(totals.txval)},
                       {say("Total tax"), calc::inr(taxOf(totals))}};
    return v;
}

GstReportView cmp08View(const Cmp08& c)
{
    GTable t{fixed("CMP-08"),
             {text("Description"), money("Value"), money("Central tax"), money("State/UT tax"), money("Cess")},
             {{say("Outward supplies (including exempt supplies)"), c.turnover, c.cgst(), c.sgst(), 0.0},
              {say("Inward supplies attracting reverse charge"), 0.0, 0.0, 0.0, 0.0},
              {say("Tax payable"), {}, c.cgst(), c.sgst(), 0.0}},
             false};
    // The note shows turnover as sales less returns.
    t.note = say("Sales") + QLatin1Char(' ') + calc::inr(c.sales) + QStringLiteral(" − ") + say("returns") + QLatin1Char(' ')
             + calc::inr(c.returns) + QStringLiteral(". ") + say("Round-off is not part of turnover. Interest, if any, is added on the portal.");
    if (c.returnsExceedSales())
        t.note += QLatin1Char(' ') + i18n::tr(Cmp08::negativeTurnoverNote());
    GstReportView v;
    // The rate is carried on the view along with the table.
    v.rate = c.rate;
    v.panel.title = fixed("CMP-08");
    v.panel.tables = {t};
    v.panel.summary = {{say("Turnover"), calc::inr(c.turnover)},
                       {say("Tax") + QStringLiteral(" @ ") + calc::qtyStr(c.rate) + QLatin1Char('%'), calc::inr(c.tax())},
                       {say("Central tax"), calc::inr(c.cgst())},
                       {say("State/UT tax"), calc::inr(c.sgst())}};
    return v;
}

} // namespace gst_reports

// ---- GstPage ----

GstPage::GstPage(const AppContext& ctx, const QString& title, bool quarterOnly, QWidget* parent)
    : QWidget(parent), ctx_(ctx), quarterOnly_(quarterOnly), reader_(new BackgroundReader(ctx.state, this)),
      freshness_(new ui::Freshness(this))
{
    // The period bar sits on top, then column_ for each screen's own widgets, then the panel.
    auto* body = new QWidget;
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    box->addWidget(new GstPeriodBar(ctx.state, quarterOnly));
    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    box->addLayout(column_);
    panel_ = new TablesPanel(ctx, quarterOnly);
    // The panel starts marked not fresh; Freshness::changed sets it from then on.
    panel_->setFresh(false);
    connect(freshness_, &ui::Freshness::changed, panel_, &TablesPanel::setFresh);
    box->addWidget(panel_);
    box->addStretch(1);

    // Back pops the router.
    auto* page = new AppPage(title, body, {.maxWidth = 1100, .onBack = [this] { ctx_.router.pop(); }});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
}

bool GstPage::busy() const
{
    return reader_->busy();
}

bool GstPage::fresh() const
{
    return freshness_->fresh();
}

GstPeriod GstPage::period() const
{
    // A quarter-only page reads a held month as its quarter without writing that back.
    const GstPeriod held = gst_period::gstPeriodProvider(ctx_.state).value();
    return quarterOnly_ ? held.forQuarterOnly() : held;
}

void GstPage::start()
{
    // Any change of data revision, business or period recomputes; freshness_ follows the same
    // three so the panel is marked stale when any of them changes. schedule() asks for the first
    // run.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { recompute(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&gst_period::gstPeriodProvider(ctx_.state), &GstPeriodNotifier::changed);
    freshness_->follow(&ctx_.state.rev(), &RevNotifier::changed);
    freshness_->follow(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    freshness_->follow(&gst_period::gstPeriodProvider(ctx_.state), &GstPeriodNotifier::changed);
    scheduler->schedule();
}

void GstPage::recompute()
{
    const QString bizId = ctx_.state.bizId();
    // With no business open nothing is computed and the last view stays.
    if (bizId.isEmpty())
        return;
    const GstPeriod period = this->period();
    // The ticket is taken after invalidate, so the result of this run is reported to freshness_
    // under its own ticket.
    freshness_->invalidate();
    const quint64 ticket = freshness_->ticket();
    reader_->run<GstReportView>(
        [compute = job(), bizId, period](Repo& repo) {
            GstReportView view = compute(repo, bizId, period);
            // Each view is stamped with the period it was computed for.
            view.panel.period = period;
            return view;
        },
        [this, ticket](GstReportView view) {
            show_(std::move(view));
            freshness_->arrived(ticket);
        },
        [this](const QString& error) { ui::showMessage(this, say("Something went wrong") + QStringLiteral(": ") + error); });
}

void GstPage::show_(GstReportView view)
{
    // The view is stored before present and setContent use it, and shown is emitted only after
    // both.
    view_ = std::move(view);
    present(view_);
    panel_->setContent(view_.panel);
    Q_EMIT shown();
}

// ---- the screens ----

namespace {

GstBook book(Repo& repo, const QString& bizId, const GstPeriod& period)
{
    // All GST documents dated from period.from to period.to.
    return gst_export::loadGstBook(repo, bizId, period.from, period.to);
}

// The view with the place each of its warnings is mended, in the document it was made from.
GstReportView located(GstReportView view)
{
    // One route per warning, from the document at the same index.
    view.fixAt = gst_problems::fixLocations(view.warnings, view.warningDocs);
    return view;
}

} // namespace

Gstr1Screen::Gstr1Screen(const AppContext& ctx, QWidget* parent) : GstPage(ctx, say("GSTR-1"), false, parent)
{
    setObjectName(QStringLiteral("gstr1_screen"));
    // The GSTIN banner goes above the warnings card.
    column()->addWidget(new GstinBanner(ctx));
    warnings_ = new WarningsCard;
    column()->addWidget(warnings_);
    start();
}

GstPage::Compute Gstr1Screen::job() const
{
    return [](Repo& repo, const QString& bizId, const GstPeriod& period) {
        return located(gst_reports::gstr1View(gst_export::gstr1Of(repo, bizId, period.from, period.to), period.from,
                                              period.to));
    };
}

void Gstr1Screen::present(const GstReportView& view)
{
    warnings_->setWarnings(view.warnings);
    warnings_->setTargets(ctx_, view.fixAt);
}

Gstr2Screen::Gstr2Screen(const AppContext& ctx, QWidget* parent)
    : GstPage(ctx, say("GSTR-2 purchase register"), false, parent)
{
    setObjectName(QStringLiteral("gstr2_screen"));
    warnings_ = new WarningsCard;
    column()->addWidget(warnings_);
    start();
}

GstPage::Compute Gstr2Screen::job() const
{
    return [](Repo& repo, const QString& bizId, const GstPeriod& period) {
        return located(gst_reports::gstr2View(book(repo, bizId, period)));
    };
}

void Gstr2Screen::present(const GstReportView& view)
{
    warnings_->setWarnings(view.warnings);
    warnings_->setTargets(ctx_, view.fixAt);
}

Gstr3bScreen::Gstr3bScreen(const AppContext& ctx, QWidget* parent) : GstPage(ctx, say("GSTR-3B"), false, parent)
{
    setObjectName(QStringLiteral("gstr3b_screen"));
    column()->addWidget(new GstinBanner(ctx));
    start();
}

GstPage::Compute Gstr3bScreen::job() const
{
    return [](Repo& repo, const QString& bizId, const GstPeriod& period) {
        return gst_reports::gstr3bView(gst_export::gstr3bOf(repo, bizId, period.from, period.to));
    };
}

RateSummaryScreen::RateSummaryScreen(const AppContext& ctx, QWidget* parent)
    : GstPage(ctx, say("Tax rate summary"), false, parent)
{
    setObjectName(QStringLiteral("rate_summary_screen"));
    start();
}

GstPage::Compute RateSummaryScreen::job() const
{
    return [](Repo& repo, const QString& bizId, const GstPeriod& period) {
        return gst_reports::rateSummaryView(book(repo, bizId, period));
    };
}

HsnScreen::HsnScreen(const AppContext& ctx, QWidget* parent) : GstPage(ctx, say("HSN summary"), false, parent)
{
    setObjectName(QStringLiteral("hsn_screen"));
    side_ = new SegmentedButton({{QStringLiteral("out"), say("Sales (outward)")}, {QStringLiteral("in"), say("Purchases (inward)")}},
                                QStringLiteral("out"));
    side_->setObjectName(QStringLiteral("hsn_side"));
    // Choosing a side stores it and recomputes at once; job() then copies the new side.
    connect(side_, &SegmentedButton::chosen, this, [this](const QString& side) {
        inward_ = side == QLatin1String("in");
        recompute();
    });
    column()->addWidget(side_, 0, Qt::AlignLeft);
    warnings_ = new WarningsCard;
    column()->addWidget(warnings_);
    start();
}

GstPage::Compute HsnScreen::job() const
{
    return [inward = inward_](Repo& repo, const QString& bizId, const GstPeriod& period) {
        return located(gst_reports::hsnView(book(repo, bizId, period), inward));
    };
}

void HsnScreen::present(const GstReportView& view)
{
    warnings_->setWarnings(view.warnings);
    warnings_->setTargets(ctx_, view.fixAt);
}

// ---- CMP-08 ----

namespace cmp08_rate {

// The rate as typed, parsed by ui::parseNum.
double typed(const QString& text)
{
    return ui::parseNum(text);
}

QString chipFor(double rate)
{
    // Only an exact 1, 5 or 6 names a chip; any other rate gives "", and no chip's name equals
    // "cmp08_chip_" alone, so none is selected.
    for (int r : {1, 5, 6})
        if (rate == r)
            return QString::number(r);
    return {};
}

} // namespace cmp08_rate

Cmp08Screen::Cmp08Screen(const AppContext& ctx, QWidget* parent) : GstPage(ctx, say("CMP-08 statement"), true, parent)
{
    setObjectName(QStringLiteral("cmp08_screen"));
    note_ = new WarningsCard;
    column()->addWidget(note_);

    QVBoxLayout* box = nullptr;
    QFrame* card = report_view::card(box);
    card->setObjectName(QStringLiteral("cmp08_rate_card"));
    box->addWidget(ui::textLabel(say("Composition rate"), theme::Text::titleSmall, QFont::Bold));
    auto* hint = ui::label(say("1% traders and manufacturers, 5% restaurants, 6% service providers."), "muted");
    hint->setWordWrap(true);
    box->addWidget(hint);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (int r : {1, 5, 6}) {
        auto* chip = new QPushButton(QStringLiteral("%1%").arg(r));
        chip->setObjectName(QStringLiteral("cmp08_chip_%1").arg(r));
        ui::setKind(chip, "chip");
        connect(chip, &QPushButton::clicked, this, [this, r] { setRate(r); });
        chips_.append(chip);
        row->addWidget(chip);
    }
    rateField_ = new QLineEdit;
    rateField_->setObjectName(QStringLiteral("cmp08_rate"));
    rateField_->setPlaceholderText(say("Rate %"));
    rateField_->setToolTip(say("Rate %"));
    // Accepts only digits, dots and minus signs while typing.
    rateField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), rateField_));
    rateField_->setMaximumWidth(110);
    const auto business = ctx.state.biz();
    // Starts from the business's saved rate, or 1 when no business is loaded.
    rateField_->setText(calc::qtyStr(business ? gst_export::compositionRate(*business) : 1.0));
    // Typing recomputes with the typed rate without saving it; Enter saves it through setRate.
    connect(rateField_, &QLineEdit::textEdited, this, [this] {
        markChips();
        recompute();
    });
    connect(rateField_, &QLineEdit::returnPressed, this, [this] { setRate(cmp08_rate::typed(rateField_->text())); });
    auto* fieldLabel = ui::label(say("Rate %"), "fieldLabel");
    row->addSpacing(8);
    row->addWidget(fieldLabel);
    row->addWidget(rateField_);
    row->addStretch(1);
    box->addLayout(row);
    column()->addWidget(card);
    markChips();

    start();
}

GstPage::Compute Cmp08Screen::job() const
{
    // The field's rate is read when the job is built and copied into it.
    return [rate = cmp08_rate::typed(rateField_->text())](Repo& repo, const QString& bizId, const GstPeriod& period) {
        GstReportView view = gst_reports::cmp08View(gst_export::cmp08(repo, bizId, period.from, period.to, rate));
        const auto business = repo.business(bizId);
        // The note asks for a business whose GST type is "composition"; a missing business counts
        // as not.
        view.composition = business && business->gstType == u"composition";
        return view;
    };
}

void Cmp08Screen::markChips()
{
    const QString chip = cmp08_rate::chipFor(cmp08_rate::typed(rateField_->text()));
    for (QPushButton* c : chips_)
        ui::setFlag(c, "selected", c->objectName() == QStringLiteral("cmp08_chip_") + chip);
}

void Cmp08Screen::setRate(double rate)
{
    // A throw inside the guard shows under "Could not save"; the field and chips change only after
    // the rate is saved.
    ui::guard(this, say("Could not save"), [this, rate] {
        // Composition tax is always charged at a positive rate; said here in the shop's language.
        if (!(rate > 0))
            throw ValidationError(say("Enter a composition rate above 0"));
        gst_export::saveCompositionRate(ctx_.state.repo(), ctx_.state.bizId(), rate);
        rateField_->setText(calc::qtyStr(rate));
        markChips();
    });
}

void Cmp08Screen::present(const GstReportView& view)
{
    // A composition business clears the note; any other gets the one line under the heading
    // "Note".
    if (view.composition)
        note_->setWarnings({});
    else
        note_->setWarnings({say("This business is not set as a composition dealer. CMP-08 is only for composition taxpayers.")},
                           say("Note"));
}
