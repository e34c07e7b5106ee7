// Saving from the document editor without its window: the checks in their order, the extra fields
// gathered at saving, the write with its payment, stock and recurring schedule, and the new year's
// numbering.
#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "features/docs/doc_common.h"
#include "features/docs/doc_editor_model.h"
#include "features/docs/editor_save.h"
#include "support/fixtures.h"
#include "support/jsonschema.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace docs;
using editorsave::SaveCheck;
using Step = SaveCheck::Step;
using Kind = SaveCheck::Kind;

// Every documents.extra this suite stores must satisfy the schema kept beside the tests.
void expectExtrasValid(Db& db)
{
    // Each stored extra is parsed and checked against the schema; an empty column counts as "{}",
    // and text that is not a JSON object is checked as its raw string instead.
    const QJsonObject schema = testjson::loadSchema(QStringLiteral(":/docs_test/doc_extra.schema.json"));
    for (const Row& row : db.query(QStringLiteral("SELECT number, extra FROM documents"))) {
        const QString text = row.value(u"extra").toString();
        const QJsonDocument json = QJsonDocument::fromJson(text.isEmpty() ? QByteArray("{}") : text.toUtf8());
        const QStringList problems = testjson::validate(json.isObject() ? QJsonValue(json.object()) : QJsonValue(text), schema);
        // A failure names the document's number, its problems joined by "; " and the stored text,
        // so one bad row can be found among many.
        EXPECT_TRUE(problems.isEmpty()) << row.value(u"number").toString().toStdString() << ": "
                                        << problems.join(QStringLiteral("; ")).toStdString() << " in " << text.toStdString();
    }
}

// The members used here but not declared here (db, repo, bizId, riceId, soapId, customerId,
// supplierId) come from the fixtures::Shop base.
class EditorSaveTest : public ::testing::Test, public fixtures::Shop {
protected:
    // This runs after every test, so the extras written by each save, including those of the cases
    // that stop or throw, are checked against the schema.
    void TearDown() override { expectExtrasValid(*db); }

    // Turns the key/value pairs into one JsonMap and stores it as the business's settings; keys
    // are Latin-1 literals.
    void settings(std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        JsonMap m;
        for (const auto& [k, v] : values)
            m.insert(QString::fromLatin1(k), v);
        repo.updateSettings(bizId, m);
    }

    // An editor opened on the route, with the business as it is stored now.
    std::unique_ptr<DocEditorScreenState> open(const EditorRoute& route)
    {
        // The editor is given the business as read at this moment, which is why the cases below
        // change settings before they open their editor.
        auto model = std::make_unique<DocEditorScreenState>(repo, *repo.business(bizId));
        model->load(route);
        // A load error fails the current test but the model is still returned, so the caller goes
        // on with it.
        EXPECT_FALSE(model->loadError()) << model->loadError().value_or(QString()).toStdString();
        return model;
    }
    // A new, empty document of the given type, with no source document and no party.
    std::unique_ptr<DocEditorScreenState> fresh(DocType type) { return open(EditorRoute{.type = type.code()}); }

    // What the Save button does once every check has passed or been answered "Save anyway".
    QString saveAll(DocEditorScreenState& model)
    {
        // collect gathers the extra fields into the document and recalc refreshes the totals
        // before write sees them; no check is asked, so callers use this only when every check has
        // passed or been answered.
        editorsave::collect(model);
        model.recalc();
        // This writes model.doc() as it stands, not toSave(), so lines a return would leave out at
        // save are still written; the return cases call toSave() and write themselves.
        return editorsave::write(repo, model.doc(), model.payNow(), editorsave::recurringOf(model));
    }

    // Runs the same collect and recalc as a save, so the checks judge the figures a save would
    // write; from lets a caller skip the steps already answered, and nullopt means the document
    // may be saved.
    std::optional<SaveCheck> check(DocEditorScreenState& model, Step from = Step::noLines)
    {
        editorsave::collect(model);
        model.recalc();
        return editorsave::nextCheck(model, from);
    }

    // Runs a single-value query and reads the result as a 64-bit count.
    qint64 count(const QString& sql, const QVariantList& args = {}) const { return db->scalar(sql, args).toLongLong(); }

    // An untaxed item whose purchase price is half its sale price, with the given opening stock
    // and, when serial is set, serial tracking.
    QString itemWithStock(const QString& name, double stock, double price, bool serial = false)
    {
        return repo.saveItem(Item{.businessId = bizId, .name = name, .salePrice = price, .purchasePrice = price / 2,
                                  .taxRate = 0, .trackSerial = serial},
                             OpeningStock{.openingStock = stock});
    }
};

TEST_F(EditorSaveTest, WalkInSaleStoresItsLinesCashPaymentAndStockMoves)
{
    // Batch-tracked and taxed at 12%, with no opening stock of its own: its 10 units come from the
    // batch move below.
    const QString batchItem = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cough Syrup"),
                                                 .unit = QStringLiteral("BTL"), .salePrice = 95, .taxRate = 12,
                                                 .trackBatch = true});
    // The batch and its opening move are written in one transaction, and the batch id is returned
    // out of it for the line to pick.
    const QString batchId = db->tx([&] {
        const QString id = repo.ensureBatch(bizId, batchItem, QStringLiteral("CS-24"), QStringLiteral("2031-03-31"), 120, 95);
        repo.addMove(bizId, batchItem, QDate::currentDate(), QStringLiteral("opening"), QStringLiteral("Opening stock"), 10,
                     MoveRefs{.batchId = id});
        return id;
    });

    auto model = fresh(DocType::sale);
    // A new sale with no party starts out paid in full, which is what makes the single cash
    // payment below.
    EXPECT_TRUE(model->paidInFull());
    model->addItem(*repo.item(riceId));
    // Soap is added twice, yet only three lines are stored and soap moves by -2: the second add
    // raises the existing soap line to quantity 2 rather than making a new line.
    model->addItem(*repo.item(soapId));
    model->addItem(*repo.item(soapId));
    const AddedLine syrup = model->addItem(*repo.item(batchItem));
    // Adding a batch-tracked item asks for the line editor so a batch can be picked; the test
    // picks CS-24 by applying the edit directly under the line's key.
    ASSERT_TRUE(syrup.openEditor);
    DocLine picked = model->doc().lines[syrup.index];
    picked.batchId = batchId;
    picked.batchNo = QStringLiteral("CS-24");
    ASSERT_TRUE(model->applyLineEdit(syrup.key, LineEditResult{.line = picked}));

    // Nothing stops or asks, so the save below stands for a plain Save.
    EXPECT_EQ(check(*model), std::nullopt);
    const double total = model->doc().total;
    ASSERT_GT(total, 0);
    const QString id = saveAll(*model);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    const Rows lines = db->query(QStringLiteral("SELECT item_id, sort FROM document_lines WHERE document_id = ? ORDER BY sort"), {id});
    ASSERT_EQ(lines.size(), 3);
    // The sort column follows the line order, from 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].value(u"sort").toInt(), i);
    // Payments are found through their allocations to this document; a walk-in sale paid in full
    // gives exactly one incoming cash payment for the whole total.
    const Rows payments = db->query(QStringLiteral("SELECT p.direction, p.mode, a.amount FROM payments p "
                                                   "JOIN payment_allocations a ON a.payment_id = p.id WHERE a.document_id = ?"),
                                    {id});
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].value(u"direction").toString(), QStringLiteral("in"));
    EXPECT_EQ(payments[0].value(u"mode").toString(), QStringLiteral("cash"));
    EXPECT_DOUBLE_EQ(payments[0].value(u"amount").toDouble(), total);
    EXPECT_DOUBLE_EQ(repo.doc(id)->paid, total);

    // Every sale move is negative; only the batch-tracked line carries the batch id, and rice's
    // move has none.
    const Rows moves = db->query(QStringLiteral("SELECT item_id, qty, batch_id FROM stock_moves WHERE doc_id = ? ORDER BY qty"), {id});
    ASSERT_EQ(moves.size(), 3);
    QHash<QString, Row> byItem;
    for (const Row& m : moves) {
        EXPECT_LT(m.value(u"qty").toDouble(), 0);
        byItem.insert(m.value(u"item_id").toString(), m);
    }
    EXPECT_DOUBLE_EQ(byItem[soapId].value(u"qty").toDouble(), -2);
    EXPECT_DOUBLE_EQ(byItem[riceId].value(u"qty").toDouble(), -1);
    EXPECT_EQ(byItem[batchItem].value(u"batch_id").toString(), batchId);
    EXPECT_TRUE(byItem[riceId].value(u"batch_id").isNull());
}

TEST_F(EditorSaveTest, ChecksStopOrAskInTheirOrderWithTheirWords)
{
    // Kettle: 4 in stock at 1,000. Phone: serial-tracked with none in stock. Lakeview Stores
    // already owes 45,000 against a 50,000 limit. Machine: 10,000 each at 0% tax.
    const QString scarce = itemWithStock(QStringLiteral("Kettle"), 4, 1000);
    const QString phones = itemWithStock(QStringLiteral("Phone"), 0, 500, true);
    const QString limited = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Lakeview Stores"),
                                                 .openingBalance = 45000, .creditLimit = 50000});
    const QString bigTicket = itemWithStock(QStringLiteral("Machine"), 100, 10000);
    // A stored sale, so its number counts as taken this year in the number case.
    Doc stored = repo.newDoc(bizId, DocType::sale);
    stored.lines = {DocLine{.itemId = soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 40}};
    repo.saveDoc(stored);

    // A stop case keeps an empty title and an ask case may keep an empty message, and both are
    // compared exactly.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DocEditorScreenState>()> build;
        std::optional<Step> step;     // none: the document may be saved
        Kind kind = Kind::stop;
        QString title{};
        QString message{};
    };
    const auto withItem = [this](DocType type, const QString& itemId, double qty) {
        auto m = fresh(type);
        m->addItem(*repo.item(itemId));
        m->setLineQty(0, qty);
        return m;
    };
    const std::vector<Case> cases = {
        {"no lines", [&] { return fresh(DocType::sale); }, Step::noLines, Kind::stop, {}, "Add at least one item"},
        {"no lines comes before no supplier", [&] { return fresh(DocType::purchase); }, Step::noLines, Kind::stop, {},
         "Add at least one item"},
        {"quantity and free quantity both zero",
         [&] {
             // Quantity 0 with no free quantity is the quantity stop.
             auto m = withItem(DocType::sale, soapId, 0);
             return m;
         },
         Step::quantity, Kind::stop, {}, "Quantity must be more than zero"},
        {"free goods only pass",
         [&] {
             // The free quantity is set inside update() so the model refreshes from the edit; one
             // free unit is enough to pass with a quantity of 0.
             auto m = withItem(DocType::sale, soapId, 0);
             m->update([&] { m->doc().lines[0].freeQty = 1; });
             return m;
         },
         std::nullopt},
        {"a purchase without a supplier", [&] { return withItem(DocType::purchase, soapId, 1); }, Step::supplier,
         Kind::stop, {}, "Select a supplier first"},
        {"a number used this year",
         [&] {
             // Reusing the stored sale's number in the same year is stopped.
             auto m = withItem(DocType::sale, soapId, 1);
             m->setNumber(stored.number);
             return m;
         },
         Step::number, Kind::stop, {}, "This number is already used by another document."},
        {"a sale beyond stock with negative stock off",
         [&] {
             // Settings are changed before the editor opens because the editor reads the business
             // when it opens; 5 Kettles against 4 in stock then stops a sale.
             settings({{"allow_negative_stock", false}});
             return withItem(DocType::sale, scarce, 5);
         },
         Step::stock, Kind::stop, {}, "Not enough stock. Negative stock is turned off in settings."},
        {"a sales order beyond stock only warns",
         [&] {
             // A sales order takes no stock, so the same shortfall does not stop it.
             settings({{"allow_negative_stock", false}});
             return withItem(DocType::saleOrder, scarce, 5);
         },
         std::nullopt},
        {"the same sale with negative stock on",
         [&] {
             // With negative stock allowed, the 5-against-4 sale passes.
             settings({{"allow_negative_stock", true}});
             return withItem(DocType::sale, scarce, 5);
         },
         std::nullopt},
        {"serial numbers that do not match the quantity",
         [&] {
             // A sale return of a serial-tracked phone, whose stock of 0 cannot make a stock check
             // fire.
             auto m = fresh(DocType::saleReturn);
             m->addItem(*repo.item(phones));
             // Quantity 2 with the single serial "A1" is a mismatch that is asked about, not
             // stopped.
             m->update([&] {
                 m->doc().lines[0].qty = 2;
                 m->doc().lines[0].serials = QStringLiteral("A1");
             });
             return m;
         },
         Step::serials, Kind::ask, "Serial numbers do not match quantity", {}},
        {"a serial-tracked line without serials passes",
         [&] {
             // With no serials typed at all, the serial check does not fire.
             auto m = fresh(DocType::saleReturn);
             m->addItem(*repo.item(phones));
             m->setLineQty(0, 2);
             return m;
         },
         std::nullopt},
        {"a credit limit crossed",
         [&] {
             // Opening balance 45,000 plus one untaxed Machine at 10,000 makes 55,000, past the
             // 50,000 limit, hence the figures in the message.
             auto m = open(EditorRoute{.type = QStringLiteral("sale"), .party = limited});
             m->addItem(*repo.item(bigTicket));
             return m;
         },
         Step::creditLimit, Kind::ask, "Credit limit crossed",
         "Lakeview Stores: balance will be ₹55,000.00 (limit ₹50,000.00)"},
        {"a walk-in sale not fully paid",
         [&] {
             // A walk-in Machine sale of 10,000 with only 500 on the payment split is short, so
             // the editor asks.
             auto m = withItem(DocType::sale, bigTicket, 1);
             m->setSplitAmount(0, 500);
             return m;
         },
         Step::unpaidCashSale, Kind::ask, "Cash sale not fully paid",
         "Add a customer to keep track of the balance, or save anyway."},
        {"a walk-in sale paid in full", [&] { return withItem(DocType::sale, bigTicket, 1); }, std::nullopt},
    };
    // ASSERT_EQ returns from the whole test, so a case with the wrong outcome also ends the cases
    // after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = c.build();
        const std::optional<SaveCheck> got = check(*model);
        ASSERT_EQ(got.has_value(), c.step.has_value()) << (got ? got->message.toStdString() : std::string("none"));
        if (!got)
            continue;
        EXPECT_EQ(int(got->step), int(*c.step));
        EXPECT_EQ(int(got->kind), int(c.kind));
        EXPECT_EQ(got->title, c.title);
        EXPECT_EQ(got->message, c.message);
        // "Save anyway" goes on with the checks after the one answered.
        if (got->kind == Kind::ask) {
            // Step(int + 1) depends on the Step values running in check order; whatever comes
            // after the answered check must be a later step.
            const std::optional<SaveCheck> after = editorsave::nextCheck(*model, Step(int(got->step) + 1));
            EXPECT_TRUE(!after || int(after->step) > int(got->step));
        }
    }
}

// A return made from a bill saves only what comes back: a line the owner brought to 0 is left out, the
// rest is stored with the figures the editor showed for it, and the editor then holds the saved return.
// A return with every line at 0 is stopped on its first line; on a sale a line at 0 is stopped on that
// line, and a shortfall on the first line of the item short.
TEST_F(EditorSaveTest, AReturnLeavesItsLinesAtZeroOutAndAStopNamesItsLine)
{
    // Ten of each in stock, so stock never stops these returns.
    const QString tea = itemWithStock(QStringLiteral("Tea 1kg"), 10, 300);
    const QString sugar = itemWithStock(QStringLiteral("Sugar 1kg"), 10, 40);
    // The same checks run for a return of a sale and a return of a purchase.
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        Doc bill = repo.newDoc(bizId, side);
        bill.partyId = sale ? customerId : supplierId;
        // A line discount, a bill discount and two tax rates make the return's figures more than a
        // plain sum, so the stored figures are compared with those the editor showed.
        bill.lines = {DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 2, .rate = 300,
                              .discountAmt = 50, .taxRate = 5},
                      DocLine{.itemId = sugar, .name = QStringLiteral("Sugar 1kg"), .qty = 3, .rate = 40, .taxRate = 18}};
        bill.billDiscount = 30;
        const QString billId = repo.saveDoc(bill);

        // Nothing coming back at all is no return.
        auto none = open(EditorRoute{.from = billId, .mode = QStringLiteral("return")});
        ASSERT_EQ(none->doc().lines.size(), 2);
        none->setLineQty(0, 0);
        none->setLineQty(1, 0);
        const std::optional<SaveCheck> refused = check(*none);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->step, Step::quantity);
        EXPECT_EQ(refused->kind, Kind::stop);
        EXPECT_EQ(refused->message, QStringLiteral("Every line is at 0: type the quantity coming back on at least one line."));
        EXPECT_EQ(refused->line, 0);
        EXPECT_EQ(refused->lineReason, refused->message);

        // A fresh return editor from the same bill, with only the sugar line brought to 0.
        auto back = open(EditorRoute{.from = billId, .mode = QStringLiteral("return")});
        back->setLineQty(1, 0);
        EXPECT_EQ(check(*back), std::nullopt);
        EXPECT_FALSE(back->leftOutAtSave(0));
        EXPECT_TRUE(back->leftOutAtSave(1));
        // The shown figures are taken before toSave(), which leaves the sugar line out.
        const Doc shown = back->doc();
        Doc toSave = back->toSave();
        ASSERT_EQ(toSave.lines.size(), 1);
        // The document written is the toSave() copy, not the editor's own document.
        const QString id = editorsave::write(repo, toSave, back->payNow(), editorsave::recurringOf(*back));
        // tookSaved hands the saved copy back, so the editor now holds the stored id and the
        // single line, and nothing is left out any more.
        back->tookSaved(toSave);

        const std::optional<Doc> stored = repo.doc(id);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->lines.size(), 1);
        EXPECT_EQ(stored->lines[0].itemId, tea);
        // Leaving the sugar line out does not change the bill discount or totals from what the
        // editor showed.
        EXPECT_DOUBLE_EQ(stored->billDiscount, shown.billDiscount);
        EXPECT_DOUBLE_EQ(stored->taxable, shown.taxable);
        EXPECT_DOUBLE_EQ(stored->taxTotal, shown.taxTotal);
        EXPECT_DOUBLE_EQ(stored->total, shown.total);
        EXPECT_EQ(back->doc().id, id);
        EXPECT_EQ(back->doc().lines.size(), 1);
        EXPECT_FALSE(back->leftOutAtSave(0));
    }

    // A stored credit note edited to bring a line to 0 gives that line back to the shelf it was on.
    Doc bill = repo.newDoc(bizId, DocType::sale);
    bill.partyId = customerId;
    bill.lines = {DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 1, .rate = 300},
                  DocLine{.itemId = sugar, .name = QStringLiteral("Sugar 1kg"), .qty = 2, .rate = 40}};
    const QString billId = repo.saveDoc(bill);
    // The stock after the sale of 2 sugar; the full return then puts those 2 back.
    const double sold = repo.item(sugar)->stock;
    const QString noteId = saveAll(*open(EditorRoute{.from = billId, .mode = QStringLiteral("return")}));
    EXPECT_DOUBLE_EQ(repo.item(sugar)->stock, sold + 2);
    // Reopening the stored credit note and bringing sugar to 0 takes those 2 off the shelf again,
    // back to the stock after the sale.
    auto edited = open(EditorRoute{.id = noteId});
    ASSERT_EQ(edited->doc().lines.size(), 2);
    edited->setLineQty(1, 0);
    EXPECT_EQ(check(*edited), std::nullopt);
    Doc cut = edited->toSave();
    editorsave::write(repo, cut, edited->payNow(), editorsave::recurringOf(*edited));
    ASSERT_EQ(repo.doc(noteId)->lines.size(), 1);
    EXPECT_EQ(repo.doc(noteId)->lines[0].itemId, tea);
    EXPECT_DOUBLE_EQ(repo.item(sugar)->stock, sold);

    // Any other document keeps every line: one at 0 stops the save on that line.
    auto sale = fresh(DocType::sale);
    sale->addItem(*repo.item(riceId));
    sale->addItem(*repo.item(soapId));
    sale->setLineQty(1, 0);
    EXPECT_FALSE(sale->leftOutAtSave(1));
    EXPECT_EQ(sale->toSave().lines.size(), 2);
    std::optional<SaveCheck> refused = check(*sale);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->step, Step::quantity);
    EXPECT_EQ(refused->line, 1);
    EXPECT_EQ(refused->lineReason, QStringLiteral("Quantity must be more than zero"));

    // A shortfall with negative stock off: the first line of the item short, with its warning.
    settings({{"allow_negative_stock", false}});
    const QString kettle = itemWithStock(QStringLiteral("Kettle"), 4, 1000);
    auto beyond = fresh(DocType::sale);
    beyond->addItem(*repo.item(tea));
    beyond->addItem(*repo.item(kettle));
    beyond->setLineQty(1, 5);
    refused = check(*beyond);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->step, Step::stock);
    EXPECT_EQ(refused->line, 1);
    EXPECT_EQ(refused->lineReason, QStringLiteral("Only 4 PCS in stock"));
}

// A stop said on a line is about that line, or about the document as a whole, which the line only
// shows. Every line of a return at 0, and an item short across two of its lines, are the document's: the
// mark goes as soon as any line mends it (and does not come back when that line goes back), while a change
// that leaves the document stopped keeps it. An item short on its one line is that line's: it stays while
// other lines change and goes once its own quantity is mended.
TEST_F(EditorSaveTest, AStopAboutTheDocumentGoesOnceAnyLineMendsItAndOneAboutALineOnceThatLineIs)
{
    const QString tea = itemWithStock(QStringLiteral("Tea 1kg"), 10, 300);
    const QString sugar = itemWithStock(QStringLiteral("Sugar 1kg"), 10, 40);
    const QString salt = itemWithStock(QStringLiteral("Salt 1kg"), 10, 20);
    // The reason said for a return with every line at 0.
    const QString none = QStringLiteral("Every line is at 0: type the quantity coming back on at least one line.");
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        Doc bill = repo.newDoc(bizId, side);
        bill.partyId = sale ? customerId : supplierId;
        bill.lines = {DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 2, .rate = 300},
                      DocLine{.itemId = sugar, .name = QStringLiteral("Sugar 1kg"), .qty = 3, .rate = 40},
                      DocLine{.itemId = salt, .name = QStringLiteral("Salt 1kg"), .qty = 1, .rate = 20}};
        const QString billId = repo.saveDoc(bill);
        auto note = open(EditorRoute{.from = billId, .mode = QStringLiteral("return")});
        ASSERT_EQ(note->doc().lines.size(), 3);
        for (int i = 0; i < 3; ++i)
            note->setLineQty(i, 0);
        const std::optional<SaveCheck> refused = check(*note);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->about, SaveCheck::About::document);
        editorsave::markStop(*note, *refused);
        EXPECT_EQ(note->lineRefusal(0), none);
        note->setLineQty(1, 0);
        EXPECT_EQ(note->lineRefusal(0), none);
        note->setLineQty(2, 1);
        EXPECT_EQ(note->lineRefusal(0), std::nullopt);
        EXPECT_EQ(check(*note), std::nullopt);
        note->setLineQty(2, 0);
        EXPECT_EQ(note->lineRefusal(0), std::nullopt);
    }

    // Negative stock off, so the copy below is stopped for stock.
    settings({{"allow_negative_stock", false}});
    // Tea 3, sugar 1 and tea 3 sold, 4 tea left: a copy of that bill wants 6 tea across two lines.
    Doc sold = repo.newDoc(bizId, DocType::sale);
    sold.partyId = customerId;
    sold.lines = {DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 3, .rate = 300},
                  DocLine{.itemId = sugar, .name = QStringLiteral("Sugar 1kg"), .qty = 1, .rate = 40},
                  DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 3, .rate = 300}};
    const QString soldId = repo.saveDoc(sold);
    auto copy = open(EditorRoute{.from = soldId, .mode = QStringLiteral("duplicate")});
    ASSERT_EQ(copy->doc().lines.size(), 3);
    std::optional<SaveCheck> shortTea = check(*copy);
    ASSERT_TRUE(shortTea);
    EXPECT_EQ(shortTea->step, Step::stock);
    EXPECT_EQ(shortTea->line, 0);
    EXPECT_EQ(shortTea->about, SaveCheck::About::document);
    editorsave::markStop(*copy, *shortTea);
    const QString fourLeft = shortTea->lineReason;
    // A change to the sugar line leaves tea still short, so the mark stays.
    copy->setLineQty(1, 2);
    EXPECT_EQ(copy->lineRefusal(0), fourLeft);
    copy->setLineQty(2, 1);
    EXPECT_EQ(copy->lineRefusal(0), std::nullopt);
    const std::optional<SaveCheck> after = check(*copy);
    EXPECT_TRUE(!after || after->step != Step::stock) << after->message.toStdString();

    // 5 tea on one line and none on the other: the first line's alone.
    copy->setLineQty(0, 5);
    copy->removeLine(2);
    shortTea = check(*copy);
    ASSERT_TRUE(shortTea);
    EXPECT_EQ(shortTea->about, SaveCheck::About::line);
    editorsave::markStop(*copy, *shortTea);
    // A change to another line keeps the line's own mark; the reason is the same "4 left" text as
    // before.
    copy->setLineQty(1, 3);
    EXPECT_EQ(copy->lineRefusal(0), fourLeft);
    copy->setLineQty(0, 4);
    EXPECT_EQ(copy->lineRefusal(0), std::nullopt);
}

// A save refused for a serial the document carries on two lines marks the first of them, and the mark goes
// as soon as either line no longer carries it, and stays gone.
TEST_F(EditorSaveTest, ASerialOnTwoLinesIsNoLongerMarkedOnceEitherLineDropsIt)
{
    // Serial-tracked and bought on a purchase, so stock plays no part.
    const QString phone = itemWithStock(QStringLiteral("Phone"), 0, 15000, true);
    const QString reason = QStringLiteral("Serial SN2 is on this bill twice. Enter it once.");
    for (const int mended : {0, 1}) {
        SCOPED_TRACE(mended);
        auto bill = fresh(DocType::purchase);
        bill->chooseParty(*repo.party(supplierId));
        bill->addItem(*repo.item(phone));
        bill->addItem(*repo.item(phone));
        ASSERT_EQ(bill->doc().lines.size(), 2);
        // Serials are set directly on the document, then setLineQty records the line as edited;
        // SN2 ends up on both lines.
        bill->doc().lines[0].serials = QStringLiteral("SN1,SN2");
        bill->setLineQty(0, 2);
        bill->doc().lines[1].serials = QStringLiteral("SN2");
        bill->setLineQty(1, 1);
        Doc toSave = bill->toSave();
        try {
            // The repository refuses the serial at write time with a DocConflictError that carries
            // the serial and the reason.
            editorsave::write(repo, toSave, {}, editorsave::recurringOf(*bill));
            FAIL() << "saved a serial twice";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), reason);
            ASSERT_TRUE(bill->markSerialRefused(e.serial(), e.message()));
        }
        EXPECT_EQ(bill->lineRefusal(0), reason);
        EXPECT_EQ(bill->lineRefusal(1), std::nullopt);
        bill->setLineRate(1, 14000);
        EXPECT_EQ(bill->lineRefusal(0), reason);

        // Replacing SN2 with SN3 on either line clears the mark; putting SN2 back does not bring
        // it back.
        bill->doc().lines[mended].serials = mended == 0 ? QStringLiteral("SN1,SN3") : QStringLiteral("SN3");
        bill->setLineRate(mended, 14500);
        EXPECT_EQ(bill->lineRefusal(0), std::nullopt);
        bill->doc().lines[mended].serials = mended == 0 ? QStringLiteral("SN1,SN2") : QStringLiteral("SN2");
        bill->setLineRate(mended, 14000);
        EXPECT_EQ(bill->lineRefusal(0), std::nullopt);
    }
}

// A return whose two lines of one item take back more than the bill has left is refused for the item,
// and the first of its lines is marked. Lowering the other line makes room: the repository, asked again
// because a line of the item changed, lets it through, and the mark goes.
TEST_F(EditorSaveTest, AnItemRefusedAcrossTwoReturnLinesIsNoLongerMarkedOnceEitherMakesRoom)
{
    // Twenty in stock, so only the amount left on the bill can refuse.
    const QString tea = itemWithStock(QStringLiteral("Tea 1kg"), 20, 300);
    for (const DocType side : {DocType::sale, DocType::purchase}) {
        const bool sale = side == DocType::sale;
        SCOPED_TRACE(sale ? "credit note" : "debit note");
        Doc bill = repo.newDoc(bizId, side);
        bill.partyId = sale ? customerId : supplierId;
        // The bill has 5 tea over two lines.
        bill.lines = {DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 3, .rate = 300},
                      DocLine{.itemId = tea, .name = QStringLiteral("Tea 1kg"), .qty = 2, .rate = 300}};
        const QString billId = repo.saveDoc(bill);
        // One comes back first: 4 are left to take back.
        Doc first = repo.deriveDoc(billId, QStringLiteral("return"));
        first.lines = {first.lines[0]};
        first.lines[0].qty = 1;
        repo.saveDoc(first);

        auto note = open(EditorRoute{.from = billId, .mode = QStringLiteral("return")});
        ASSERT_EQ(note->doc().lines.size(), 2);
        // 3 + 2 = 5 is more than the 4 left, so write throws for the tea item.
        note->setLineQty(0, 3);
        note->setLineQty(1, 2);
        Doc toSave = note->toSave();
        QString reason;
        try {
            editorsave::write(repo, toSave, {}, editorsave::recurringOf(*note));
            FAIL() << "took back more than the bill has left";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.itemId(), tea);
            reason = e.message();
            ASSERT_TRUE(note->markItemRefused(e.itemId(), e.batchNo(), reason));
        }
        EXPECT_EQ(note->lineRefusal(0), reason);
        // 3 + 1.5 = 4.5 is still over 4, so the repository refuses again and the mark stays; 3 + 1
        // = 4 fits and the mark goes.
        note->setLineQty(1, 1.5);
        EXPECT_EQ(note->lineRefusal(0), reason);
        note->setLineQty(1, 1);
        EXPECT_EQ(note->lineRefusal(0), std::nullopt);
        EXPECT_EQ(check(*note), std::nullopt);
    }
}

TEST_F(EditorSaveTest, ExtraKeepsOnlyNonEmptyTexts)
{
    // A sale with a vehicle number keeps it and the mode; emptying the only field removes both.
    auto sale = fresh(DocType::sale);
    sale->addItem(*repo.item(soapId));
    // The value is kept trimmed of its spaces.
    sale->setTransportText(QStringLiteral("vehicle_no"), QStringLiteral("  MH12AB1234 "));
    sale->setTransportMode(QStringLiteral("Rail"));
    const QString id = saveAll(*sale);
    JsonMap extra = repo.doc(id)->extra;
    EXPECT_EQ(extra.value(u"vehicle_no").toString(), QStringLiteral("MH12AB1234"));
    EXPECT_EQ(extra.value(u"transport_mode").toString(), QStringLiteral("Rail"));

    // Reopened, the editor shows the stored vehicle number; a blank one removes both that key and
    // the transport mode, leaving extra empty.
    auto edit = open(EditorRoute{.id = id});
    EXPECT_EQ(edit->texts().transport.value(QStringLiteral("vehicle_no")), QStringLiteral("MH12AB1234"));
    edit->setTransportText(QStringLiteral("vehicle_no"), QStringLiteral("   "));
    saveAll(*edit);
    extra = repo.doc(id)->extra;
    EXPECT_FALSE(extra.contains(u"vehicle_no"));
    EXPECT_FALSE(extra.contains(u"transport_mode"));
    EXPECT_TRUE(extra.isEmpty()) << extra.toJsonText().toStdString();

    // The IRN alone brings the chosen mode with it.
    auto irn = open(EditorRoute{.id = id});
    irn->setTransportText(QStringLiteral("irn"), QStringLiteral("abc123"));
    saveAll(*irn);
    extra = repo.doc(id)->extra;
    EXPECT_EQ(extra.keys(), (QStringList{QStringLiteral("irn"), QStringLiteral("transport_mode")}));
    EXPECT_EQ(extra.value(u"transport_mode").toString(), QStringLiteral("Road"));

    // A purchase bill keeps the supplier's number trimmed and the date as yyyy-MM-dd; clearing removes them.
    auto bill = open(EditorRoute{.type = QStringLiteral("purchase"), .party = supplierId});
    bill->addItem(*repo.item(riceId));
    bill->setText(DocEditorScreenState::TextField::supplierInvoiceNo, QStringLiteral(" SB/77 "));
    bill->setSupplierInvoiceDate(QDate(2025, 3, 9));
    bill->setTransportText(QStringLiteral("vehicle_no"), QStringLiteral("KA01"));  // not kept on a purchase
    const QString billId = saveAll(*bill);
    extra = repo.doc(billId)->extra;
    EXPECT_EQ(extra.value(u"supplier_invoice_no").toString(), QStringLiteral("SB/77"));
    EXPECT_EQ(extra.value(u"supplier_invoice_date").toString(), QStringLiteral("2025-03-09"));
    EXPECT_FALSE(extra.contains(u"vehicle_no"));
    const QString stored = db->scalar(QStringLiteral("SELECT extra FROM documents WHERE id = ?"), {billId}).toString();
    // The raw column holds the date as a plain yyyy-MM-dd string in compact JSON, with no space
    // after the colon.
    EXPECT_TRUE(stored.contains(QStringLiteral("\"supplier_invoice_date\":\"2025-03-09\""))) << stored.toStdString();

    // Clearing the date and the number removes both keys.
    auto cleared = open(EditorRoute{.id = billId});
    cleared->setSupplierInvoiceDate(std::nullopt);
    cleared->setText(DocEditorScreenState::TextField::supplierInvoiceNo, QString());
    saveAll(*cleared);
    extra = repo.doc(billId)->extra;
    EXPECT_FALSE(extra.contains(u"supplier_invoice_no"));
    EXPECT_FALSE(extra.contains(u"supplier_invoice_date"));

    // Keys the editor does not write stay as they were.
    db->update(QStringLiteral("documents"), id, Row{{QStringLiteral("extra"), QStringLiteral("{\"source\":\"pos\"}")}});
    auto pos = open(EditorRoute{.id = id});
    saveAll(*pos);
    EXPECT_EQ(repo.doc(id)->extra.value(u"source").toString(), QStringLiteral("pos"));
}

TEST_F(EditorSaveTest, GivingAPaidBillAnotherPartySaysWhosePaymentsStayBehind)
{
    // The party the bills are moved to.
    const QString chetan = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Chetan")});
    // ₹1,000 bills: Asha's with ₹400 she paid later, another of hers with ₹400 received with it, and a
    // walk-in's paid in full.
    const auto bill = [&](const std::optional<QString>& partyId, double received) {
        Doc d = repo.newDoc(bizId, DocType::sale);
        d.partyId = partyId;
        d.partyName = partyId ? std::optional<QString>(repo.party(*partyId)->name) : std::nullopt;
        d.lines = {DocLine{.itemId = soapId, .name = QStringLiteral("Soap"), .qty = 25, .rate = 40}};
        return repo.saveDoc(d, {PaySplit{.mode = QStringLiteral("cash"), .amount = received}});
    };
    const QString ashas = bill(customerId, 0);
    Payment later{.businessId = bizId, .direction = QStringLiteral("in"), .partyId = customerId,
                  .partyName = QStringLiteral("Asha Stores"), .amount = 400};
    // Asha's 400 is paid after her bill, through an allocation to it.
    repo.recordPayment(later, Allocations{{ashas, 400}});
    // This 400 is received with the bill when it is saved.
    const QString paidWithIt = bill(customerId, 400);
    const QString walkIns = bill(std::nullopt, 1000);

    struct Case {
        const char* name;
        QString docId;
        const char* lang;
        std::optional<QString> message;  // none: nothing to ask
    };
    // Only the separately allocated payment is asked about; money taken with the bill, and a
    // walk-in's payment, move with the bill.
    const Case cases[] = {
        {"Asha's payment stays with her", ashas, "en",
         QStringLiteral("₹400.00 received from Asha Stores stays with them as an advance, and this bill will show it as due.")},
        {"in Hindi", ashas, "hi",
         QStringLiteral("Asha Stores से मिले ₹400.00 उन्हीं के पास एडवांस के रूप में रहेंगे, और यह बिल इसे बकाया दिखाएगा।")},
        {"the money received with Asha's bill goes with it", paidWithIt, "en", std::nullopt},
        {"the walk-in's payment goes with the bill", walkIns, "en", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The language is set before the editor opens and set back to English right after the
        // check, before any ASSERT can end the test.
        i18n::setCurrentLang(QString::fromLatin1(c.lang));
        auto model = open(EditorRoute{.id = c.docId});
        // With the party unchanged, nothing is asked.
        EXPECT_EQ(check(*model), std::nullopt);
        model->chooseParty(*repo.party(chetan));
        const std::optional<SaveCheck> got = check(*model);
        i18n::setCurrentLang(QStringLiteral("en"));
        ASSERT_EQ(got.has_value(), c.message.has_value()) << (got ? got->message.toStdString() : std::string("none"));
        if (!got)
            continue;
        EXPECT_EQ(int(got->step), int(Step::partyPayments));
        EXPECT_EQ(int(got->kind), int(Kind::ask));
        EXPECT_EQ(got->message, *c.message);
        // The party-payments question is the last check these bills reach.
        EXPECT_EQ(editorsave::nextCheck(*model, Step(int(got->step) + 1)), std::nullopt);
    }

    // Saved anyway: Asha keeps her ₹400 as an advance and Chetan owes the whole bill.
    auto model = open(EditorRoute{.id = ashas});
    model->chooseParty(*repo.party(chetan));
    saveAll(*model);
    // Asha's 400 is now an advance, so her balance is 600 owed on her other bill less 400, which
    // is 200, and Chetan owes the full 1,000.
    EXPECT_EQ(repo.doc(ashas)->paid, 0);
    EXPECT_EQ(repo.party(customerId)->balance, 600 - 400) << "her other bill's ₹600 less her advance";
    EXPECT_EQ(repo.party(chetan)->balance, 1000);

    // The ₹400 received with her other bill goes with it: Chetan owes only what is left on it.
    auto withIt = open(EditorRoute{.id = paidWithIt});
    withIt->chooseParty(*repo.party(chetan));
    saveAll(*withIt);
    // The 400 taken with this bill stays paid on it, Asha's balance goes to -400, her advance
    // alone, and Chetan adds the 600 left on this bill.
    EXPECT_EQ(repo.doc(paidWithIt)->paid, 400);
    EXPECT_EQ(repo.party(customerId)->balance, -400);
    EXPECT_EQ(repo.party(chetan)->balance, 1000 + 600);
}

TEST_F(EditorSaveTest, AFailureInsideTheSaveStoresNeitherDocumentNorScheduleAndARetryStoresOne)
{
    auto model = open(EditorRoute{.type = QStringLiteral("sale"), .party = customerId});
    model->addItem(*repo.item(riceId));
    model->setRecurringFrequency(QStringLiteral("weekly"));
    // A temporary trigger aborts any insert into recurring, so the save fails at the schedule and
    // throws DbError.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse_schedule BEFORE INSERT ON recurring "
                            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    EXPECT_THROW(saveAll(*model), DbError);
    // After the failure the editor still has no id and keeps INV-1, and none of the five tables
    // holds a row from the save.
    EXPECT_EQ(model->doc().id, QString());
    EXPECT_EQ(model->doc().number, QStringLiteral("INV-1"));
    for (const char* sql : {"SELECT COUNT(*) FROM documents", "SELECT COUNT(*) FROM document_lines",
                            "SELECT COUNT(*) FROM stock_moves WHERE doc_id IS NOT NULL", "SELECT COUNT(*) FROM recurring",
                            "SELECT COUNT(*) FROM audit_log WHERE entity = 'document'"})
        EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << sql;

    // Once the trigger is dropped, the same editor saves one document, its one line and the weekly
    // schedule.
    db->exec(QStringLiteral("DROP TRIGGER refuse_schedule"));
    const QString id = saveAll(*model);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines")), 1);
    EXPECT_EQ(repo.recurringFor(id)->value(u"frequency").toString(), QStringLiteral("weekly"));
}

TEST_F(EditorSaveTest, RecurringScheduleIsReplacedKeptOrStopped)
{
    // A sale dated 2 April with a monthly schedule whose next date is 2 May.
    const QDate date(2025, 4, 2);
    Doc sale = repo.newDoc(bizId, DocType::sale, date.startOfDay());
    sale.partyId = customerId;
    sale.lines = {DocLine{.itemId = soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 40}};
    const QString id = repo.saveDoc(sale);
    repo.setRecurring(bizId, id, QStringLiteral("monthly"), QDate(2025, 5, 2), std::nullopt);

    auto weekly = open(EditorRoute{.id = id});
    EXPECT_EQ(weekly->recurringFrequency(), QStringLiteral("monthly"));
    // Changing to weekly replaces the schedule: 2 April plus 7 days gives 2025-04-09.
    weekly->setRecurringFrequency(QStringLiteral("weekly"));
    saveAll(*weekly);
    const auto active = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM recurring WHERE source_doc_id = ? AND active = 1 AND deleted_at IS NULL"), {id});
    };
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(repo.recurringFor(id)->value(u"frequency").toString(), QStringLiteral("weekly"));
    EXPECT_EQ(repo.recurringFor(id)->value(u"next_date").toString(), QStringLiteral("2025-04-09"));

    // Saved again unchanged, the schedule is not written again: its next date stays where the runs left it.
    db->exec(QStringLiteral("UPDATE recurring SET next_date = '2025-04-16' WHERE source_doc_id = ?"), {id});
    auto unchanged = open(EditorRoute{.id = id});
    unchanged->setText(DocEditorScreenState::TextField::notes, QStringLiteral("Thanks"));
    saveAll(*unchanged);
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(repo.recurringFor(id)->value(u"next_date").toString(), QStringLiteral("2025-04-16"));

    auto never = open(EditorRoute{.id = id});
    // "none" stops the schedule: no active row is left and recurringFor finds nothing.
    never->setRecurringFrequency(QStringLiteral("none"));
    saveAll(*never);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(repo.recurringFor(id), std::nullopt);
}

TEST_F(EditorSaveTest, ANewFinancialYearRenumbersAndItsFirstNumberDoesNotClash)
{
    auto march = fresh(DocType::sale);
    // Saved on 31 March as INV-1; a second sale stored directly on the same day takes INV-2.
    march->setDate(QDate(2025, 3, 31).startOfDay());
    march->addItem(*repo.item(soapId));
    EXPECT_EQ(march->doc().number, QStringLiteral("INV-1"));
    saveAll(*march);
    Doc second = repo.newDoc(bizId, DocType::sale, QDate(2025, 3, 31).startOfDay());
    second.lines = {DocLine{.itemId = soapId, .name = QStringLiteral("Soap"), .qty = 1, .rate = 40}};
    repo.saveDoc(second);

    // A new invoice of the old year whose date moves into April takes the new year's first number.
    auto april = fresh(DocType::sale);
    // A third sale on 31 March is offered INV-3; moved to 1 April it gets INV-1, the first number
    // of fy 2025-26.
    april->setDate(QDate(2025, 3, 31).startOfDay());
    EXPECT_EQ(april->doc().number, QStringLiteral("INV-3"));
    april->setDate(QDate(2025, 4, 1).startOfDay());
    EXPECT_EQ(april->doc().number, QStringLiteral("INV-1"));
    april->addItem(*repo.item(soapId));
    EXPECT_EQ(check(*april), std::nullopt);  // last year's INV-1 is not "already used"
    const QString id = saveAll(*april);
    EXPECT_EQ(repo.doc(id)->number, QStringLiteral("INV-1"));
    EXPECT_EQ(repo.doc(id)->fy, QStringLiteral("2025-26"));
    // Two documents now carry INV-1, one in each year.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE number = 'INV-1'")), 2);

    // Within the new year the number is taken.
    auto again = fresh(DocType::sale);
    // INV-1 typed on another April date clashes with the April invoice in the same year.
    again->setDate(QDate(2025, 4, 2).startOfDay());
    again->addItem(*repo.item(soapId));
    again->setNumber(QStringLiteral("INV-1"));
    const std::optional<SaveCheck> clash = check(*again);
    ASSERT_TRUE(clash);
    EXPECT_EQ(int(clash->step), int(Step::number));
}

} // namespace
