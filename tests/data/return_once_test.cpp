// A debit note is offered whenever its save would take it.
#include "doc_fixture.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct OnceShop : docfix::DocShop {
    OnceShop() { setting(QStringLiteral("round_off"), false); }

    // A tax-free line without an item.
    [[nodiscard]] static DocLine typed(const QString& name, double rate)
    {
        return DocLine{.name = name, .qty = 1, .unit = QStringLiteral("NOS"), .rate = rate};
    }
    // The bill to the customer or from the supplier, numbered INV-1 or PUR-1; a sale's goods were
    // bought first.
    QString bill(DocType type, const QList<DocLine>& lines, const QList<Charge>& charges = {})
    {
        const bool sale = type == DocType::sale;
        if (sale) {
            QList<DocLine> in;
            for (const DocLine& l : lines)
                if (l.itemId)
                    in << l;
            Doc bought = doc(DocType::purchase, supplierId, in);
            bought.number = QStringLiteral("PUR-9");
            repo.saveDoc(bought);
        }
        Doc d = doc(type, sale ? customerId : supplierId, lines);
        d.number = sale ? QStringLiteral("INV-1") : QStringLiteral("PUR-1");
        d.charges = charges;
        return repo.saveDoc(d);
    }
    // The return offered of the bill, cut by the owner, saved; its stored total.
    double part(const QString& billId, const std::function<void(Doc&)>& cut = {})
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        if (cut)
            cut(back);
        const QString id = repo.saveDoc(back);
        last = id;
        return repo.doc(id)->total;
    }
    QString last;
};

// 10 soap bought and 10 sold (the opening stock never entered): where stock may go below zero the
// debit note offers the 10 as bought and saves; where it may not, it says nothing is in stock. With 3
// left on the shelf both offer the 3.
TEST(ReturnOnce, ADebitNoteIsOfferedWheneverItsSaveWouldTakeIt)
{
    struct Case {
        const char* name;
        bool belowZero;
        double sold;
        double offered;  // 0: refused
    };
    const Case cases[] = {
        {"below zero allowed, all sold", true, 10, 10},
        {"below zero allowed, 7 sold", true, 7, 3},
        {"below zero refused, all sold", false, 10, 0},
        {"below zero refused, 7 sold", false, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnceShop s;
        s.setting(QStringLiteral("allow_negative_stock"), c.belowZero);
        const QString bill = s.bill(DocType::purchase, {s.line(s.soapId, 10, 40)});
        s.save(DocType::sale, s.customerId, {s.line(s.soapId, c.sold, 50)});
        if (c.offered == 0) {
            try {
                (void)s.repo.deriveDoc(bill, QStringLiteral("return"));
                ADD_FAILURE() << "a debit note was offered";
            } catch (const ValidationError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Nothing left on Purchase PUR-1 is in stock to send back."));
            }
            continue;
        }
        const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
        ASSERT_EQ(offer.lines.size(), 1);
        EXPECT_DOUBLE_EQ(offer.lines[0].qty, c.offered);
        EXPECT_DOUBLE_EQ(s.part(bill), c.offered * 40);
    }
}

// Batches where stock may go below zero: a batch sold out goes back as bought, one partly sold is cut
// to the shelf; and phones only while held.
TEST(ReturnOnce, ABatchTheShelfShowsNoneOfGoesBackAsBought)
{
    OnceShop s;
    DocLine b1 = s.line(s.oilId, 8, 100);
    b1.batchNo = QStringLiteral("B1");
    DocLine b2 = s.line(s.oilId, 5, 100);
    b2.batchNo = QStringLiteral("B2");
    DocLine phones = s.line(s.phoneId, 3, 100);
    phones.serials = QStringLiteral("P1,P2,P3");
    const QString bill = s.bill(DocType::purchase, {b1, b2, phones});
    DocLine soldB1 = b1;
    DocLine soldB2 = b2;
    soldB2.qty = 2;
    DocLine soldPhone = s.line(s.phoneId, 1, 100);
    soldPhone.serials = QStringLiteral("P2");
    s.save(DocType::sale, s.customerId, {soldB1, soldB2, soldPhone});
    const Doc offer = s.repo.deriveDoc(bill, QStringLiteral("return"));
    EXPECT_EQ(docfix::describe(offer.lines), (QStringList{"Oil 1L · B1 8", "Oil 1L · B2 3", "Phone 2 [P1,P3]"}));
    Doc saved = offer;
    EXPECT_NO_THROW(s.repo.saveDoc(saved));
}

} // namespace
