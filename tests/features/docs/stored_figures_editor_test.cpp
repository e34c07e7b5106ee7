// The editor opened on a document the version before stored shows the figures it was stored with until
// an input of them changes, and saving it with only a note keeps them: the bill still reads ₹283.25 with
// SGST 19.12, the paid bill ₹1,770.06 and paid in full. Sales and purchases alike.
#include "data/stored_before.h"

#include "features/docs/doc_editor_model.h"
#include "features/docs/editor_save.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace docs;

struct StoredBook : fixtures::TestDb {
    storedbefore::Book book = storedbefore::make(repo);

    std::unique_ptr<DocEditorScreenState> open(const QString& id)
    {
        auto model = std::make_unique<DocEditorScreenState>(repo, *repo.business(book.bizId));
        model->load(EditorRoute{.id = id});
        EXPECT_FALSE(model->loadError()) << model->loadError().value_or(QString()).toStdString();
        return model;
    }

    // What the Save button does once every check has passed.
    QString save(DocEditorScreenState& model)
    {
        editorsave::collect(model);
        model.recalc();
        return editorsave::write(repo, model.doc(), model.payNow(), editorsave::recurringOf(model));
    }
};

TEST(StoredFiguresEditor, ShowsAndKeepsTheStoredFiguresUntilAnInputChanges)
{
    StoredBook s;
    for (const storedbefore::Side* side : {&s.book.sales, &s.book.purchases}) {
        SCOPED_TRACE(side->billType == DocType::sale ? "sales" : "purchases");
        auto model = s.open(side->soapBill);
        EXPECT_DOUBLE_EQ(model->doc().cgst, 19.13);
        EXPECT_DOUBLE_EQ(model->doc().sgst, 19.12);
        EXPECT_DOUBLE_EQ(model->doc().total, 283.25);

        model->setText(DocEditorScreenState::TextField::notes, QStringLiteral("Delivered to the back door"));
        model->setDate(QDate(2024, 12, 20).startOfDay());
        EXPECT_DOUBLE_EQ(model->doc().total, 283.25);

        // A quantity changed works the figures as this build does; put back, the stored ones return.
        model->setLineQty(0, 3);
        EXPECT_DOUBLE_EQ(model->doc().total, 401.26);
        EXPECT_DOUBLE_EQ(model->doc().cgst, model->doc().sgst);
        model->setLineQty(0, 2);
        EXPECT_DOUBLE_EQ(model->doc().sgst, 19.12);
        EXPECT_DOUBLE_EQ(model->doc().total, 283.25);

        s.save(*model);
        const Doc stored = *s.repo.doc(side->soapBill);
        EXPECT_DOUBLE_EQ(stored.cgst, 19.13);
        EXPECT_DOUBLE_EQ(stored.sgst, 19.12);
        EXPECT_DOUBLE_EQ(stored.total, 283.25);
        EXPECT_EQ(stored.notes, std::optional<QString>(QStringLiteral("Delivered to the back door")));

        // Saved again from the same editor, still as stored.
        model->setText(DocEditorScreenState::TextField::notes, QStringLiteral("Signed for"));
        s.save(*model);
        EXPECT_DOUBLE_EQ(s.repo.doc(side->soapBill)->total, 283.25);
    }
}

TEST(StoredFiguresEditor, APaidBillSavedWithANoteStaysPaidInFull)
{
    StoredBook s;
    for (const storedbefore::Side* side : {&s.book.sales, &s.book.purchases}) {
        SCOPED_TRACE(side->billType == DocType::sale ? "sales" : "purchases");
        const QString partyId = side->billType == DocType::sale ? s.book.customerId : s.book.supplierId;
        const double balance = s.repo.party(partyId)->balance;
        auto model = s.open(side->paidBill);
        EXPECT_DOUBLE_EQ(model->doc().total, 1770.06);
        model->setText(DocEditorScreenState::TextField::notes, QStringLiteral("Cash counted twice"));
        s.save(*model);
        const Doc stored = *s.repo.doc(side->paidBill);
        EXPECT_DOUBLE_EQ(stored.total, 1770.06);
        EXPECT_DOUBLE_EQ(stored.paid, 1770.06);
        EXPECT_EQ(stored.payStatus(), QStringLiteral("paid"));
        EXPECT_DOUBLE_EQ(s.repo.party(partyId)->balance, balance);
    }
}

} // namespace
