/*
 * Checks a cart and then turns it into a saved sale. complete() checks, in order, for an empty
 * cart, serial counts (serialShortLine), stock (stockShortLine), over-payment and a customer for
 * any unpaid part. afterCustomer() checks the credit limit, and save() stores the sale through
 * PosController, replaces the cart and shows the result. Questions go through the host's
 * asynchronous confirm, so each answer carries the attempt number it was asked under. It is
 * dropped when a newer complete() has started, the completer is gone or the screen is hidden.
 * saving_ blocks a second start while a save runs.
 */
#include "features/pos/pos_complete.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "ui/guard.h"

#include <QPointer>
#include <QSet>

#include <cmath>
#include <exception>
#include <utility>

namespace pos {

namespace {

// Amounts within this of each other count as equal, so paise-level rounding never makes a bill
// look over-paid or owing.
constexpr double settled = 0.009;

// Groups lines that draw on the same stock: an item without a batch gets an empty batch part, so
// two unbatched lines of one item share a key, while lines on different batches do not.
QString batchKey(const CartLine& line)
{
    return line.item.id + QLatin1Char('|') + (line.batch ? line.batch->id : QString());
}

QString trimmed(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

int serialShortLine(const PosController& controller)
{
    if (!controller.biz().enableSerial())
        return -1;
    const Cart& cart = controller.cart();
    for (int i = 0; i < cart.lines.size(); ++i) {
        const CartLine& line = cart.lines.at(i);
        // std::round rounds halves away from zero: 2.5 needs three serial numbers.
        if (line.item.trackSerial && cart.lines.at(i).serials.size() != qint64(std::round(line.qty)))
            return i;
    }
    return -1;
}

int stockShortLine(const PosController& controller)
{
    if (controller.biz().allowNegativeStock())
        return -1;
    const Cart& cart = controller.cart();
    // Each key is checked once, at its first line, against the total of all its lines. Example:
    // lines of 3 and 4 of one unbatched item with 5 in stock want 7, so the first of those lines
    // is reported.
    QSet<QString> seen;
    for (int i = 0; i < cart.lines.size(); ++i) {
        const CartLine& line = cart.lines.at(i);
        const QString key = batchKey(line);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        double wanted = 0;
        for (const CartLine& other : cart.lines) {
            if (batchKey(other) == key)
                wanted += other.qty;
        }
        if (controller.checkStock(line.item, line.batch, wanted) == AddResult::blocked)
            return i;
    }
    return -1;
}

// Example: a cash part of 450 with 500 received gives 50; with 400 received it gives 0.
double changeToGive(double cashPart, double received)
{
    return cashPart > 0 && received > cashPart ? calc::round2(received - cashPart) : 0;
}

SaleCompleter::SaleCompleter(PosController& controller, CompletionHost host, QObject* parent)
    : QObject(parent), ctl_(controller), host_(std::move(host))
{
}

void SaleCompleter::complete(bool cashFull)
{
    // A save in progress owns the cart, so a second tap does nothing.
    if (saving_)
        return;
    // Bumped before any check so that an answer to an earlier, still open question no longer
    // matches and is ignored.
    ++attempt_;
    if (ctl_.cart().isEmpty()) {
        host_.toast(i18n::tr("Add items first"), false);
        return;
    }
    // The mode is set before the totals below are read, so the payment checks see the cash mode.
    if (cashFull)
        ctl_.setMode(QStringLiteral("cash"));

    if (const int line = serialShortLine(ctl_); line >= 0) {
        host_.toast(ctl_.cart().lines.at(line).item.name + QStringLiteral(": ") + i18n::tr("choose serial numbers"), true);
        // The line editor opens on the short line so the cashier can pick its serials there.
        host_.editLine(line);
        return;
    }
    if (const int line = stockShortLine(ctl_); line >= 0) {
        host_.toast(ctl_.cart().lines.at(line).item.name + QStringLiteral(": ") + i18n::tr("not enough stock"), true);
        return;
    }

    const Cart& cart = ctl_.cart();
    const double total = ctl_.preview().total;
    const double paid = ctl_.paidNow(cart, total);
    if (paid > total + settled) {
        host_.toast(i18n::tr("Payments are more than the bill. Fix the split amounts."), true);
        return;
    }
    // Example: a bill of 1000 with 600 paid leaves a credit of 400. Without a party, that needs a
    // walk-in name or phone that can become a customer.
    const double credit = calc::round2(total - paid);
    if (credit > settled && !cart.party) {
        const QString name = trimmed(cart.walkName);
        const QString phone = trimmed(cart.walkPhone);
        if (name.isEmpty() && phone.isEmpty()) {
            host_.toast(i18n::tr("Pick a customer for a credit sale"), true);
            host_.pickParty();
            return;
        }
        // The answer counts only if the completer still exists, the cashier said yes, no newer
        // attempt began and the screen is still shown. makeCustomer then sets the new customer on
        // the cart before the credit-limit step.
        const int attempt = attempt_;
        const QPointer<SaleCompleter> self(this);
        host_.confirm(i18n::tr("Save as customer?"),
                      i18n::tr("Credit needs a customer account.") + QLatin1Char(' ') + (name.isEmpty() ? phone : name),
                      i18n::tr("Save"), [this, self, attempt, name, phone](bool yes) {
                          if (!self || !yes || attempt != attempt_ || !host_.shown())
                              return;
                          ctl_.makeCustomer(name, phone);
                          afterCustomer();
                      });
        return;
    }
    afterCustomer();
}

void SaleCompleter::afterCustomer()
{
    const Cart& cart = ctl_.cart();
    // A new customer re-prices the bill by its tier, so the total is taken again.
    const CreditCheck check = ctl_.creditCheck(cart, ctl_.preview().total);
    // Under the limit, or with no customer, limit or unpaid part, the sale saves at once. A
    // crossed limit asks first and saves only on Continue within the same attempt.
    if (!check.crossed) {
        save();
        return;
    }
    const int attempt = attempt_;
    const QPointer<SaleCompleter> self(this);
    host_.confirm(i18n::tr("Credit limit crossed"),
                  check.name + QStringLiteral(": ") + i18n::tr("limit") + QLatin1Char(' ') + calc::inr(check.limit) +
                      QStringLiteral(", ") + i18n::tr("due after this bill") + QLatin1Char(' ') + calc::inr(check.dueAfter),
                  i18n::tr("Continue"), [this, self, attempt](bool yes) {
                      if (self && yes && attempt == attempt_ && host_.shown())
                          save();
                  });
}

void SaleCompleter::save()
{
    const Cart& cart = ctl_.cart();
    const double total = ctl_.preview().total;
    // Change is worked out before saving, from the cash part and the cash received, because the
    // cart is closed once the save succeeds.
    const double change = changeToGive(ctl_.cashDue(cart, total), cart.cashReceived);
    setSaving(true);
    Doc doc(ctl_.biz().id, DocType::sale);
    try {
        doc = ctl_.save(cart);
    } catch (const PointsChanged& changed) {
        // Nothing was saved: the bill shows its new total (and change) and the cashier completes again,
        // when the credit questions run afresh on what is now unpaid.
        if (const int index = ctl_.indexOf(cart); index >= 0)
            ctl_.refreshParty(ctl_.cartAt(index));
        // When the screen is gone, the flag is cleared without calling the savingChanged hook.
        if (!host_.shown()) {
            saving_ = false;
            return;
        }
        setSaving(false);
        host_.toast(i18n::tr("Points changed: the bill is now {amount}").replace(QStringLiteral("{amount}"),
                                                                                 calc::inr(changed.total())),
                    true);
        return;
    } catch (...) {
        const QString reason = ui::reasonOf(std::current_exception());
        if (host_.shown()) {
            setSaving(false);
            host_.toast(i18n::tr("Could not save") + QStringLiteral(": ") + reason, true);
        } else {
            saving_ = false;
        }
        return;
    }
    // The cart is found again by identity and closed, with an empty cart put in its place; if it
    // is no longer open, nothing is closed.
    if (const int index = ctl_.indexOf(cart); index >= 0)
        ctl_.closeCart(index, true);
    host_.clearSearch();
    setSaving(false);
    if (!host_.shown())
        return;
    host_.closePopups();
    // The done view's close hook refocuses search only if the screen is still shown then; it
    // copies the two hooks rather than capturing the completer.
    host_.showDone(doc, change, [shown = host_.shown, focus = host_.focusSearch] {
        if (shown())
            focus();
    });
}

void SaleCompleter::setSaving(bool on)
{
    saving_ = on;
    host_.savingChanged(on);
}

} // namespace pos
