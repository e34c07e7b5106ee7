// A return made from a bill in the document editor pays back what the bill charged: as the owner lowers
// quantities or removes lines, a line's rupee discount follows its quantity and the bill's follows the
// goods (until the owner types one of their own), the next return opens with what the earlier ones left,
// and the part that takes the last of the bill shows, and saves, exactly what the bill has left.
#include "core/errors.h"
#include "features/docs/doc_editor_model.h"
#include "features/docs/editor_save.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace docs;

struct ReturnShop : fixtures::Shop {
    explicit ReturnShop(bool roundOff = true)
    {
        JsonMap settings;
        settings.insert(QStringLiteral("round_off"), roundOff);
        repo.updateSettings(bizId, settings);
    }

    [[nodiscard]] DocLine lineOf(const QString& itemId, double qty, double rate, double taxRate = 0)
    {
        const Item item = *repo.item(itemId);
        return DocLine{.itemId = itemId, .name = item.name, .qty = qty, .unit = item.unit, .rate = rate,
                       .taxRate = taxRate};
    }

    // A saved sale to the customer or purchase from the supplier.
    QString bill(DocType type, const QList<DocLine>& lines, const std::function<void(Doc&)>& adjust = {})
    {
        Doc d = repo.newDoc(bizId, type);
        d.partyId = type == DocType::sale ? customerId : supplierId;
        d.partyName = repo.party(*d.partyId)->name;
        d.lines = lines;
        if (adjust)
            adjust(d);
        return repo.saveDoc(d);
    }

    // The editor as "Create credit note (return)" or "Create debit note (return)" opens it on the bill.
    std::unique_ptr<DocEditorScreenState> returnOf(const QString& billId)
    {
        auto editor = std::make_unique<DocEditorScreenState>(repo, *repo.business(bizId));
        editor->load(EditorRoute{.from = billId, .mode = QStringLiteral("return")});
        EXPECT_FALSE(editor->loadError().has_value()) << editor->loadError().value_or(QString()).toStdString();
        return editor;
    }
    std::unique_ptr<DocEditorScreenState> stored(const QString& id)
    {
        auto editor = std::make_unique<DocEditorScreenState>(repo, *repo.business(bizId));
        editor->load(EditorRoute{.id = id});
        return editor;
    }

    // Saves what the editor holds as its save does; returns the stored document.
    Doc save(DocEditorScreenState& editor)
    {
        const double shown = editor.doc().total;
        const QString id = editorsave::write(repo, editor.doc(), editor.payNow(), editorsave::recurringOf(editor));
        const Doc stored = *repo.doc(id);
        EXPECT_DOUBLE_EQ(stored.total, shown);
        return stored;
    }
};

constexpr DocType sides[] = {DocType::sale, DocType::purchase};

const char* sideName(DocType bill)
{
    return bill == DocType::sale ? "credit note of a sale" : "debit note of a purchase";
}

// ₹200 of soap and ₹9,800 of rice with ₹500 off the bill: with the rice taken off the return, the soap
// comes back at ₹190; the next return opens with the rice and the ₹490 left of the discount.
TEST(ReturnShareEditor, TheBillsRupeeDiscountFollowsTheGoodsLeftOnTheReturn)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 1, 200), s.lineOf(s.riceId, 1, 9800)},
                                    [](Doc& d) { d.billDiscount = 500; });
        auto first = s.returnOf(bill);
        ASSERT_DOUBLE_EQ(first->doc().total, 9500);
        EXPECT_TRUE(first->billDiscountFollows());
        first->removeLine(1);
        EXPECT_DOUBLE_EQ(first->doc().billDiscount, 10);
        EXPECT_DOUBLE_EQ(first->doc().total, 190);
        EXPECT_DOUBLE_EQ(s.save(*first).total, 190);

        auto second = s.returnOf(bill);
        ASSERT_EQ(second->doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(second->doc().billDiscount, 490);
        EXPECT_DOUBLE_EQ(s.save(*second).total, 9310);
    }
}

// 3 × ₹100 with ₹30 off the line, brought back one at a time by lowering the quantity: ₹90 each.
TEST(ReturnShareEditor, ALinesRupeeDiscountFollowsTheQuantityTheOwnerLeaves)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        DocLine soap = s.lineOf(s.soapId, 3, 100);
        soap.discountAmt = 30;
        const QString bill = s.bill(side, {soap});
        double back = 0;
        for (int part = 0; part < 3; ++part) {
            auto editor = s.returnOf(bill);
            ASSERT_EQ(editor->doc().lines.size(), 1);
            editor->setLineQty(0, 1);
            EXPECT_DOUBLE_EQ(editor->doc().lines[0].discountAmt, 10);
            EXPECT_DOUBLE_EQ(editor->doc().total, 90);
            back += s.save(*editor).total;
        }
        EXPECT_DOUBLE_EQ(back, 270);
    }
}

// 5 × ₹500 at 18 % with ₹100 off the bill and ₹50 of delivery at 18 % (₹2,891), brought back 3 then 2.
TEST(ReturnShareEditor, ThreeThenTwoOfFiveAddUpToTheBill)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 5, 500, 18)}, [](Doc& d) {
            d.billDiscount = 100;
            d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50, .taxRate = 18}};
        });
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 2891);
        auto three = s.returnOf(bill);
        three->setLineQty(0, 3);
        EXPECT_DOUBLE_EQ(three->doc().billDiscount, 60);
        EXPECT_DOUBLE_EQ(three->doc().total, 1758);
        const double first = s.save(*three).total;
        auto two = s.returnOf(bill);
        EXPECT_DOUBLE_EQ(two->doc().total, 1133);
        EXPECT_DOUBLE_EQ(first + s.save(*two).total, 2891);
    }
}

// Soap 3 × ₹100 and 2 × ₹80 (₹460): CN-1 takes back the three and one at ₹80; the next return opens
// with the last one at ₹80.
TEST(ReturnShareEditor, TheNextReturnOffersWhatIsLeftAtWhatWasCharged)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 3, 100), s.lineOf(s.soapId, 2, 80)});
        auto first = s.returnOf(bill);
        first->setLineQty(1, 1);
        const double back = s.save(*first).total;
        EXPECT_DOUBLE_EQ(back, 380);
        auto second = s.returnOf(bill);
        ASSERT_EQ(second->doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(second->doc().lines[0].rate, 80);
        EXPECT_DOUBLE_EQ(second->doc().total, 80);
        EXPECT_DOUBLE_EQ(back + s.save(*second).total, 460);
    }
}

// 3 × ₹1.05 at 12 % (₹3.53, no round-off) brought back one at a time: each part carries its own tax,
// the paisa of each half that rounding leaves falling on the second (₹1.17, ₹1.19, ₹1.17), and the third
// shows and saves what is left.
TEST(ReturnShareEditor, TheLastPartShowsWhatIsLeftToThePaisa)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s(false);
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 3, 1.05, 12)});
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 3.53);
        double back = 0;
        for (int part = 0; part < 3; ++part) {
            auto editor = s.returnOf(bill);
            editor->setLineQty(0, 1);
            EXPECT_DOUBLE_EQ(editor->doc().total, part == 1 ? 1.19 : 1.17);
            back += s.save(*editor).total;
        }
        EXPECT_NEAR(back, 3.53, 0.001);
    }
}

// A discount the owner types stands: the bill's rupee discount typed, a line's discount changed in the
// line editor; and on a stored return opened again, a lowered quantity takes its part of the discount.
TEST(ReturnShareEditor, ADiscountTheOwnerTypesStands)
{
    ReturnShop s;
    DocLine soap = s.lineOf(s.soapId, 4, 100);
    soap.discountAmt = 40;
    const QString bill = s.bill(DocType::sale, {soap, s.lineOf(s.riceId, 1, 600)}, [](Doc& d) { d.billDiscount = 100; });

    auto typed = s.returnOf(bill);
    typed->setBillDiscount(30);
    typed->removeLine(1);
    EXPECT_FALSE(typed->billDiscountFollows());
    EXPECT_DOUBLE_EQ(typed->doc().billDiscount, 30);
    LineEditResult edit{.line = typed->doc().lines[0]};
    edit.line->discountAmt = 25;
    edit.line->qty = 2;
    ASSERT_TRUE(typed->applyLineEdit(typed->lineKey(0), edit));
    EXPECT_FALSE(typed->lineDiscountFollows(0));
    typed->setLineQty(0, 1);
    EXPECT_DOUBLE_EQ(typed->doc().lines[0].discountAmt, 25);

    // 4 × 100 − 40 = 360 and 600 on a bill of 960 less 100: the soap's share of the bill discount is 37.50.
    auto cut = s.returnOf(bill);
    cut->removeLine(1);
    EXPECT_DOUBLE_EQ(cut->doc().billDiscount, 37.5);
    cut->setLineQty(0, 2);
    EXPECT_DOUBLE_EQ(cut->doc().lines[0].discountAmt, 20);
    EXPECT_DOUBLE_EQ(cut->doc().billDiscount, 18.75);
    const Doc saved = s.save(*cut);

    auto again = s.stored(saved.id);
    ASSERT_TRUE(again->madeFromBill());
    again->setLineQty(0, 1);
    EXPECT_DOUBLE_EQ(again->doc().lines[0].discountAmt, 10);
    EXPECT_NEAR(again->doc().billDiscount, 9.375, 0.0051);
    EXPECT_DOUBLE_EQ(s.save(*again).total, again->doc().total);
}

// 2 soap at ₹40 and ₹20 of packing (a line without an item): the first return takes one soap with the
// packing removed; the next opens with the other soap and the packing, so ₹100 comes back, not ₹80.
TEST(ReturnShareEditor, PackingLeftOffAPartOpensOnTheNext)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const DocLine packing{.name = QStringLiteral("Packing"), .qty = 1, .unit = QStringLiteral("NOS"), .rate = 20};
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 2, 40), packing});
        auto first = s.returnOf(bill);
        first->removeLine(1);
        first->setLineQty(0, 1);
        const double back = s.save(*first).total;
        EXPECT_DOUBLE_EQ(back, 40);
        auto second = s.returnOf(bill);
        ASSERT_EQ(second->doc().lines.size(), 2);
        EXPECT_EQ(second->doc().lines[1].name, QStringLiteral("Packing"));
        EXPECT_DOUBLE_EQ(back + s.save(*second).total, 100);
    }
}

// 2 soap at ₹40 and ₹50 of delivery.
QString soapWithDelivery(ReturnShop& s, DocType side)
{
    return s.bill(side, {s.lineOf(s.soapId, 2, 40)},
                  [](Doc& d) { d.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 50}}; });
}

// 2 soap at ₹40 and ₹50 of delivery, the soap brought back with the delivery taken off: the next return
// opens with the delivery alone, and saves it, ₹130 back in all.
TEST(ReturnShareEditor, ADeliveryLeftAloneOpensAndSavesOnItsOwn)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const QString bill = soapWithDelivery(s, side);
        auto first = s.returnOf(bill);
        first->removeCharge(0);
        const double back = s.save(*first).total;
        EXPECT_DOUBLE_EQ(back, 80);
        auto delivery = s.returnOf(bill);
        EXPECT_TRUE(delivery->doc().lines.isEmpty());
        ASSERT_EQ(delivery->doc().charges.size(), 1);
        const std::optional<editorsave::SaveCheck> check = editorsave::nextCheck(*delivery);
        EXPECT_TRUE(!check || check->step != editorsave::SaveCheck::Step::noLines) << check->message.toStdString();
        EXPECT_DOUBLE_EQ(back + s.save(*delivery).total, 130);
    }
}

// 2 soap at ₹40 and ₹50 of delivery: the part that gave the delivery back is cancelled, and the next
// opens with the soap left and the delivery, ₹130 back in all, not ₹80.
TEST(ReturnShareEditor, TheDeliveryOfACancelledPartOpensOnTheNext)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const QString bill = soapWithDelivery(s, side);
        auto first = s.returnOf(bill);
        first->setLineQty(0, 1);
        const Doc firstSaved = s.save(*first);
        EXPECT_DOUBLE_EQ(firstSaved.total, 90);
        auto second = s.returnOf(bill);
        EXPECT_TRUE(second->doc().charges.isEmpty());
        double back = s.save(*second).total;
        s.repo.cancelDoc(firstSaved.id);
        auto third = s.returnOf(bill);
        ASSERT_EQ(third->doc().charges.size(), 1);
        back += s.save(*third).total;
        EXPECT_DOUBLE_EQ(back, 130);
    }
}

// Rice 2 at ₹300 less 7.5 % and 2 at ₹300: the plain line lowered to one on the first return; the next
// opens with the plain line's other bag at ₹300, ₹1,155 back in all, not ₹1,132.50.
TEST(ReturnShareEditor, TheRestOfALineOpensAtWhatItsLineCharged)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        DocLine scheme = s.lineOf(s.riceId, 2, 300);
        scheme.discountPct = 7.5;
        const QString bill = s.bill(side, {scheme, s.lineOf(s.riceId, 2, 300)});
        auto first = s.returnOf(bill);
        first->setLineQty(1, 1);
        const double back = s.save(*first).total;
        EXPECT_DOUBLE_EQ(back, 855);
        auto second = s.returnOf(bill);
        ASSERT_EQ(second->doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(second->doc().total, 300);
        EXPECT_DOUBLE_EQ(back + s.save(*second).total, 1155);
    }
}

// P1 and P2 on one line at ₹10,000, P3 on another at ₹9,000; a return took P1 and P3 on one line: the
// next opens with P2 at ₹10,000.
TEST(ReturnShareEditor, APhoneLeftOnItsLineOpensOnTheNext)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        const QString phone = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Phone"),
                                                   .salePrice = 10000, .purchasePrice = 8000, .trackSerial = true});
        const auto phones = [&](double qty, double rate, const QString& serials) {
            DocLine l = s.lineOf(phone, qty, rate);
            l.serials = serials;
            return l;
        };
        if (side == DocType::sale)
            s.bill(DocType::purchase, {phones(3, 8000, QStringLiteral("P1,P2,P3"))});
        const QString bill = s.bill(side, {phones(2, 10000, QStringLiteral("P1,P2")), phones(1, 9000, QStringLiteral("P3"))});
        Doc first = s.repo.newDoc(s.bizId, side == DocType::sale ? DocType::saleReturn : DocType::purchaseReturn);
        first.partyId = side == DocType::sale ? s.customerId : s.supplierId;
        first.refDocId = bill;
        first.lines = {phones(2, 10000, QStringLiteral("P1,P3"))};
        s.repo.saveDoc(first);
        auto next = s.returnOf(bill);
        ASSERT_EQ(next->doc().lines.size(), 1);
        EXPECT_EQ(next->doc().lines[0].serials.value_or(QString()), QStringLiteral("P2"));
        EXPECT_DOUBLE_EQ(next->doc().lines[0].rate, 10000);
        // The first return paid ₹10,000 for P3, sold at ₹9,000: the last part takes what the bill has left.
        EXPECT_DOUBLE_EQ(s.save(*next).total, 9000);
    }
}

// 10 soap bought and 10 sold, the opening stock never entered: "Create debit note (return)" opens with
// the 10 as bought, and its save takes them.
TEST(ReturnShareEditor, ADebitNoteOfGoodsTheShelfShowsNoneOfOpensAsBought)
{
    ReturnShop s;
    const QString bill = s.bill(DocType::purchase, {s.lineOf(s.soapId, 10, 30)});
    s.bill(DocType::sale, {s.lineOf(s.soapId, 10, 40)});
    auto back = s.returnOf(bill);
    ASSERT_EQ(back->doc().lines.size(), 1);
    EXPECT_DOUBLE_EQ(back->doc().lines[0].qty, 10);
    EXPECT_DOUBLE_EQ(s.save(*back).total, 300);
}

// A discount typed on a part stays with it: 4 soap at ₹100 less ₹40 on the line, 2 back with ₹50 typed
// off in the line editor (₹150); the next return opens with the other 2 at the ₹180 the bill charged.
TEST(ReturnShareEditor, ADiscountTypedOnAPartStaysWithIt)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s;
        DocLine soap = s.lineOf(s.soapId, 4, 100);
        soap.discountAmt = 40;
        const QString bill = s.bill(side, {soap});
        auto first = s.returnOf(bill);
        LineEditResult edit{.line = first->doc().lines[0]};
        edit.line->qty = 2;
        edit.line->discountAmt = 50;
        ASSERT_TRUE(first->applyLineEdit(first->lineKey(0), edit));
        EXPECT_DOUBLE_EQ(first->doc().total, 150);
        EXPECT_DOUBLE_EQ(s.save(*first).total, 150);

        auto second = s.returnOf(bill);
        ASSERT_EQ(second->doc().lines.size(), 1);
        EXPECT_DOUBLE_EQ(second->doc().lines[0].qty, 2);
        EXPECT_DOUBLE_EQ(second->doc().lines[0].discountAmt, 20);
        EXPECT_DOUBLE_EQ(second->doc().total, 180);
        EXPECT_DOUBLE_EQ(s.save(*second).total, 180);
    }
}

// A figure typed on the part that takes the last stands: 40 lines in two halves, ₹0.50 typed off the
// second half's bill shows and saves with its taxable value ₹0.50 lower than offered.
TEST(ReturnShareEditor, AFigureTypedOnTheLastPartStands)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s(false);
        QList<DocLine> lines;
        for (int i = 0; i < 40; ++i)
            lines << s.lineOf(i % 2 ? s.soapId : s.riceId, 1, 10.33 + i, 18);
        const QString bill = s.bill(side, lines);
        auto first = s.returnOf(bill);
        for (int i = 39; i >= 20; --i)
            first->removeLine(i);
        (void)s.save(*first);

        auto second = s.returnOf(bill);
        ASSERT_EQ(second->doc().lines.size(), 20);
        const double offered = second->doc().taxable;
        second->setDiscountInRupees(true);
        second->setBillDiscount(0.5);
        EXPECT_DOUBLE_EQ(second->doc().billDiscount, 0.5);
        EXPECT_NEAR(second->doc().taxable, offered - 0.5, 0.001);
        const Doc stored = s.save(*second);
        EXPECT_DOUBLE_EQ(stored.billDiscount, 0.5);
        EXPECT_NEAR(stored.taxable, offered - 0.5, 0.001);
    }
}

// No part takes more of a tax than is left: 10 × ₹1 at 5 % (no round-off) brought back one at a time,
// each shows and saves CGST and SGST of at least nothing, together the bill's ₹0.25 each.
TEST(ReturnShareEditor, NoPartShowsMoreOfATaxThanIsLeft)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s(false);
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 10, 1, 5)});
        double cgst = 0;
        double sgst = 0;
        for (int part = 0; part < 10; ++part) {
            SCOPED_TRACE(part + 1);
            auto editor = s.returnOf(bill);
            editor->setLineQty(0, 1);
            EXPECT_GE(editor->doc().cgst, 0);
            EXPECT_GE(editor->doc().sgst, 0);
            const Doc stored = s.save(*editor);
            EXPECT_DOUBLE_EQ(stored.cgst, editor->doc().cgst);
            cgst += stored.cgst;
            sgst += stored.sgst;
        }
        EXPECT_NEAR(cgst, 0.25, 0.001);
        EXPECT_NEAR(sgst, 0.25, 0.001);
    }
}

// Every part carries its own tax as the editor shows it and saves it: 10 × ₹1 at 5 % brought back one at
// a time shows ₹0.06, ₹0.04, ₹0.06 … of tax (never the bill's last paise gathered on one part, nor a part
// with none), each half within a paisa of 5 % on its rupee.
TEST(ReturnShareEditor, EveryPartShowsItsOwnTax)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s(false);
        const QString bill = s.bill(side, {s.lineOf(s.soapId, 10, 1, 5)});
        QList<double> shown;
        for (int part = 0; part < 10; ++part) {
            SCOPED_TRACE(part + 1);
            auto editor = s.returnOf(bill);
            editor->setLineQty(0, 1);
            const DocLine& line = editor->doc().lines[0];
            EXPECT_NEAR(line.cgst, 0.025, 0.01 + 1e-9);
            EXPECT_DOUBLE_EQ(line.cgst, line.sgst);
            shown << editor->doc().taxTotal;
            EXPECT_DOUBLE_EQ(s.save(*editor).taxTotal, shown.last());
        }
        EXPECT_EQ(shown, (QList<double>{0.06, 0.04, 0.06, 0.04, 0.06, 0.04, 0.06, 0.04, 0.06, 0.04}));
    }
}

// A bill corrected after its first return (3 × ₹100, one back, then ₹90 or ₹110 a piece) would change
// what that return took: the correction is refused naming it, and the next return opens with, and
// saves, the ₹200 the bill has left.
TEST(ReturnShareEditor, ABillCorrectedBetweenPartsIsRefusedAndTheNextOffersWhatItHasLeft)
{
    for (const double rate : {90.0, 110.0}) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::to_string(rate) + ", " + sideName(side));
            ReturnShop s;
            const QString bill = s.bill(side, {s.lineOf(s.soapId, 3, 100)});
            auto first = s.returnOf(bill);
            first->setLineQty(0, 1);
            const Doc firstSaved = s.save(*first);
            Doc corrected = *s.repo.doc(bill);
            corrected.lines[0].rate = rate;
            try {
                s.repo.saveDoc(corrected);
                ADD_FAILURE() << "the bill changed under its return";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.otherDocId(), firstSaved.id);
            }

            auto rest = s.returnOf(bill);
            EXPECT_DOUBLE_EQ(rest->doc().total, 200);
            EXPECT_DOUBLE_EQ(firstSaved.total + s.save(*rest).total, 300);
        }
    }
}

} // namespace

namespace {

// Each stored line as recalculating the stored document again makes it: what a later save re-runs.
void expectRecalcKeeps(const Doc& stored, bool roundOff)
{
    Doc again = stored;
    again.recalc(roundOff, true);
    for (qsizetype i = 0; i < stored.lines.size(); ++i) {
        EXPECT_EQ(again.lines[i].taxable, stored.lines[i].taxable) << i;
        EXPECT_EQ(again.lines[i].cgst, stored.lines[i].cgst) << i;
        EXPECT_EQ(again.lines[i].total, stored.lines[i].total) << i;
    }
    EXPECT_EQ(again.total, stored.total);
}

} // namespace

// A return of goods priced with tax included comes to what the goods were priced at: the whole of
// 2 × ₹500 including 18 % is ₹1,000.00 back, and one of them ₹500.00, each half within a paisa of 9 % of
// its taxable value, and recalculating what was stored gives the same figures.
TEST(ReturnShareEditor, AReturnOfGoodsPricedWithTaxIncludedComesToTheirPrice)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(sideName(side));
        ReturnShop s(false);
        DocLine incl = s.lineOf(s.soapId, 2, 500, 18);
        incl.priceInclTax = true;
        const QString bill = s.bill(side, {incl});
        ASSERT_DOUBLE_EQ(s.repo.doc(bill)->total, 1000);

        auto whole = s.returnOf(bill);
        EXPECT_DOUBLE_EQ(whole->doc().total, 1000);
        auto one = s.returnOf(bill);
        one->setLineQty(0, 1);
        EXPECT_DOUBLE_EQ(one->doc().total, 500);
        const Doc part = s.save(*one);
        ASSERT_EQ(part.lines.size(), 1);
        EXPECT_EQ(part.lines[0].total, 500);
        EXPECT_EQ(part.lines[0].cgst, part.lines[0].sgst);
        EXPECT_LE(std::abs(part.lines[0].cgst - 0.09 * part.lines[0].taxable), 0.01);
        expectRecalcKeeps(part, false);
    }
}
