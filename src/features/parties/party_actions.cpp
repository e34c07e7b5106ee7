/*
 * Turns a party and its ledger into the texts, addresses and PDF the party screens show, and runs
 * the per-party actions through the router, the file services and the repository. partyStatement
 * reads the ledger once for the period bounds, takes its totals from ledgerFigures and formats the
 * rows, footer, summary and subtitle; statementPdf lays that out, and shareStatement chains the
 * two before handing the bytes to print or share. The quick-action sheet finishes with a key
 * string, and one handler sends that key on to calling, the reminder sheet, a payment form, the
 * edit route or the delete flow. Handlers that run after an answer hold the page in a QPointer and
 * drop their follow-up once it is gone.
 */
#include "features/parties/party_actions.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "services/files.h"
#include "services/table_pdf.h"
#include "state/appstate.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>

namespace parties {

namespace {

// The English text in the current language (a bare tr would be QObject::tr inside the widgets).
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

bool blank(const std::optional<QString>& text)
{
    // A missing value and one made only of whitespace both count as blank, so a phone saved as "
    // " is treated as no phone.
    return !text || text->trimmed().isEmpty();
}

// One tappable line of the quick-action sheet: an icon and a label.
QPushButton* sheetLine(const QString& objectName, Icon icon, const QString& text, const QColor& color = {})
{
    auto* line = ui::textButton(text, icon);
    line->setObjectName(objectName);
    // The branches below append to this stylesheet rather than replace it, so the left alignment
    // and padding survive.
    line->setStyleSheet(QStringLiteral("text-align: left; padding-left: 16px;"));
    line->setMinimumHeight(48);
    // A valid color fixes both the icon and the text to it (the payment and delete lines);
    // otherwise the icon follows the theme's text role and the text the palette, so the line
    // changes with the theme.
    if (color.isValid()) {
        ui::setFixedIcon(line, icon, color);
        line->setStyleSheet(line->styleSheet() + QStringLiteral(" color: %1;").arg(color.name()));
    } else {
        ui::setThemedIcon(line, icon, theme::Role::text);
        line->setStyleSheet(line->styleSheet() + QStringLiteral(" color: palette(window-text);"));
    }
    return line;
}

} // namespace

QString settleDir(const Party& party)
{
    // A balance within settledBand of zero counts as settled; e.g. 500 gives "in" and -500 gives
    // "out", while 0 gives "in" for a customer and "out" for a supplier.
    if (party.balance > settledBand)
        return QStringLiteral("in");
    if (party.balance < -settledBand)
        return QStringLiteral("out");
    return party.type == u"supplier" ? QStringLiteral("out") : QStringLiteral("in");
}

QString paymentPath(const Party& party, const QString& direction)
{
    // QUrlQuery encodes both values, so an id holding "&" or spaces cannot break the query;
    // direction "in" and id "p1" give /money/payment/new?dir=in&party=p1.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("dir"), direction);
    query.addQueryItem(QStringLiteral("party"), party.id);
    return QStringLiteral("/money/payment/new?") + query.toString(QUrl::FullyEncoded);
}

QString balanceLine(double balance)
{
    // Uses a fixed 0.01 cut rather than settledBand; the amount shown is always the absolute value
    // and the sign only picks the words.
    if (std::abs(balance) < 0.01)
        return tx("Settled");
    return (balance > 0 ? tx("To collect") : tx("To pay")) + u' ' + calc::inr(std::abs(balance));
}

std::optional<QDateTime> periodStart(const DateRange& period)
{
    // No start means the ledger is read from its beginning; the end bound is decided separately.
    if (period.from.isNull())
        return std::nullopt;
    return period.from.startOfDay();
}

std::optional<QDateTime> periodEnd(const DateRange& period)
{
    if (period.to.isNull())
        return std::nullopt;
    // endOfDay keeps entries made later on the last day inside the period.
    return period.to.endOfDay();
}

QString periodText(const DateRange& period, const QDate& today)
{
    // A period without a start reads "All time" even when it has an end; an open end shows today's
    // date.
    if (period.from.isNull())
        return tx("All time");
    return calc::dateStr(period.from) + QStringLiteral(" \u2013 ") + calc::dateStr(period.to.isNull() ? today : period.to);
}

Statement partyStatement(Repo& repo, const Party& party, const DateRange& period, const QDate& today)
{
    Statement s;
    const QString rupee = QStringLiteral(" (\u20B9)");
    // The rupee mark goes on the Debit and Credit headings only.
    s.headers = {tx("Date"), tx("Particulars"), tx("Debit") + rupee, tx("Credit") + rupee, tx("Balance")};
    // One ledger read feeds both the rows and, through ledgerFigures, the four totals, so the
    // totals row and summary come from the same entries as the rows listed.
    const QList<LedgerEntry> ledger = repo.partyLedger(party.id, periodStart(period), periodEnd(period));
    const LedgerSummary figures = ledgerFigures(ledger);
    s.opening = figures.opening;
    s.debit = figures.debit;
    s.credit = figures.credit;
    s.closing = figures.closing;
    for (const LedgerEntry& e : ledger) {
        // Labels are translated here; the document number and the detail are appended only when
        // present, joined by middle dots.
        QString particulars = i18n::tr(e.label);
        if (!e.number.isEmpty())
            particulars += QStringLiteral(" · ") + e.number;
        if (e.detail)
            particulars += QStringLiteral(" · ") + *e.detail;
        // A zero debit or credit leaves its cell empty rather than showing 0.00; the running
        // balance goes through drCr, which marks Dr or Cr by sign.
        s.rows.append({calc::dateShort(e.date.date()), particulars, e.debit > 0 ? calc::num2(e.debit) : QString(),
                       e.credit > 0 ? calc::num2(e.credit) : QString(), drCr(e.balance)});
    }
    s.footer = {QString(), tx("Total"), calc::num2(s.debit), calc::num2(s.credit), drCr(s.closing)};
    // A closing of exactly zero is labelled "to collect" because the test is >= 0.
    s.summary = {{tx("Opening balance"), drCr(s.opening)},
                 {tx("Total debit"), calc::inr(s.debit)},
                 {tx("Total credit"), calc::inr(s.credit)},
                 {s.closing >= 0 ? tx("Closing balance (to collect)") : tx("Closing balance (to pay)"),
                  calc::inr(std::abs(s.closing))}};
    // Subtitle order: name, then phone and GSTIN only when not blank, then the period text.
    QStringList parts{party.name};
    if (!blank(party.phone))
        parts.append(*party.phone);
    if (!blank(party.gstin))
        parts.append(QStringLiteral("GSTIN ") + *party.gstin);
    parts.append(periodText(period, today));
    s.subtitle = parts.join(QStringLiteral(" · "));
    return s;
}

QByteArray statementPdf(const Business& business, const Statement& statement)
{
    // Column indices 2, 3 and 4 are the Debit, Credit and Balance headings set in partyStatement.
    return table_pdf::buildTablePdf(business, statement.headers, {2, 3, 4}, statement.rows, statement.subtitle,
                                    statement.summary, tx("Party statement"), {.footer = statement.footer});
}

QString statementName(const Party& party, const QDate& today)
{
    return QStringLiteral("Statement ") + party.name + u' ' + calc::ymd(today);
}

PartyActions::PartyActions(AppState& state, Router& router, files::Files& files)
    : state_(state), router_(router), files_(files)
{
}

ui::Overlay* PartyActions::showQuickActions(QWidget* page, const Party& party, std::function<void()> open)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("party_quick_actions"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 16);
    column->setSpacing(0);
    // Created before the action lines so each line's click can finish this sheet with its own key.
    auto* sheet = new ui::Overlay(page, content, {.placement = ui::Overlay::Placement::sheet, .maxWidth = 560});
    sheet->setObjectName(QStringLiteral("party_quick_actions_sheet"));

    auto* head = new QWidget;
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 4, 16, 10);
    headColumn->setSpacing(2);
    auto* name = ui::textLabel(party.name, theme::Text::titleMedium, QFont::Bold);
    name->setObjectName(QStringLiteral("quick_name"));
    auto* balance = ui::label(balanceLine(party.balance), "muted");
    balance->setObjectName(QStringLiteral("quick_balance"));
    headColumn->addWidget(name);
    headColumn->addWidget(balance);
    column->addWidget(head);
    column->addWidget(ui::divider());

    const bool hasPhone = !blank(party.phone);
    const QColor green = theme::argb(theme::fixed::green);
    const QColor red = theme::argb(theme::fixed::red);
    // A line's object name and its answer come from the same key: "pay_in" gives object
    // quick_pay_in and answer "pay_in", which the finished handler below matches.
    auto add = [&](const char* key, Icon icon, const QString& text, const QColor& color = {}) {
        auto* line = sheetLine(QStringLiteral("quick_") + QString::fromLatin1(key), icon, text, color);
        const QString answer = QString::fromLatin1(key);
        QObject::connect(line, &QPushButton::clicked, sheet, [sheet, answer] { sheet->finish(answer); });
        column->addWidget(line);
    };
    add("open", Icon::people, tx("Open"));
    if (hasPhone)
        add("call", Icon::phone, tx("Call"));
    // The reminder line appears only with a phone and a balance above settledBand, that is, money
    // to collect.
    if (hasPhone && party.balance > settledBand)
        add("remind", Icon::chat, tx("WhatsApp reminder"), green);
    add("pay_in", Icon::paymentIn, tx("Payment in"), green);
    add("pay_out", Icon::paymentOut, tx("Payment out"), red);
    add("edit", Icon::edit, tx("Edit"));
    add("delete", Icon::trash, tx("Delete"), red);

    // The handler copies the party and holds the page as a QPointer, so it can run after the
    // caller's Party is gone and stops if the page was destroyed.
    QPointer<QWidget> where(page);
    QObject::connect(sheet, &ui::Overlay::finished, page, [this, where, party, open](const QVariant& answer) {
        // Nothing runs for an invalid answer or once the page no longer exists.
        if (!answer.isValid() || !where)
            return;
        // A failure in the chosen step is reported on the page through ui::guard with this
        // message.
        ui::guard(where, tx("Something went wrong"), [&] {
            const QString key = answer.toString();
            if (key == u"open") {
                if (open)
                    open();
            } else if (key == u"call") {
                callParty(where, party);
            } else if (key == u"remind") {
                showReminderSheet(where, party, QStringLiteral("whatsapp"));
            } else if (key == u"pay_in" || key == u"pay_out") {
                openPayment(where, party, key == u"pay_in" ? QStringLiteral("in") : QStringLiteral("out"));
            } else if (key == u"edit") {
                router_.push(QStringLiteral("/parties/") + party.id + QStringLiteral("/edit"));
            } else if (key == u"delete") {
                deletePartyFlow(where, party);
            }
        });
    });
    sheet->open();
    return sheet;
}

void PartyActions::openPayment(QWidget* page, const Party& party, const QString& direction)
{
    // Without a page no form is pushed; the page is not otherwise used.
    if (page)
        router_.push(paymentPath(party, direction));
}

void PartyActions::callParty(QWidget* page, const Party& party)
{
    // A blank phone shows a toast on the page and nothing is dialled.
    if (blank(party.phone)) {
        ui::toast(page, tx("No phone number saved"), true);
        return;
    }
    (void)files_.callPhone(*party.phone);
}

void PartyActions::emailParty(QWidget* page, const Party& party)
{
    if (blank(party.email)) {
        ui::toast(page, tx("No email saved"), true);
        return;
    }
    (void)files_.openEmail(*party.email);
}

ui::Overlay* PartyActions::deletePartyFlow(QWidget* page, const Party& party, std::function<void(bool)> done)
{
    QPointer<QWidget> where(page);
    // Only the id is copied into the callback, so the callback does not hold the Party.
    const QString id = party.id;
    return ui::confirm(
        page, tx("Delete party?"), tx("Delete"),
        [this, where, id, done](bool yes) {
            bool deleted = false;
            if (yes) {
                // deleted is true only when the user confirmed and guard reports success for the
                // repository call; a cancel or a failure passes false to done.
                deleted = ui::guard(where, tx("Could not save"), [&] { state_.repo().deleteParty(id); });
                // The toast needs the page, but done below runs even when the page is gone, so
                // callers still learn the outcome.
                if (deleted && where)
                    ui::toast(where, tx("Party moved to recycle bin"));
            }
            if (done)
                done(deleted);
        },
        {.danger = true, .message = tx("It moves to the recycle bin. Bills and payments are kept.")});
}

void PartyActions::shareStatement(QWidget* page, const Party& party, const DateRange& period, bool print)
{
    const std::shared_ptr<const Business> business = state_.biz();
    // The period text inside the statement uses the default today.
    const QByteArray pdf = statementPdf(*business, partyStatement(state_.repo(), party, period));
    // With no page the built PDF is dropped.
    if (!page)
        return;
    const QString name = statementName(party);
    if (print) {
        // Printing ignores its result; sharing below reports a failure on the page instead.
        files_.printPdf(pdf, name, [](bool) {});
        return;
    }
    files_.sharePdf(ui::fileContext(page), pdf, name, ui::reportFailure(page, tx("Could not share")));
}

} // namespace parties
