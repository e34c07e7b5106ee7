/*
 * Builds the two reminder flows of PartyActions. sendReminder opens WhatsApp or SMS through files_
 * and logs a reminder only when the app opened. showReminderSheet opens a panel for one party with
 * an amount and a message that can be edited; its SMS and WhatsApp buttons go through
 * sendReminder. remindAll steps one shared RemindRun through the due rows that have a phone,
 * rebuilding a single dialog's content for each row through a function that refers to itself
 * weakly. Each WhatsApp send there also goes through sendReminder and counts toward the final
 * summary.
 */
#include "features/parties/party_actions.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "services/files.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace parties {

namespace {

// The English text in the current language (a bare tr would be QObject::tr inside the widgets).
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

bool hasPhone(const Party& party)
{
    // A phone made only of spaces counts as none: it disables SMS and leaves the row out of Remind
    // all.
    return party.phone && !party.phone->trimmed().isEmpty();
}

QPushButton* greenButton(const QString& text, std::optional<Icon> icon = {})
{
    auto* button = ui::filledButton(text, icon);
    const QColor green = theme::argb(theme::fixed::green);
    // Background and border use the same green, hover darkens both by 10%, and the text is white.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: white; }"
                                         "QPushButton:hover { background: %2; border-color: %2; }")
                              .arg(green.name(), green.darker(110).name()));
    // The icon is drawn white to match the text on the green.
    if (icon)
        ui::setFixedIcon(button, *icon, Qt::white);
    return button;
}

QLabel* greyLine(const QString& text, const QString& objectName)
{
    auto* line = ui::label(text, "muted");
    line->setObjectName(objectName);
    line->setWordWrap(true);
    return line;
}

} // namespace

bool PartyActions::sendReminder(const Party& party, const QString& channel, const QString& message, double amount)
{
    // A party without a phone is passed an empty number here, not turned away.
    const QString phone = party.phone.value_or(QString());
    // Any channel but exactly "whatsapp" goes to SMS.
    const bool opened = channel == u"whatsapp" ? files_.openWhatsApp(phone, message) : files_.openSms(phone, message);
    // Only a successful open is logged. A failed one leaves no record and returns false, so the
    // caller can show its own error.
    if (opened)
        logReminder(state_.repo(), state_.bizId(), party.id, channel, amount);
    return opened;
}

ui::Overlay* PartyActions::showReminderSheet(QWidget* page, const Party& party, const std::optional<QString>& channel)
{
    const std::shared_ptr<const Business> business = state_.biz();
    // Only a positive balance fills in the amount; zero or a negative balance gives 0 and an empty
    // field.
    const double amount = party.balance > 0 ? party.balance : 0;
    const std::optional<QDateTime> oldest = oldestDueDate(state_.repo(), party);
    // The QPointer lets the closing toast skip the page if the page is gone by the time the
    // reminder is sent.
    QPointer<QWidget> where(page);

    // build writes this through its by-reference capture when the channel is "whatsapp", and it is
    // read after showPanel returns. If build has not run by then, it stays null and nothing takes
    // focus.
    QWidget* focus = nullptr;
    // business is copied as a shared pointer, so the lambdas made inside build keep the business
    // alive as long as they exist.
    auto build = [&, business](ui::Overlay* panel) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("reminder_sheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(10);

        auto* head = new QHBoxLayout;
        head->addWidget(ui::textLabel(tx("Send reminder"), theme::Text::titleLarge, QFont::Bold), 1);
        auto* close = ui::iconButton(Icon::close, tx("Close"));
        close->setObjectName(QStringLiteral("reminder_close"));
        QObject::connect(close, &QToolButton::clicked, panel, &ui::Overlay::dismiss);
        head->addWidget(close);
        column->addLayout(head);

        QString who = party.name;
        if (hasPhone(party))
            who += QStringLiteral(" · ") + *party.phone;
        column->addWidget(greyLine(who, QStringLiteral("reminder_party")));
        if (oldest)
            column->addWidget(greyLine(tx("Oldest due") + QStringLiteral(": ") + calc::dateStr(oldest->date()),
                                       QStringLiteral("reminder_oldest")));
        // A missing or empty UPI ID adds the amber tip.
        if (business->upiId.value_or(QString()).isEmpty()) {
            auto* tip = greyLine(tx("Tip: add your UPI ID in business settings to include a pay link."),
                                 QStringLiteral("reminder_tip"));
            tip->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::amber).name()));
            column->addWidget(tip);
        }

        // The amount is shown with two decimals: a balance of 1250 appears as "1250.00".
        auto* amountField = new AppField(tx("Amount"), {.text = amount > 0 ? QString::number(amount, 'f', 2) : QString(),
                                                        .number = true, .prefix = QStringLiteral("\u20B9 ")});
        amountField->setObjectName(QStringLiteral("reminder_amount"));
        column->addWidget(amountField);
        auto* messageField = new AppField(tx("Message"), {.text = reminderText(*business, party, oldest, amount), .lines = 8});
        messageField->setObjectName(QStringLiteral("reminder_message"));
        // The message takes whatever height the panel has left.
        QPlainTextEdit* edit = messageField->textEdit();
        // The message keeps room for at least six lines plus 28 px. Lifting the maximum, together
        // with the Expanding policies and stretch 1, lets it take the rest of the panel.
        edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * 6 + 28);
        edit->setMaximumHeight(QWIDGETSIZE_MAX);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        messageField->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        column->addWidget(messageField, 1);
        // Each amount edit rebuilds the whole message from the parsed amount, which replaces any
        // text typed into the message.
        QObject::connect(amountField, &AppField::changed, messageField, [=](const QString& text) {
            messageField->setText(reminderText(*business, party, oldest, ui::parseNum(text)));
        });

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto* copy = ui::textButton(tx("Copy"));
        copy->setObjectName(QStringLiteral("reminder_copy"));
        auto* sms = ui::outlinedButton(tx("SMS"));
        sms->setObjectName(QStringLiteral("reminder_sms"));
        // SMS needs a phone; WhatsApp stays enabled either way.
        sms->setEnabled(hasPhone(party));
        auto* whatsapp = greenButton(tx("WhatsApp"), Icon::chat);
        whatsapp->setObjectName(QStringLiteral("reminder_whatsapp"));
        buttons->addWidget(copy);
        buttons->addWidget(sms);
        buttons->addWidget(whatsapp);
        column->addLayout(buttons);

        QObject::connect(copy, &QPushButton::clicked, content, [content, messageField] {
            QGuiApplication::clipboard()->setText(messageField->text());
            ui::toast(content, tx("Copied"));
        });
        // The party is copied into the closure, and the message and amount are read from the
        // fields at the moment of sending.
        auto send = [this, content, panel, party, where, amountField, messageField](const QString& code) {
            ui::guard(content, tx("Could not save"), [&] {
                // When the app fails to open, the panel stays open with an error toast, so the
                // user can copy the text or try the other channel.
                if (!sendReminder(party, code, messageField->text(), ui::parseNum(amountField->text()))) {
                    ui::toast(content, tx("Could not open the app"), true);
                    return;
                }
                // The panel is finished before the success toast, and that toast goes to the page
                // rather than the panel.
                panel->finish(true);
                if (where)
                    ui::toast(where, tx("Reminder sent and logged"));
            });
        };
        QObject::connect(sms, &QPushButton::clicked, content, [send] { send(QStringLiteral("sms")); });
        QObject::connect(whatsapp, &QPushButton::clicked, content, [send] { send(QStringLiteral("whatsapp")); });
        // Only "whatsapp" picks a first focus; "sms" or none leaves focus as the panel sets it.
        if (channel == u"whatsapp")
            focus = whatsapp;
        return content;
    };
    ui::Overlay* panel = ui::showPanel(page, build, {});
    if (focus)
        focus->setFocus();
    return panel;
}

namespace {

// The state of one run of "Remind all".
struct RemindRun {
    // The due rows that have a phone, fixed when the run starts.
    QList<DueRow> rows;
    // The index of the row shown; reaching rows.size() switches to the summary.
    int position = 0;
    // Counts only the sends that opened WhatsApp.
    int sent = 0;
    // Whether the current row's WhatsApp opened; when true, Skip and WhatsApp give way to Next or
    // Finish.
    bool opened = false;
};

} // namespace

ui::Overlay* PartyActions::remindAll(QWidget* page, const QList<DueRow>& rows)
{
    // The run is shared, so every button closure and every rebuild sees the same position and
    // counts.
    auto run = std::make_shared<RemindRun>();
    for (const DueRow& row : rows)
        if (hasPhone(row.party))
            run->rows.append(row);
    // With no phone among the rows, only a toast appears and the caller gets nullptr instead of a
    // dialog.
    if (run->rows.isEmpty()) {
        ui::toast(page, tx("No party with dues has a phone number"), true);
        return nullptr;
    }
    const std::shared_ptr<const Business> business = state_.biz();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remind_all"));
    content->setMinimumWidth(320);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    column->addLayout(buttons);

    // A tap outside does not close this dialog; Stop and Done finish it.
    auto* dialog = new ui::Overlay(page, content, {.maxWidth = 440, .tapOutsideCloses = false});
    dialog->setObjectName(QStringLiteral("remind_all_dialog"));

    // Rebuilds the dialog's content for the current position.
    auto show = std::make_shared<std::function<void()>>();
    *show = [this, run, business, body, bodyColumn, buttons, dialog, content, show]() {
        // Both layouts are emptied before each rebuild. takeAt also returns stretch items, whose
        // widget() is null, and deleting a null pointer does nothing.
        while (QLayoutItem* item = bodyColumn->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        while (QLayoutItem* item = buttons->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Button closures keep only this weak copy, so they do not hold the rebuild function
        // alive.
        const std::weak_ptr<std::function<void()>> again = show;
        auto addButton = [&](QPushButton* button, const char* name, std::function<void()> action) {
            button->setObjectName(QString::fromLatin1(name));
            QObject::connect(button, &QPushButton::clicked, dialog, [action] { action(); });
            buttons->addWidget(button);
        };
        const int count = int(run->rows.size());
        // After the last row the summary shows: with 3 rows and 2 sends that opened, it reads "2
        // reminders sent."
        if (run->position >= count) {
            auto* title = ui::textLabel(tx("Reminders done"), theme::Text::titleLarge, QFont::Bold);
            title->setObjectName(QStringLiteral("remind_title"));
            bodyColumn->addWidget(title);
            auto* text = ui::label(tx("{n} reminders sent.").replace(QStringLiteral("{n}"), QString::number(run->sent)));
            text->setObjectName(QStringLiteral("remind_summary"));
            bodyColumn->addWidget(text);
            buttons->addStretch(1);
            addButton(ui::filledButton(tx("Done")), "remind_done", [dialog] { dialog->finish(true); });
            return;
        }
        const DueRow& row = run->rows.at(run->position);
        // The title counts from 1: position 0 of 3 shows "1/3", and the progress bar shows 1 of 3.
        auto* title = ui::textLabel(tx("Remind all") + QStringLiteral(" · %1/%2").arg(run->position + 1).arg(count),
                                    theme::Text::titleLarge, QFont::Bold);
        title->setObjectName(QStringLiteral("remind_title"));
        bodyColumn->addWidget(title);
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("remind_progress"));
        progress->setRange(0, count);
        progress->setValue(run->position + 1);
        progress->setTextVisible(false);
        progress->setFixedHeight(6);
        bodyColumn->addWidget(progress);
        auto* name = ui::textLabel(row.party.name, theme::Text::titleMedium, QFont::Bold);
        name->setObjectName(QStringLiteral("remind_name"));
        bodyColumn->addWidget(name);
        bodyColumn->addWidget(greyLine(row.party.phone.value_or(QString()), QStringLiteral("remind_phone")));
        auto* due = new QHBoxLayout;
        due->addWidget(ui::label(tx("Due")), 1);
        auto* dueValue = ui::textLabel(calc::inr(row.total()), theme::Text::titleMedium, QFont::Bold);
        dueValue->setObjectName(QStringLiteral("remind_due"));
        dueValue->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::green).name()));
        due->addWidget(dueValue);
        auto* dueRow = new QWidget;
        dueRow->setLayout(due);
        due->setContentsMargins(0, 0, 0, 0);
        bodyColumn->addWidget(dueRow);
        if (row.oldest)
            bodyColumn->addWidget(greyLine(tx("Oldest due") + QStringLiteral(": ") + calc::dateStr(row.oldest->date())
                                               + QStringLiteral(" (%1 ").arg(row.oldestDays()) + tx("days") + u')',
                                           QStringLiteral("remind_oldest")));
        if (run->opened) {
            auto* done = greyLine(QStringLiteral("\u2713 ") + tx("Opened in WhatsApp and logged"), QStringLiteral("remind_opened"));
            done->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::green).name()));
            bodyColumn->addWidget(done);
        }

        addButton(ui::textButton(tx("Stop")), "remind_stop", [dialog] { dialog->finish(false); });
        buttons->addStretch(1);
        // next moves on one row, clears opened and rebuilds. If the function has already been
        // cleared, the lock fails and nothing is rebuilt.
        auto next = [run, again] {
            ++run->position;
            run->opened = false;
            if (auto f = again.lock())
                (*f)();
        };
        if (!run->opened) {
            addButton(ui::outlinedButton(tx("Skip")), "remind_skip", next);
            // The message is built from a fresh oldest-due lookup. The amount is the size of the
            // party's balance, not the row total shown above.
            addButton(greenButton(tx("WhatsApp"), Icon::chat), "remind_whatsapp", [this, run, business, content, again] {
                ui::guard(content, tx("Could not save"), [&] {
                    const Party& party = run->rows.at(run->position).party;
                    const std::optional<QDateTime> oldest = oldestDueDate(state_.repo(), party);
                    const double amount = std::abs(party.balance);
                    const bool opened = sendReminder(party, QStringLiteral("whatsapp"),
                                                     reminderText(*business, party, oldest, amount), amount);
                    if (opened)
                        ++run->sent;
                    // A failed open leaves opened false, so Skip and WhatsApp stay and the user
                    // can retry.
                    run->opened = opened;
                });
                // The dialog is rebuilt after the send whether or not the app opened, so the shown
                // state follows run->opened.
                if (auto f = again.lock())
                    (*f)();
            });
        } else {
            // last changes only the label; both labels call next, which on the last row leads to
            // the summary.
            const bool last = run->position + 1 >= count;
            addButton(ui::filledButton(last ? tx("Finish") : tx("Next")), "remind_next", next);
        }
    };
    // The dialog owns the rebuild function; the function holds the dialog only weakly through Qt's parent.
    auto* keeper = new QObject(dialog);
    // Clearing the function when the dialog is destroyed drops its captures, including its own
    // shared pointer, which would otherwise keep it alive in a cycle.
    QObject::connect(keeper, &QObject::destroyed, [show]() mutable { *show = nullptr; });
    (*show)();
    // The content is built before the dialog opens, so it opens on the first row.
    dialog->open();
    return dialog;
}

} // namespace parties
