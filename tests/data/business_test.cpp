/*
 * Tests creating, saving, listing and auditing businesses through the repository of a fresh
 * fixture database per test or case. Creation is checked for the rows it adds (one cash account, a
 * main store, twelve expense categories, one audit line), for extra UPI and bank accounts, and for
 * leaving nothing behind when it fails. Settings updates are checked to merge keys, to refuse
 * values that have no JSON form before anything is written, and to round-trip lists and maps. The
 * fixture's change counter `t.changes` is reset before each step whose notifications are counted.
 */
#include "core/errors.h"
#include "support/fixtures.h"

#include <QDateTime>

#include <limits>

#include <gtest/gtest.h>

namespace {

// Returns the first column of every row as a string, in result order; an empty result gives an
// empty list. Each row must have at least one column, since front() is taken unchecked.
QStringList column(Db& db, const QString& sql, const QVariantList& args = {})
{
    QStringList out;
    for (const Row& r : db.query(sql, args))
        out << r.columns().front().second.toString();
    return out;
}

// The table name is pasted into the SQL text, so it is only for the fixed table names these tests
// pass.
qint64 count(Db& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

TEST(Businesses, NewBusinessGetsCashAccountMainStoreCategoriesAndOneAuditLine)
{
    fixtures::TestDb t;
    const QString id = t.repo.createBusiness(Business{.name = QStringLiteral("Kirana")});
    // The whole creation, with all its inserted rows, counts as a single change notification.
    EXPECT_EQ(t.changes, 1);

    const QList<Account> accounts = t.repo.accounts(id);
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].name, QStringLiteral("Cash in hand"));
    EXPECT_EQ(accounts[0].kind, QStringLiteral("cash"));
    EXPECT_TRUE(accounts[0].isDefault);

    const QList<Godown> godowns = t.repo.godowns(id);
    ASSERT_EQ(godowns.size(), 1);
    EXPECT_EQ(godowns[0].name, QStringLiteral("Main store"));
    EXPECT_TRUE(godowns[0].isDefault);
    EXPECT_EQ(t.repo.defaultGodownId(id), godowns[0].id);

    // Ordering by rowid checks the order in which the categories were inserted, not only which
    // ones exist.
    EXPECT_EQ(column(*t.db, QStringLiteral("SELECT name FROM expense_categories WHERE business_id = ? ORDER BY rowid"), {id}),
              (QStringList{"Rent", "Salary", "Electricity", "Internet & Phone", "Transport", "Packaging", "Repairs",
                           "Marketing", "Office supplies", "Bank charges", "Tea & Snacks", "Other"}));

    const Rows log = t.repo.auditLog(id);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][u"entity"].toString(), QStringLiteral("business"));
    EXPECT_EQ(log[0][u"entity_id"].toString(), id);
    EXPECT_EQ(log[0][u"action"].toString(), QStringLiteral("create"));
    EXPECT_EQ(log[0][u"summary"].toString(), QStringLiteral("Business Kirana created"));
}

TEST(Businesses, UpiAndBankDetailsGiveTheirOwnAccounts)
{
    struct Case {
        const char* name;
        Business business;
        QStringList accounts; // "kind:name", in list order
    };
    // An empty UPI id or empty bank account number adds no account, exactly as if it were absent.
    // A bank without a bank name gets the name "Bank", and extra accounts follow the cash account
    // in list order.
    const std::vector<Case> cases = {
        {"empty upi id", Business{.name = "A", .upiId = QString("")}, {"cash:Cash in hand"}},
        {"upi id", Business{.name = "A", .upiId = QString("shop@upi")}, {"cash:Cash in hand", "upi:UPI"}},
        {"bank without name", Business{.name = "A", .bankAccount = QString("1234")}, {"cash:Cash in hand", "bank:Bank"}},
        {"bank with name",
         Business{.name = "A", .bankName = QString("State Bank"), .bankAccount = QString("1234"), .bankIfsc = QString("SBIN0001")},
         {"cash:Cash in hand", "bank:State Bank"}},
        {"empty bank account", Business{.name = "A", .bankName = QString("State Bank"), .bankAccount = QString("")},
         {"cash:Cash in hand"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TestDb t;
        const QString id = t.repo.createBusiness(c.business);
        QStringList got;
        for (const Account& a : t.repo.accounts(id))
            got << a.kind + ':' + a.name;
        EXPECT_EQ(got, c.accounts);
    }

    // All details given at once: the bank row must carry the number and IFSC, and it is not the
    // default account.
    fixtures::TestDb t;
    const QString id = t.repo.createBusiness(Business{.name = "A", .upiId = QString("shop@upi"), .bankName = QString("SBI"),
                                                      .bankAccount = QString("99"), .bankIfsc = QString("SBIN0001"),
                                                      .bankBranch = QString("Fort"), .accountHolder = QString("R")});
    const auto bank = t.db->one("SELECT * FROM accounts WHERE business_id = ? AND kind = 'bank'", {id});
    ASSERT_TRUE(bank);
    EXPECT_EQ((*bank)[u"account_no"].toString(), QStringLiteral("99"));
    EXPECT_EQ((*bank)[u"ifsc"].toString(), QStringLiteral("SBIN0001"));
    EXPECT_EQ((*bank)[u"is_default"].toLongLong(), 0);
    const auto upi = t.db->one("SELECT * FROM accounts WHERE business_id = ? AND kind = 'upi'", {id});
    ASSERT_TRUE(upi);
    EXPECT_EQ((*upi)[u"upi_id"].toString(), QStringLiteral("shop@upi"));
}

TEST(Businesses, CreateIgnoresAGivenIdAndKeepsTheFields)
{
    fixtures::TestDb t;
    Business b{.id = QStringLiteral("given-id"), .name = QStringLiteral("Kirana"), .gstin = QStringLiteral("27AAPFU0939F1ZV")};
    b.settings.insert(QStringLiteral("round_off"), true);
    const QString id = t.repo.createBusiness(b);
    EXPECT_NE(id, QStringLiteral("given-id"));
    EXPECT_FALSE(t.repo.business(QStringLiteral("given-id")));
    const auto stored = t.repo.business(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(stored->settings, b.settings);
}

TEST(Businesses, FailedCreateLeavesNoRowAndNoNotification)
{
    fixtures::TestDb t;
    // Aborting the audit insert makes one step of creation fail. The loop below shows that every
    // earlier insert was rolled back with it.
    t.db->exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    t.changes = 0;
    EXPECT_THROW(t.repo.createBusiness(Business{.name = "A", .upiId = QString("a@upi"), .bankAccount = QString("1")}),
                 DbError);
    for (const char* table : {"businesses", "accounts", "godowns", "expense_categories", "audit_log"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(*t.db, table), 0);
    }
    EXPECT_EQ(t.changes, 0);
    // A depth of zero means the failed creation left no transaction open.
    EXPECT_EQ(t.db->depth(), 0);
}

TEST(Businesses, UpdateSettingsMergesKeys)
{
    fixtures::TestDb t;
    Business b{.name = QStringLiteral("Kirana")};
    b.settings.insert(QStringLiteral("round_off"), true);
    b.settings.insert(QStringLiteral("prefix_sale"), QStringLiteral("KIR"));
    const QString id = t.repo.createBusiness(b);
    t.changes = 0;

    JsonMap patch;
    patch.insert(QStringLiteral("round_off"), false);
    // Stored as qint64 because 0xFF112233 is 4279313971, past the range of a 32-bit int.
    patch.insert(QStringLiteral("accent_color"), qint64(0xFF112233));
    t.repo.updateSettings(id, patch);
    EXPECT_EQ(t.changes, 1);

    const Business stored = *t.repo.business(id);
    // Keys already present keep their place and take the new value; new keys are appended after
    // them.
    EXPECT_EQ(stored.settings.keys(), (QStringList{"round_off", "prefix_sale", "accent_color"}));
    EXPECT_FALSE(stored.roundOff());
    EXPECT_EQ(stored.get(QStringLiteral("prefix_sale"), QString()), QStringLiteral("KIR"));
    EXPECT_EQ(stored.accentColor(), qint64(0xFF112233));

    // A patch for an unknown business id is refused rather than creating anything.
    EXPECT_THROW(t.repo.updateSettings(QStringLiteral("no-such-business"), patch), ValidationError);
}

TEST(Businesses, UpdateSettingsRefusesValuesWithoutJsonFormBeforeWriting)
{
    fixtures::TestDb t;
    Business b{.name = QStringLiteral("Kirana")};
    b.settings.insert(QStringLiteral("round_off"), true);
    const QString id = t.repo.createBusiness(b);
    // Reading updated_at as well as settings shows that a refused patch does not even touch the
    // row's timestamp.
    const auto storedRow = [&] {
        return t.db->query(QStringLiteral("SELECT settings, updated_at FROM businesses WHERE id = ?"), {id}).front();
    };
    const Row before = storedRow();
    t.changes = 0;

    struct Case {
        const char* name;
        QVariant value;
    };
    // Dates, bytes, infinity and NaN have no JSON form. The last two cases show that the check
    // also looks inside lists and maps.
    const std::vector<Case> cases{
        {"a date", QDate(2024, 4, 1)},
        {"a date and time", QDateTime(QDate(2024, 4, 1), QTime(10, 30))},
        {"bytes", QByteArray("\x01\x02")},
        {"an infinite number", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"a date inside a list", QVariantList{1, QDate(2024, 4, 1)}},
        {"a date inside a map", QVariantMap{{QStringLiteral("from"), QDate(2024, 4, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonMap patch;
        // A valid key rides along with the bad one, so the test proves the whole patch is refused,
        // not just the bad key.
        patch.insert(QStringLiteral("round_off"), false);
        patch.insert(QStringLiteral("odd"), c.value);
        try {
            t.repo.updateSettings(id, patch);
            ADD_FAILURE() << "saved";
        } catch (const TypeError& e) {
            // The error names the offending key in double quotes.
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"odd\""))) << e.what();
        }
        EXPECT_EQ(storedRow(), before);
        EXPECT_EQ(t.changes, 0);
    }

    // Lists and maps of JSON values are stored and read back as they were given.
    JsonMap patch;
    patch.insert(QStringLiteral("tags"), QVariantList{QStringLiteral("a"), 2, 2.5, true, QVariant::fromValue(nullptr)});
    patch.insert(QStringLiteral("limits"), QVariantMap{{QStringLiteral("max"), 3}});
    t.repo.updateSettings(id, patch);
    // round_off is still true because every patch above was refused. The new keys follow it in
    // insertion order, with null and mixed numbers kept as given.
    EXPECT_EQ(t.repo.business(id)->settings.toJsonText(),
              QStringLiteral(R"({"round_off":true,"tags":["a",2,2.5,true,null],"limits":{"max":3}})"));
}

TEST(Businesses, SaveRewritesTheRowAndListsLeaveOutDeleted)
{
    fixtures::TestDb t;
    const QString first = t.repo.createBusiness(Business{.name = QStringLiteral("First")});
    const QString second = t.repo.createBusiness(Business{.name = QStringLiteral("Second")});
    Business b = *t.repo.business(first);
    b.city = QStringLiteral("Pune");
    t.changes = 0;
    // Saving an existing business rewrites its row and counts as one change notification.
    t.repo.saveBusiness(b);
    EXPECT_EQ(t.changes, 1);
    EXPECT_EQ(t.repo.business(first)->city, QStringLiteral("Pune"));

    QStringList names;
    for (const Business& x : t.repo.businesses())
        names << x.name;
    EXPECT_EQ(names, (QStringList{"First", "Second"}));

    // A soft-deleted business leaves the list returned by businesses(), but business(id) still
    // finds it by id.
    t.db->softDelete(QStringLiteral("businesses"), first);
    names.clear();
    for (const Business& x : t.repo.businesses())
        names << x.name;
    EXPECT_EQ(names, QStringList{"Second"});
    ASSERT_TRUE(t.repo.business(first));
    EXPECT_EQ(t.repo.business(first)->name, QStringLiteral("First"));
    EXPECT_FALSE(t.repo.business(QStringLiteral("missing")));
    EXPECT_EQ(t.repo.business(second)->name, QStringLiteral("Second"));
}

TEST(Businesses, AuditLogIsTheBusinesssNewestThousandRows)
{
    fixtures::TestDb t;
    const QString a = t.repo.createBusiness(Business{.name = QStringLiteral("A")});
    const QString b = t.repo.createBusiness(Business{.name = QStringLiteral("B")});
    t.changes = 0;
    // Running 1005 audit calls inside one transaction gives a single commit notification, as the
    // check below expects.
    t.db->tx([&] {
        for (int i = 0; i < 1005; ++i)
            t.repo.audit(a, "party", QString::number(i), "edit", QStringLiteral("line %1").arg(i));
    });
    // An audit line with an empty business id is stored with a NULL business_id, as the last check
    // shows.
    t.repo.audit(QString(), "business", "x", "create", "no business");
    EXPECT_EQ(t.changes, 1); // the commit; audit alone never notifies

    const Rows log = t.repo.auditLog(a);
    ASSERT_EQ(log.size(), 1000);
    EXPECT_EQ(log.front()[u"summary"].toString(), QStringLiteral("line 1004"));
    for (const Row& r : log)
        ASSERT_EQ(r[u"business_id"].toString(), a);
    // Business B's log holds only its own creation line, none of A's 1005 lines.
    EXPECT_EQ(t.repo.auditLog(b).size(), 1);
    EXPECT_TRUE(t.db->scalar("SELECT business_id FROM audit_log WHERE entity_id = 'x'").isNull());
}

} // namespace
