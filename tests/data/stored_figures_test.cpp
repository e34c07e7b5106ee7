// What a document stored stands: a save that changes none of its figures' inputs (a note, the
// transport, a date) keeps every figure it was stored with, whichever version worked them, bills and
// returns, sales and purchases alike; a change to an input works them again. A stored document's
// charges carry the tax it stored for them.
#include "data/stored_before.h"
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/party.h"
#include "core/storedfigures.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using storedbefore::Side;

// The money a document holds, lines first, as text, so that a difference names its figure.
QStringList figuresOf(const Doc& d)
{
    QStringList out;
    for (const DocLine& l : d.lines)
        out << QStringLiteral("%1: gross %2 discount %3 taxable %4 cgst %5 sgst %6 igst %7 cess %8 total %9")
                   .arg(l.name)
                   .arg(l.gross, 0, 'f', 2)
                   .arg(l.discount, 0, 'f', 2)
                   .arg(l.taxable, 0, 'f', 2)
                   .arg(l.cgst, 0, 'f', 2)
                   .arg(l.sgst, 0, 'f', 2)
                   .arg(l.igst, 0, 'f', 2)
                   .arg(l.cess, 0, 'f', 2)
                   .arg(l.total, 0, 'f', 2);
    out << QStringLiteral("subtotal %1 taxable %2 cgst %3 sgst %4 igst %5 tax %6 charges %7 round-off %8 total %9")
               .arg(d.subtotal, 0, 'f', 2)
               .arg(d.taxable, 0, 'f', 2)
               .arg(d.cgst, 0, 'f', 2)
               .arg(d.sgst, 0, 'f', 2)
               .arg(d.igst, 0, 'f', 2)
               .arg(d.taxTotal, 0, 'f', 2)
               .arg(d.chargesTotal, 0, 'f', 2)
               .arg(d.roundOff, 0, 'f', 2)
               .arg(d.total, 0, 'f', 2);
    return out;
}

struct StoredBook : fixtures::TestDb {
    storedbefore::Book book = storedbefore::make(repo);

    // Opens the document, gives it a note and saves it as it stands; returns it as stored after.
    Doc noted(const QString& id, const QString& note = QStringLiteral("Checked with the ledger"))
    {
        Doc d = *repo.doc(id);
        d.notes = note;
        repo.saveDoc(d);
        return *repo.doc(id);
    }
};

const char* sideName(const Side& s)
{
    return s.billType == DocType::sale ? "sales" : "purchases";
}

TEST(StoredFigures, TheFixtureHoldsTheFiguresTheVersionBeforeStored)
{
    StoredBook s;
    for (const Side* side : {&s.book.sales, &s.book.purchases}) {
        SCOPED_TRACE(sideName(*side));
        const Doc soap = *s.repo.doc(side->soapBill);
        EXPECT_DOUBLE_EQ(soap.cgst, 19.13);
        EXPECT_DOUBLE_EQ(soap.sgst, 19.12);
        EXPECT_DOUBLE_EQ(soap.total, 283.25);
        const Doc paid = *s.repo.doc(side->paidBill);
        EXPECT_DOUBLE_EQ(paid.cgst, 135.01);
        EXPECT_DOUBLE_EQ(paid.sgst, 135.00);
        EXPECT_DOUBLE_EQ(paid.total, 1770.06);
        EXPECT_DOUBLE_EQ(paid.paid, 1770.06);
        const Doc incl = *s.repo.doc(side->inclBill);
        EXPECT_EQ(figuresOf(incl).first(),
                  QStringLiteral("Soap: gross 50.00 discount 0.00 taxable 42.37 cgst 3.82 sgst 3.81 igst 0.00 cess 0.00 total 50.00"));
        EXPECT_EQ(figuresOf(*s.repo.doc(side->inclReturn)), figuresOf(incl));
        EXPECT_DOUBLE_EQ(s.repo.doc(side->partReturn)->total, 708.02);
    }
}

// Every document of the book, given a note and saved, keeps every figure it was stored with; so do the
// party's balance and what the bill was paid.
TEST(StoredFigures, ANoteAloneKeepsEveryStoredFigure)
{
    StoredBook s;
    for (const Side* side : {&s.book.sales, &s.book.purchases}) {
        SCOPED_TRACE(sideName(*side));
        const QString partyId = side->billType == DocType::sale ? s.book.customerId : s.book.supplierId;
        const double balance = s.repo.party(partyId)->balance;
        for (const QString& id : {side->soapBill, side->paidBill, side->inclBill, side->inclReturn, side->partBill,
                                  side->partReturn}) {
            const Doc before = *s.repo.doc(id);
            SCOPED_TRACE(before.number.toStdString());
            const Doc after = s.noted(id);
            EXPECT_EQ(figuresOf(after), figuresOf(before));
            EXPECT_DOUBLE_EQ(after.paid, before.paid);
            EXPECT_EQ(after.notes, std::optional<QString>(QStringLiteral("Checked with the ledger")));
        }
        EXPECT_DOUBLE_EQ(s.repo.doc(side->soapBill)->total, 283.25);
        EXPECT_DOUBLE_EQ(s.repo.doc(side->paidBill)->total, 1770.06);
        EXPECT_DOUBLE_EQ(s.repo.doc(side->paidBill)->paid, 1770.06);
        EXPECT_EQ(s.repo.doc(side->paidBill)->payStatus(), QStringLiteral("paid"));
        EXPECT_DOUBLE_EQ(s.repo.party(partyId)->balance, balance);
    }
}

// What keeps the figures is that no input of them changed: a quantity, a rate, a discount, a charge or
// the place of supply changed works them again, as this build works them.
TEST(StoredFigures, AChangedInputWorksTheFiguresAgain)
{
    struct Case {
        const char* name;
        std::function<void(Doc&)> change;
        double total;
    };
    const Case cases[] = {
        {"a quantity", [](Doc& d) { d.lines[0].qty = 3; }, 401.26},
        {"a rate", [](Doc& d) { d.lines[0].rate = 90; }, 259.66},
        {"a line discount", [](Doc& d) { d.lines[0].discountAmt = 10; }, 271.46},
        {"the bill discount", [](Doc& d) { d.billDiscount = 10; }, 271.46},
        {"a charge", [](Doc& d) { d.charges[0].amount = 40; }, 278.00},
        {"a charge's rate", [](Doc& d) { d.charges[0].taxRate = 18; }, 289.10},
        {"the tax rate", [](Doc& d) { d.lines[0].taxRate = 12; }, 271.26},
    };
    StoredBook s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Side* side : {&s.book.sales, &s.book.purchases}) {
            SCOPED_TRACE(sideName(*side));
            Doc d = *s.repo.doc(side->soapBill);
            c.change(d);
            s.repo.saveDoc(d);
            const Doc after = *s.repo.doc(side->soapBill);
            EXPECT_DOUBLE_EQ(after.total, c.total);
            EXPECT_DOUBLE_EQ(after.cgst, after.sgst);
            // Put back as it was typed, it is worked as this build works it: the halves equal.
            Doc back = *s.repo.doc(side->soapBill);
            back.lines[0].qty = 2;
            back.lines[0].rate = 100;
            back.lines[0].discountAmt = 0;
            back.lines[0].taxRate = 18;
            back.billDiscount = 0;
            back.charges[0].amount = 45;
            back.charges[0].taxRate = 5;
            s.repo.saveDoc(back);
            EXPECT_DOUBLE_EQ(s.repo.doc(side->soapBill)->total, 283.26);
        }
    }
}

// 4 oil × ₹150 at 5 % brought back one at a time, the last with ₹1 off typed; the first part opened again
// and saved with a note is not settled again as though it took the last: its tax stays ₹7.50.
TEST(StoredFigures, APartSavedWithANoteIsNotSettledAgain)
{
    for (const DocType billType : docfix::billSides) {
        SCOPED_TRACE(docfix::sideName(billType));
        docfix::DocShop s;
        const bool sale = billType == DocType::sale;
        DocLine oil = s.line(s.oilId, 4, 150);
        oil.taxRate = 5;
        if (sale) {
            DocLine in = oil;
            in.qty = 10;
            s.save(DocType::purchase, s.supplierId, {in});
        }
        Doc bill = s.doc(billType, sale ? s.customerId : s.supplierId, {oil});
        const QString billId = s.repo.saveDoc(bill);
        QStringList parts;
        for (int i = 0; i < 4; ++i) {
            Doc back = s.repo.deriveDoc(billId, QStringLiteral("return"));
            back.lines[0].qty = 1;
            if (i == 3)
                back.lines[0].discountAmt = 1;
            parts << s.repo.saveDoc(back);
        }
        const Doc first = *s.repo.doc(parts[0]);
        EXPECT_DOUBLE_EQ(calc::round2(first.cgst + first.sgst), 7.50);

        Doc again = first;
        again.notes = QStringLiteral("Seal checked");
        s.repo.saveDoc(again);
        const Doc after = *s.repo.doc(parts[0]);
        EXPECT_DOUBLE_EQ(calc::round2(after.cgst + after.sgst), 7.50);
        EXPECT_EQ(figuresOf(after), figuresOf(first));
    }
}

// A charge's tax is what the document stored for it: what its taxes hold beyond its lines'.
TEST(StoredFigures, AChargeCarriesTheTaxItsDocumentStored)
{
    const auto taxes = [](const QList<TaxSplit>& splits) {
        QStringList out;
        for (const TaxSplit& t : splits)
            out << QStringLiteral("%1+%2+%3").arg(t.cgst, 0, 'f', 2).arg(t.sgst, 0, 'f', 2).arg(t.igst, 0, 'f', 2);
        return out;
    };
    Doc d(QStringLiteral("b"), DocType::sale);
    d.lines = {DocLine{.name = QStringLiteral("Soap"), .qty = 2, .rate = 100, .taxRate = 18}};
    d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 45, .taxRate = 5}};
    d.recalc(false);
    // Worked today: each charge's own tax.
    EXPECT_EQ(taxes(storedfigures::chargeTaxes(d)), QStringList{QStringLiteral("1.13+1.13+0.00")});

    // Stored by the version before: the odd paisa in CGST.
    storedbefore::workAsBefore(d, false);
    EXPECT_EQ(taxes(storedfigures::chargeTaxes(d)), QStringList{QStringLiteral("1.13+1.12+0.00")});

    // Several charges: the stored paise spread over them as their tax weighs, adding up to what is held.
    d.charges << Charge{.name = QStringLiteral("Packing"), .amount = 15, .taxRate = 5}
              << Charge{.name = QStringLiteral("Loading"), .amount = 10};
    storedbefore::workAsBefore(d, false);
    EXPECT_DOUBLE_EQ(d.cgst, 19.51);
    EXPECT_DOUBLE_EQ(d.sgst, 19.49);
    EXPECT_EQ(taxes(storedfigures::chargeTaxes(d)),
              (QStringList{QStringLiteral("1.13+1.12+0.00"), QStringLiteral("0.38+0.37+0.00"), QStringLiteral("0.00+0.00+0.00")}));
    d.recalc(false);
    EXPECT_EQ(taxes(storedfigures::chargeTaxes(d)),
              (QStringList{QStringLiteral("1.13+1.13+0.00"), QStringLiteral("0.38+0.38+0.00"), QStringLiteral("0.00+0.00+0.00")}));

    // Across the state: IGST whole.
    d.isIgst = true;
    storedbefore::workAsBefore(d, false);
    EXPECT_EQ(taxes(storedfigures::chargeTaxes(d)),
              (QStringList{QStringLiteral("0.00+0.00+2.25"), QStringLiteral("0.00+0.00+0.75"), QStringLiteral("0.00+0.00+0.00")}));
    // A document stored without GST keeps its charges untaxed.
    d.recalc(false, false);
    EXPECT_EQ(taxes(storedfigures::chargeTaxes(d)),
              (QStringList{QStringLiteral("0.00+0.00+0.00"), QStringLiteral("0.00+0.00+0.00"), QStringLiteral("0.00+0.00+0.00")}));
}

} // namespace
