/*
 * Builds the note for a refused restore: the translated reason in red caption type, then for each
 * other document a caption line and an "Open" text button, all in one tight column. The ids are
 * otherDocId followed by moreDocIds. Empty ids and ids the repo returns no document for are
 * skipped, so others_ and opens_ list only the documents found, in that order and in step with
 * each other.
 */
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
    for (const QString& id : QStringList{refusal.otherDocId} + refusal.moreDocIds) {
        if (id.isEmpty())
            continue;
        const std::optional<Doc> doc = repo.doc(id);
        if (!doc)
            continue;
        // The number is what the two share; the party and the date tell the owner which bill that is.
        const QString name = i18n::tr(doc->type.shortLabel()) + u' ' + doc->number;
        // A missing or blank party name is shown as a cash sale.
        const QString party = doc->partyName.value_or(QString()).trimmed();
        auto* other = ui::label(name + QStringLiteral(" · ")
                                    + (party.isEmpty() ? i18n::tr(QStringLiteral("Cash sale")) : party)
                                    + QStringLiteral(" · ") + calc::dateStr(doc->date.date()),
                                "caption");
        other->setObjectName(QStringLiteral("refusal_other"));
        other->setWordWrap(true);
        column->addWidget(other);
        auto* button = ui::textButton(i18n::tr(QStringLiteral("Open %1")).arg(name));
        button->setObjectName(QStringLiteral("refusal_open"));
        // The lambda holds its own copies of `open` and the document's id, so the button still
        // works after the constructor has returned.
        connect(button, &QPushButton::clicked, this, [open, id = doc->id] { open(id); });
        column->addWidget(button, 0, Qt::AlignLeft);
        others_ << other;
        opens_ << button;
    }
}
