#pragma once

#include "core/constants.h"
#include "core/doc.h"
#include "ui/controls/icons.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The rules of a stored document's page, without a window: what it offers, where each action leads,
// and the words and colours its header and cards pick.
namespace docs {

// The icon of the type, shown in its colour in menus, links and empty lists.
[[nodiscard]] Icon docIcon(DocType type);

// The types a document of the type may be converted to, in the order they are offered.
[[nodiscard]] QList<DocType> convertTargets(DocType type);

// The copy labels a print can carry: (value printed on the PDF, English button label), in order.
[[nodiscard]] QList<std::pair<QString, QString>> copyLabels();
// The copy label a view starts with: the business's own when it is one of the three, else the first.
[[nodiscard]] QString startCopyLabel(const QString& businessCopyLabel);
// The English label of a recurring frequency; "Monthly" for any unknown code.
[[nodiscard]] QString frequencyLabel(const QString& frequency);

// What a balance of total minus paid leaves: rounded to paise, open above 0.009.
[[nodiscard]] double balanceOf(const Doc& doc);
[[nodiscard]] bool isOpen(double balance);

// Which actions a stored document offers on its page.
struct ViewOffers {
    bool edit = false;
    bool payment = false;        // Record payment, "Add", "Get paid" / "Pay now"
    QList<DocType> convert{};    // empty: no conversion
    bool makeReturn = false;
    bool preview = false;        // narrow windows only
    bool cancel = false;
    bool outputs = true;         // print, save as PDF, WhatsApp, duplicate and delete
    bool restore = false;        // the only action of a document in the recycle bin
};
// A document in the recycle bin (inBin) is only looked at: it offers "Restore" and nothing else.
[[nodiscard]] ViewOffers viewOffers(const Doc& doc, bool wide, bool inBin = false);

// The menu of the page, in order: (value, English text); an empty value is the divider. The values
// are "whatsapp", "dup", "convert:<code>", "return", "preview", "cancel" and "delete".
[[nodiscard]] QList<std::pair<QString, QString>> viewMenu(const Doc& doc, bool wide, bool inBin = false);

// The addresses the page's actions open.
[[nodiscard]] QString editUrl(const Doc& doc);
[[nodiscard]] QString duplicateUrl(const Doc& doc);
[[nodiscard]] QString convertUrl(const Doc& doc, DocType target);
[[nodiscard]] QString returnUrl(const Doc& doc);
[[nodiscard]] QString paymentUrl(const Doc& doc);
// Where a deleted document's page goes when it cannot go back: its side's list.
[[nodiscard]] QString listUrl(DocType type);

// The balance colour: red when open and overdue, amber when open, green when settled. A credit note's
// open balance is money the shop pays back: red, the colour of what is to pay.
[[nodiscard]] QColor balanceColor(const Doc& doc, const QDate& today = QDate::currentDate());
// The English word before an open balance: "To refund" on a credit note, else "Due".
[[nodiscard]] QString dueWord(DocType type);
// The English heading of the balance on the document's page: "To refund" for a credit note with a
// balance, "Balance due" for another open balance, "Fully paid" once settled.
[[nodiscard]] QString balanceWord(const Doc& doc);
// The status a chip shows: Doc::payStatus, except "to_refund" for a credit note with a balance open.
[[nodiscard]] QString shownStatus(const Doc& doc, const QDate& today = QDate::currentDate());

// The label a linked document carries on this page: for the source, "Original bill" under a return
// and "Created from" otherwise; for a derived document, "Return" or "Converted to".
[[nodiscard]] QString sourceLabel(DocType self);
[[nodiscard]] QString derivedLabel(DocType derived);

// The profit card shows for selling types that are not returns, with lines, not cancelled, profit shown.
[[nodiscard]] bool showsProfit(const Doc& doc, bool hideProfit);

} // namespace docs
