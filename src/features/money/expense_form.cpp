/*
 * Implements the expense form's rules as plain functions over its fields. The factories fill a
 * form for a new or a stored record, the setters keep IGST, party and account in step as the
 * screen passes edits in, error checks the inputs in a fixed order, and build turns the fields
 * into the Expense that is saved. GstFigures derives the tax inside a GST-inclusive amount, both
 * for the live figures and when a stored record's GST is kept.
 */
#include "features/money/expense_form.h"

#include "core/calc.h"
#include "core/constants.h"
#include "data/repo_docs.h"
#include "ui/controls/helpers.h"

namespace money {

GstFigures GstFigures::of(double amount, double rate)
{
    GstFigures f;
    // For example 1180 at 18% gives 1180 × 18 ÷ 118 = 180 tax and 1000 taxable; a rate of 0 or
    // less gives no tax and the whole amount as taxable.
    f.tax = rate <= 0 ? 0 : calc::round2(amount * rate / (rate + 100));
    f.taxable = calc::round2(amount - f.tax);
    // The supplier's bill fixed this tax as one figure; the halves only divide it, as the GST books do.
    const TaxSplit split = calc::splitTax(false, f.tax);
    f.cgst = split.cgst;
    f.sgst = split.sgst;
    return f;
}

ExpenseForm ExpenseForm::forNew(bool income, const Business& business, const std::optional<QString>& cashAccount,
                                const QDate& today)
{
    ExpenseForm f;
    f.income = income;
    f.date = today;
    f.accountId = cashAccount;
    f.gstType = business.gstType;
    f.stateCode = business.stateCode.value_or(QString());
    return f;
}

ExpenseForm ExpenseForm::fromExpense(const Expense& e, const Business& business)
{
    ExpenseForm f;
    f.stored = e;
    f.income = e.isIncome;
    f.category = e.category;
    f.date = e.date.date();
    f.mode = e.mode;
    f.accountId = e.accountId;
    f.partyId = e.partyId;
    f.partyName = e.partyName;
    f.rate = e.taxRate;
    f.igst = e.isIgst;
    f.igstByHand = true;
    f.amountText = amountField(e.amount);
    f.gstin = e.gstin.value_or(QString());
    f.note = e.note.value_or(QString());
    f.gstType = business.gstType;
    f.stateCode = business.stateCode.value_or(QString());
    return f;
}

double ExpenseForm::amount() const
{
    return calc::round2(ui::parseNum(amountText));
}

bool ExpenseForm::gstApplies() const
{
    return !income && gstType != u"none";
}

void ExpenseForm::onGstin(const QString& text)
{
    const QString g = text.trimmed().toUpper();
    // Nothing changes for a hand-set IGST or for fewer than two characters; a business without a
    // state code leaves IGST as it is too.
    if (igstByHand || g.size() < 2)
        return;
    const auto vendor = constants::stateFromGstin(QStringView(g));
    if (vendor && !stateCode.isEmpty())
        igst = *vendor != stateCode;
}

void ExpenseForm::flipIgst(bool on)
{
    igst = on;
    igstByHand = true;
}

void ExpenseForm::setParty(const QString& id, const QString& name, const std::optional<QString>& partyGstin)
{
    partyId = id;
    partyName = name;
    // Only an empty GSTIN is filled; onGstin may then switch IGST to suit the party's state.
    if (gstin.trimmed().isEmpty() && partyGstin && !partyGstin->trimmed().isEmpty()) {
        gstin = partyGstin->trimmed().toUpper();
        onGstin(gstin);
    }
}

void ExpenseForm::clearParty()
{
    // A GSTIN filled in from the party stays in place.
    partyId.reset();
    partyName.reset();
}

void ExpenseForm::setMode(const QString& newMode, const std::optional<QString>& modeAccount)
{
    mode = newMode;
    // A mode without an account clears whatever account was chosen before.
    accountId = modeAccount;
}

QString ExpenseForm::error() const
{
    if (!category || category->trimmed().isEmpty())
        return QStringLiteral("Choose a category");
    if (amount() <= 0)
        return QStringLiteral("Enter an amount");
    const QString g = gstin.trimmed().toUpper();
    if (!income && !g.isEmpty() && !constants::isValidGstin(QStringView(g)))
        return QStringLiteral("GSTIN looks wrong. Check it or leave it empty.");
    return {};
}

Expense ExpenseForm::build(const QString& businessId, bool asCopy, const std::optional<QDate>& onDate) const
{
    Expense e;
    // A copy leaves id and number at their defaults; only an edit of the stored record keeps them.
    if (stored && !asCopy) {
        e.id = stored->id;
        e.number = stored->number;
    }
    e.businessId = businessId;
    // A copy is dated onDate, and either date is stored as the start of that day.
    e.date = (onDate ? *onDate : date).startOfDay();
    e.category = category ? std::optional<QString>(category->trimmed()) : std::nullopt;
    e.partyId = partyId;
    e.partyName = partyName;
    e.amount = amount();
    // Income never takes this branch, and income records get no tax fields at all.
    if (gstApplies()) {
        e.taxRate = rate;
        e.taxAmount = figures().tax;
        const QString g = gstin.trimmed().toUpper();
        if (!g.isEmpty())
            e.gstin = g;
        e.isIgst = igst;
    } else if (stored && !income && !stored->isIncome) {
        // The business has left GST since: the GST claimed on the bill stays with the record.
        e.taxRate = stored->taxRate;
        // The tax is worked out again from the new amount at the stored rate, so an edited amount
        // still gets a matching tax.
        e.taxAmount = GstFigures::of(e.amount, stored->taxRate).tax;
        e.gstin = stored->gstin;
        e.isIgst = stored->isIgst;
    }
    e.mode = mode;
    e.accountId = accountId;
    const QString n = note.trimmed();
    if (!n.isEmpty())
        e.note = n;
    e.isIncome = income;
    return e;
}

QDate ExpenseForm::nextMonth(const QDate& date)
{
    return recurrence::next(date, QStringLiteral("monthly"));
}

QString ExpenseForm::amountField(double amount)
{
    // 1500 gives "1500" and 7.5 gives "7.50": the decimals are kept in full or dropped in full.
    QString s = QString::number(amount, 'f', 2);
    if (s.endsWith(QLatin1String(".00")))
        s.chop(3);
    return s;
}

QString ExpenseForm::rateText(double rate)
{
    return amountField(rate) + u'%';
}

} // namespace money
