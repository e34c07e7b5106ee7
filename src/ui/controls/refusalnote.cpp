#include "ui/controls/refusalnote.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "data/repo.h"
#include "ui/controls/buttons.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RefusalNote::RefusalNote(Repo& repo, const RestoreRefusal& refusal, std::function<void(const QString&)> open,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("refusal_note"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    reason_ = ui::label(i18n::trMessage(refusal.reason), "caption");
    reason_->setObjectName(QStringLiteral("refusal_reason"));
    reason_->setWordWrap(true);
    reason_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::fixed::red).name()));
    column->addWidget(reason_);
    if (refusal.otherDocId.isEmpty())
        return;
    const std::optional<Doc> doc = repo.doc(refusal.otherDocId);
    if (!doc)
        return;
    // The number is what the two share; the party and the date tell the owner which bill that is.
    const QString name = i18n::tr(doc->type.shortLabel()) + u' ' + doc->number;
    const QString party = doc->partyName.value_or(QString()).trimmed();
    other_ = ui::label(name + QStringLiteral(" · ") + (party.isEmpty() ? i18n::tr(QStringLiteral("Cash sale")) : party)
                           + QStringLiteral(" · ") + calc::dateStr(doc->date.date()),
                       "caption");
    other_->setObjectName(QStringLiteral("refusal_other"));
    other_->setWordWrap(true);
    column->addWidget(other_);
    open_ = ui::textButton(i18n::tr(QStringLiteral("Open %1")).arg(name));
    open_->setObjectName(QStringLiteral("refusal_open"));
    connect(open_, &QPushButton::clicked, this, [open = std::move(open), id = doc->id] { open(id); });
    column->addWidget(open_, 0, Qt::AlignLeft);
}
