#include "features/docs/editor_save.h"

#include "core/calc.h"
#include "core/i18n_messages.h"
#include "data/repo.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_editor_model.h"
#include "features/docs/doc_text.h"
#include "features/docs/line_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace docs::editorsave {

namespace {

using text::tx;

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// A key holds a non-empty text or is absent.
void putText(JsonMap& extra, const QString& key, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        extra.remove(key);
    else
        extra.insert(key, t);
}

bool serialsMismatch(const DocEditorScreenState& model, const DocLine& line)
{
    const std::optional<Item> item = model.cachedItem(line.itemId);
    if (!item || !item->trackSerial)
        return false;
    const qsizetype count = line.serialList().size();
    if (count == 0)
        return false;
    return count != std::llround(line.qty + line.freeQty);
}

double sumOf(const QList<PaySplit>& payments)
{
    double sum = 0;
    for (const PaySplit& p : payments)
        sum += p.amount;
    return calc::round2(sum);
}

// What the owner is told before a stored bill given another party releases the payments of the old
// one: per party, how much stays with it as an advance.
QString releasedNote(const QList<PartyChange::Part>& released)
{
    QList<PartyChange::Part> byParty; // one part per party and direction, amounts added up
    for (const PartyChange::Part& part : released) {
        const auto same = std::find_if(byParty.begin(), byParty.end(), [&](const PartyChange::Part& p) {
            return p.partyName == part.partyName && p.direction == part.direction;
        });
        if (same == byParty.end())
            byParty.append(part);
        else
            same->amount += part.amount;
    }
    QStringList sentences;
    for (const PartyChange::Part& part : byParty) {
        const QString pattern = part.direction == u"out"
            ? QStringLiteral("%1 paid to %2 stays with them as an advance, and this bill will show it as due.")
            : QStringLiteral("%1 received from %2 stays with them as an advance, and this bill will show it as due.");
        sentences << i18n::trMessage(pattern.arg(calc::inr(part.amount), part.partyName.value_or(part.number)));
    }
    return sentences.join(u' ');
}

} // namespace

bool hasTransport(DocType type)
{
    return type == DocType::sale || type == DocType::challan;
}

void collect(DocEditorScreenState& model)
{
    Doc& doc = model.doc();
    const EditorTexts& texts = model.texts();
    doc.notes = trimmedOrNone(texts.notes);
    doc.terms = trimmedOrNone(texts.terms);
    doc.billingAddress = trimmedOrNone(texts.billingAddress);
    doc.shippingAddress = model.showShipping() ? trimmedOrNone(texts.shippingAddress) : std::nullopt;
    if (!doc.partyId) {
        doc.partyName = trimmedOrNone(texts.walkName);
        doc.partyPhone = trimmedOrNone(texts.walkPhone);
    }
    if (!doc.type.isSales()) {
        putText(doc.extra, QStringLiteral("supplier_invoice_no"), texts.supplierInvoiceNo);
        const std::optional<QDate>& date = model.supplierInvoiceDate();
        putText(doc.extra, QStringLiteral("supplier_invoice_date"),
                date && date->isValid() ? calc::ymd(*date) : QString());
    }
    if (hasTransport(doc.type)) {
        bool any = false;
        for (const QString& key : DocEditorScreenState::transportKeys()) {
            putText(doc.extra, key, texts.transport.value(key));
            any = any || doc.extra.contains(key);
        }
        putText(doc.extra, QStringLiteral("transport_mode"), any ? model.transportMode() : QString());
    }
}

bool asksSafeFirst(SaveCheck::Step step)
{
    using Step = SaveCheck::Step;
    return step == Step::partyPayments || step == Step::creditLimit || step == Step::unpaidCashSale;
}

std::optional<SaveCheck> nextCheck(const DocEditorScreenState& model, SaveCheck::Step from, SaveCheck::Step to)
{
    using Step = SaveCheck::Step;
    using Kind = SaveCheck::Kind;
    using About = SaveCheck::About;
    const Doc& doc = model.doc();
    const auto at = [from, to](Step step) { return int(step) >= int(from) && int(step) <= int(to); };

    const auto kept = [&model](qsizetype i) { return !model.leftOutAtSave(int(i)); };
    const auto onLine = [](Step step, const QString& message, qsizetype line, const QString& reason,
                           About about = About::line) {
        return SaveCheck{step, Kind::stop, {}, message, int(line), reason, about};
    };

    // A return may give back a charge alone: the delivery of a bill whose goods came back before it.
    const bool chargesAlone = doc.type.isReturn() && !doc.charges.isEmpty();
    if (at(Step::noLines) && doc.lines.isEmpty() && !chargesAlone)
        return SaveCheck{Step::noLines, Kind::stop, {}, tx("Add at least one item")};
    if (at(Step::quantity)) {
        // Every line of a return at 0: nothing would come back, and the owner is told so on the first.
        bool anyKept = false;
        for (qsizetype i = 0; i < doc.lines.size() && !anyKept; ++i)
            anyKept = kept(i);
        if (!anyKept && !chargesAlone) {
            const QString why = tx("Every line is at 0: type the quantity coming back on at least one line.");
            return onLine(Step::quantity, why, 0, why, About::document);
        }
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            // A negative quantity would put stock back on a sale and is refused like an empty one.
            if (kept(i) && !quantitiesValid(doc.lines[i])) {
                const QString why = tx("Quantity must be more than zero");
                return onLine(Step::quantity, why, i, why);
            }
        }
    }
    if (at(Step::supplier) && !doc.type.isSales() && !doc.partyId)
        return SaveCheck{Step::supplier, Kind::stop, {}, tx("Select a supplier first")};
    if (at(Step::number)) {
        const QString number = doc.number.trimmed();
        if (!number.isEmpty()
            && model.repo().numberExists(model.businessId(), doc.type, number, calc::finYear(doc.date.date()), doc.id))
            // Two documents of a series never share a number: the save itself refuses a taken one.
            return SaveCheck{Step::number, Kind::stop, {}, tx("This number is already used by another document.")};
    }
    if (at(Step::stock) && model.blocksNegative()) {
        const QList<std::pair<QString, QString>> warnings = model.stockWarnings();
        if (!warnings.isEmpty()) {
            // The first line of the first item short, where its quantity is lowered.
            const auto& [itemId, warning] = warnings.first();
            const auto ofItem = [&](qsizetype i) { return kept(i) && doc.lines[i].itemId.value_or(QString()) == itemId; };
            qsizetype line = 0;
            while (line < doc.lines.size() && !ofItem(line))
                ++line;
            // An item on more than one line is short by what they take together: lowering any of them mends it.
            bool onOthers = false;
            for (qsizetype i = line + 1; i < doc.lines.size() && !onOthers; ++i)
                onOthers = ofItem(i);
            if (line == doc.lines.size())
                line = -1;
            return onLine(Step::stock, tx("Not enough stock. Negative stock is turned off in settings."), line, warning,
                          onOthers ? About::document : About::line);
        }
    }
    if (at(Step::serials)) {
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            if (kept(i) && serialsMismatch(model, doc.lines[i]))
                return SaveCheck{Step::serials, Kind::ask, tx("Serial numbers do not match quantity"), {}};
        }
    }
    if (at(Step::partyPayments)) {
        // Another party's payments do not follow a bill to a new party: they stay with theirs.
        const PartyChange change = model.repo().partyChange(doc.id, doc.partyId);
        if (!change.released.isEmpty())
            return SaveCheck{Step::partyPayments, Kind::ask, tx("Payments stay with the old party"),
                             releasedNote(change.released)};
    }
    if (at(Step::creditLimit) && doc.type == DocType::sale && model.party() && model.party()->creditLimit > 0) {
        const std::optional<double> projected = model.projectedBalance();
        const double limit = model.party()->creditLimit;
        if (projected && *projected > limit)
            return SaveCheck{Step::creditLimit, Kind::ask, tx("Credit limit crossed"),
                             model.party()->name + QStringLiteral(": ") + tx("balance will be") + QLatin1Char(' ')
                                 + calc::inr(*projected) + QStringLiteral(" (") + tx("limit") + QLatin1Char(' ')
                                 + calc::inr(limit) + QLatin1Char(')')};
    }
    if (at(Step::unpaidCashSale) && doc.type == DocType::sale && !doc.partyId
        && sumOf(model.payNow()) < model.due() - 0.009)
        return SaveCheck{Step::unpaidCashSale, Kind::ask, tx("Cash sale not fully paid"),
                         tx("Add a customer to keep track of the balance, or save anyway.")};
    return std::nullopt;
}

bool stillStops(const DocEditorScreenState& model, const SaveCheck& check, int index)
{
    if (index < 0 || index >= model.doc().lines.size())
        return false;
    // A shortfall is the item's: asked of the item of the line that shows it, wherever it comes first.
    if (check.step == SaveCheck::Step::stock)
        return model.blocksNegative() && model.stockWarning(model.doc().lines[index].itemId) == check.lineReason;
    const std::optional<SaveCheck> now = nextCheck(model, check.step, check.step);
    return now && now->about == check.about && now->lineReason == check.lineReason;
}

void markStop(DocEditorScreenState& model, const SaveCheck& check)
{
    if (check.line < 0)
        return;
    DocEditorScreenState::RefusalStands stands;
    if (check.about == SaveCheck::About::document)
        stands = [check](const DocEditorScreenState& now, int index) { return stillStops(now, check, index); };
    model.markLineRefused(check.line, check.lineReason, DocEditorScreenState::RefusedField::quantity, std::move(stands));
}

QString write(Repo& repo, Doc& doc, const QList<PaySplit>& payNow, const RecurringChoice& recurring)
{
    const Doc given = doc;
    try {
        return repo.db().tx([&] {
            const QString id = repo.saveDoc(doc, payNow);
            if (doc.type != DocType::sale)
                return id;
            const std::optional<QString> endText =
                recurring.endDate && recurring.endDate->isValid() ? std::optional(calc::ymd(*recurring.endDate))
                                                                  : std::nullopt;
            if (recurring.frequency != u"none") {
                if (recurring.frequency != recurring.storedFrequency || endText != recurring.storedEndDate)
                    repo.setRecurring(doc.businessId, id, recurring.frequency,
                                      nextRecurring(doc.date, recurring.frequency).date(), recurring.endDate);
            } else if (recurring.storedFrequency) {
                repo.stopRecurring(id);
            }
            return id;
        });
    } catch (...) {
        // The transaction rolled back: whatever the save wrote into the document (its id, number, line
        // ids) describes rows that no longer exist, so a retry must start from what was given.
        doc = given;
        throw;
    }
}

RecurringChoice recurringOf(const DocEditorScreenState& model)
{
    return RecurringChoice{.frequency = model.recurringFrequency(),
                           .endDate = model.recurringEnd(),
                           .storedFrequency = model.storedFrequency(),
                           .storedEndDate = model.storedEndDate()};
}

} // namespace docs::editorsave
