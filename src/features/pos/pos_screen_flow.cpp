// The counter's completion, held bills, leaving and keyboard handlers.
#include "features/pos/pos_flow.h"
#include "features/pos/pos_screen.h"

#include "data/repo.h"
#include "features/pos/pos_held.h"
#include "features/pos/pos_success.h"
#include "state/appstate.h"
#include "ui/dialogs.h"
#include "ui/router.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace pos {

// Builds the SaleCompleter on the first call and keeps it in flow_, so later calls reuse it. Each
// host callback holds a QPointer to the screen, so a callback that arrives after the screen is
// gone does nothing, and confirm answers false so the completer is not left waiting.
void PosScreen::complete(bool cashFull)
{
    if (!flow_->completer) {
        const QPointer<PosScreen> self(this);
        CompletionHost host;
        host.shown = [self] { return self && self->shown(); };
        host.toast = [self](const QString& message, bool error) {
            if (self)
                ui::toast(self->msgCtx(), message, error);
        };
        host.confirm = [self](const QString& title, const QString& message, const QString& button, std::function<void(bool)> answer) {
            if (!self) {
                answer(false);
                return;
            }
            ui::confirm(self->msgCtx(), title, button, std::move(answer), {.message = message});
        };
        host.editLine = [self](int line) {
            if (self)
                self->editLine(line);
        };
        host.pickParty = [self] {
            if (self)
                self->pickParty();
        };
        host.savingChanged = [self](bool on) {
            if (self)
                self->setSaving(on);
        };
        host.clearSearch = [self] {
            if (self)
                self->clearSearch();
        };
        // Only narrow windows close the cart sheet and dialogs after a sale; on wide layouts the
        // cart column stays as it is.
        host.closePopups = [self] {
            if (self && !self->wide())
                self->closePopups();
        };
        // Reads the files, repository and business from the context at the moment the sale is
        // done, not when the completer was built.
        host.showDone = [self](const Doc& doc, double change, std::function<void()> closed) {
            if (!self)
                return;
            AppState& state = self->ctx_.state;
            showSaleDone(self, self->ctx_.files, state.repo(), *state.biz(), doc, change, std::move(closed));
        };
        host.focusSearch = [self] {
            if (self)
                self->focusSearch();
        };
        flow_->completer = std::make_unique<SaleCompleter>(*ctl_, std::move(host));
    }
    flow_->completer->complete(cashFull);
}

// Hold, resume and discard hand the work to their flows, and the search field gets the focus back
// once a flow reports it is finished, if the screen still exists.
void PosScreen::hold()
{
    const QPointer<PosScreen> self(this);
    holdFlow(this, *ctl_, [self] {
        if (self)
            self->focusSearch();
    });
}

void PosScreen::resume(const Row& held)
{
    const QPointer<PosScreen> self(this);
    resumeFlow(this, *ctl_, held, [self] {
        if (self)
            self->focusSearch();
    });
}

void PosScreen::dropHeld(const Row& held)
{
    dropHeldFlow(this, *ctl_, held);
}

void PosScreen::discardCart(int index)
{
    const QPointer<PosScreen> self(this);
    discardFlow(this, *ctl_, index, [self] {
        if (self)
            self->focusSearch();
    });
}

// With no open bill holding lines, the route is popped at once and no confirmation is asked.
void PosScreen::requestLeave()
{
    if (!hasOpenWork())
        ctx_.router.pop();
    else
        confirmLeave();
}

void PosScreen::confirmLeave()
{
    const QPointer<PosScreen> self(this);
    confirmLeaveFlow(this, *ctl_, [self] {
        if (self)
            self->ctx_.router.pop();
    });
}

// PosKeys is built on the first key and kept in flow_, which the screen owns, so its hooks can
// capture raw this. The search field is read only once, when PosKeys is built. F2 uses force so
// that it focuses the search field on narrow windows too.
bool PosScreen::onKey(QKeyEvent* event)
{
    if (!flow_->keys) {
        KeyHooks hooks;
        hooks.screen = this;
        hooks.search = searchEdit();
        hooks.focusSearch = [this] { focusSearch(true, true); };
        hooks.clearSearch = [this] { clearSearch(); };
        hooks.pickParty = [this] { pickParty(); };
        hooks.discount = [this] { discount(); };
        hooks.hold = [this] { hold(); };
        hooks.complete = [this](bool cashFull) { complete(cashFull); };
        hooks.requestLeave = [this] { requestLeave(); };
        hooks.bump = [this](int line, double step) { bump(line, step); };
        hooks.edit = [this](int line) { editLine(line); };
        hooks.scrollToSelected = [this] { scrollToSelected(); };
        flow_->keys = std::make_unique<PosKeys>(*ctl_, std::move(hooks));
    }
    return flow_->keys->handle(event);
}

void PosScreen::showShortcuts()
{
    pos::showShortcuts(this);
}

QString PosScreen::shortcutHint()
{
    return pos::shortcutHint();
}

} // namespace pos
