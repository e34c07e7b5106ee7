/*
 * Holds, resumes, deletes and discards the counter's bills, and asks what to do with unsaved bills
 * on leaving. Plain helpers do the work on the PosController and its Repo, and the flow functions
 * wrap them in prompts, confirmations and toasts. Each dialog callback keeps QPointer guards on
 * the context widget and the controller, and does nothing if either was destroyed while it was
 * open. A cancelled or dismissed dialog changes nothing and does not run the follow-up callback.
 */
#include "features/pos/pos_held.h"

#include "core/i18n.h"
#include "data/repo.h"
#include "features/pos/pos_panes.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace pos {

namespace {

// Calls the follow-up only when one was given, since calling an empty std::function throws.
void run(const std::function<void()>& after)
{
    if (after)
        after();
}

} // namespace

// A bill already open in a tab (same held id) is switched to instead of being opened twice.
// Otherwise the stored row is read and turned back into a cart. Returns gone when the row no
// longer exists. Returns unreadable for an empty id, an exception from the database, unparseable
// JSON or a cart that Cart::fromJson cannot rebuild.
Resumed resumeHeld(PosController& controller, const Row& row)
{
    const QString id = row.value(u"id").toString();
    if (id.isEmpty())
        return Resumed::unreadable;
    for (int i = 0; i < controller.count(); ++i) {
        if (controller.cartAt(i).heldId == id) {
            controller.switchTo(i);
            return Resumed::switched;
        }
    }
    Repo& repo = controller.repo();
    std::optional<Cart> cart;
    bool gone = false;
    try {
        // The row, its items and its customer read together, as they stand now.
        repo.db().tx([&] {
            const std::optional<Row> stored = repo.heldBill(id);
            if (!stored) {
                gone = true;
                return;
            }
            // A parse failure leaves cart empty, which is reported as unreadable below.
            if (const std::optional<JsonMap> data = JsonMap::parse(stored->value(u"data").toString()))
                cart = Cart::fromJson(repo, id, display::heldLabel(*stored), *data);
        });
    } catch (const std::exception&) {
        return Resumed::unreadable;
    }
    if (gone)
        return Resumed::gone;
    if (!cart)
        return Resumed::unreadable;
    controller.resume(std::move(*cart));
    return Resumed::opened;
}

// A blank answer keeps the cart's label; otherwise the trimmed text is used, e.g. "  Ravi "
// becomes "Ravi".
QString holdLabel(const Cart& cart, const QString& answer)
{
    const QString label = answer.trimmed();
    if (label.isEmpty())
        return cart.label;
    // The offered title left as it was is stored as the bill's own title, so an automatic "Bill n"
    // stays English in the database whatever language the counter shows.
    return label == display::shownTitle(cart) ? cart.title() : label;
}

// True when any open cart, not only the current one, has content.
bool hasOpenWork(const PosController& controller)
{
    for (int i = 0; i < controller.count(); ++i) {
        if (!controller.cartAt(i).isEmpty())
            return true;
    }
    return false;
}

// An index out of range is ignored. The held row is deleted too, so the discarded bill does not
// come back in the held list. closeCart is told whether this was the only cart.
void discardCart(PosController& controller, int index)
{
    if (index < 0 || index >= controller.count())
        return;
    if (const auto& id = controller.cartAt(index).heldId)
        controller.repo().dropHeldBill(*id);
    controller.closeCart(index, controller.count() == 1);
}

// Stores every non-empty cart as a held bill in one transaction, passing its held id (if any) and
// putting its title into the data under "label". Empty carts are skipped and not counted.
// Afterwards all carts are cleared. Returns the number stored.
int holdAllForLeaving(PosController& controller)
{
    Repo& repo = controller.repo();
    int held = 0;
    repo.db().tx([&] {
        for (int i = 0; i < controller.count(); ++i) {
            const Cart& cart = controller.cartAt(i);
            if (cart.isEmpty())
                continue;
            JsonMap data = cart.toJson();
            data.insert(QStringLiteral("label"), cart.title());
            repo.replaceHeldBill(controller.biz().id, cart.heldId, cart.title(), data);
            ++held;
        }
    });
    controller.clearCarts();
    return held;
}

void holdFlow(QWidget* context, PosController& controller, std::function<void()> after)
{
    // An empty cart gets a toast, and the follow-up does not run.
    if (controller.cart().isEmpty()) {
        ui::toast(context, i18n::tr("Nothing to hold"));
        return;
    }
    const QPointer<QWidget> shown(context);
    const QPointer<PosController> ctl(&controller);
    ui::promptText(
        context, i18n::tr("Hold bill"), i18n::tr("Label (customer or note)"),
        [shown, ctl, after = std::move(after)](std::optional<QString> answer) {
            if (!answer || !shown || !ctl)
                return;
            // The label is worked out against the cart that is current when the answer comes.
            ctl->hold(holdLabel(ctl->cart(), *answer));
            ui::toast(shown, i18n::tr("Bill held. Resume it from the top bar."));
            run(after);
        },
        {.initial = display::shownTitle(controller.cart()), .ok = i18n::tr("Hold")});
}

void resumeFlow(QWidget* context, PosController& controller, const Row& row, std::function<void()> after)
{
    // Errors are shown as toasts; the follow-up runs whatever the outcome.
    switch (resumeHeld(controller, row)) {
    case Resumed::gone:
        ui::toast(context, i18n::tr("This bill was already completed"), true);
        break;
    case Resumed::unreadable:
        ui::toast(context, i18n::tr("Could not open this held bill"), true);
        break;
    case Resumed::opened:
    case Resumed::switched:
        break;
    }
    run(after);
}

void dropHeldFlow(QWidget* context, PosController& controller, const Row& row)
{
    const QPointer<QWidget> shown(context);
    const QPointer<PosController> ctl(&controller);
    // The id is copied out now, so the callback keeps no reference to the row.
    const QString id = row.value(u"id").toString();
    ui::confirm(
        context, i18n::tr("Delete held bill?"), i18n::tr("Delete"),
        [shown, ctl, id](bool yes) {
            if (yes && shown && ctl)
                ctl->repo().dropHeldBill(id);
        },
        {.danger = true, .message = display::heldChipLabel(row)});
}

void discardFlow(QWidget* context, PosController& controller, int index, std::function<void()> after)
{
    if (index < 0 || index >= controller.count())
        return;
    // An empty cart has nothing to lose, so it is discarded without asking.
    if (controller.cartAt(index).isEmpty()) {
        discardCart(controller, index);
        run(after);
        return;
    }
    const QPointer<QWidget> shown(context);
    const QPointer<PosController> ctl(&controller);
    // The cart's address, not its index, is kept so that the tab can be found again later.
    const Cart* cart = &controller.cartAt(index);
    ui::confirm(
        context, i18n::tr("Discard this bill?"), i18n::tr("Discard"),
        [shown, ctl, cart, after = std::move(after)](bool yes) {
            if (!yes || !shown || !ctl)
                return;
            // The tab may have moved while the question was open.
            discardCart(*ctl, ctl->indexOf(*cart));
            run(after);
        },
        {.danger = true, .message = i18n::tr("Items in this bill will be removed.")});
}

void confirmLeaveFlow(QWidget* context, PosController& controller, std::function<void()> leave)
{
    ui::DialogParts parts = ui::dialogParts(i18n::tr("Leave quick bill?"));
    auto* text = new QLabel(i18n::tr("You have bills that are not saved. Hold them to finish later?"));
    text->setWordWrap(true);
    parts.body->addWidget(text);
    QPushButton* stay = ui::textButton(i18n::tr("Stay"));
    stay->setObjectName(QStringLiteral("leave_stay"));
    QPushButton* discard = ui::textButton(i18n::tr("Discard"));
    discard->setObjectName(QStringLiteral("leave_discard"));
    discard->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::red).name()));
    // A button reads "&" as the mark of its keyboard mnemonic; doubled it shows as itself.
    QPushButton* holdAll = ui::filledButton(i18n::tr("Hold & leave").replace(QLatin1Char('&'), QStringLiteral("&&")));
    holdAll->setObjectName(QStringLiteral("leave_hold"));
    parts.buttons->addWidget(stay);
    parts.buttons->addWidget(discard);
    parts.buttons->addWidget(holdAll);

    // Stay dismisses without an answer; Discard and Hold & leave finish with "discard" or "hold".
    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = 440});
    overlay->setObjectName(QStringLiteral("leave_dialog"));
    QObject::connect(stay, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    QObject::connect(discard, &QPushButton::clicked, overlay, [overlay] { overlay->finish(QStringLiteral("discard")); });
    QObject::connect(holdAll, &QPushButton::clicked, overlay, [overlay] { overlay->finish(QStringLiteral("hold")); });
    const QPointer<QWidget> shown(context);
    const QPointer<PosController> ctl(&controller);
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [shown, ctl, leave = std::move(leave)](const QVariant& answer) {
        const QString choice = answer.toString();
        // An empty answer comes from a dismissal: nothing is held or cleared and the leave
        // callback is not run.
        if (choice.isEmpty() || !shown || !ctl)
            return;
        // "hold" stores the non-empty carts before clearing them; "discard" clears them all
        // without storing. Either way the leave callback runs.
        if (choice == u"hold")
            holdAllForLeaving(*ctl);
        else
            ctl->clearCarts();
        run(leave);
    });
    // Opens on "Stay": Enter or Space pressed out of habit loses no bill; each key presses the answer
    // that has the keyboard.
    for (QPushButton* b : {stay, discard, holdAll})
        b->setAutoDefault(true);
    stay->setDefault(true);
    overlay->open();
    // The focus is set once the overlay is open, so Stay has the keyboard when the dialog first
    // shows.
    stay->setFocus();
}

} // namespace pos
