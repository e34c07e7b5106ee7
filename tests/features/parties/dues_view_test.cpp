/*
 * Tests the parties dues view, which lists parties who owe or are owed, with a summary card, age
 * buckets and per-row actions. The Dues fixture writes customer bills and a payment plus a
 * purchase from the fixture supplier. It builds a DuesView on the app state and actions and shows
 * it in the window in place of the router's view. Tests read figures from named labels and tap
 * bucket widgets and list rows. They check how the side switch, the bucket filter and notified
 * database writes change what is listed.
 */
#include "parties_fixture.h"

#include "core/calc.h"
#include "features/parties/dues_view.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/kpicard.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using parties::DuesView;

QString daysAgo(int days)
{
    // Dates are relative to today, so bill ages stay the same on any run.
    return calc::ymd(QDate::currentDate().addDays(-days));
}

// Three customers owing money of different ages, one without a phone, and a supplier to pay.
class Dues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Worked figures: the customer with a phone has 600 billed 100 days ago and 400 billed 10
        // days ago, less 300 paid five days ago, so 700 is due. The customer without a phone owes
        // 1000 from 45 days ago, giving 1,700 to collect. The 2500 purchase is the only amount on
        // the pay side.
        ravi = customer(QStringLiteral("Ravi"), QStringLiteral("9000000001"));
        bill(ravi, 100, 600);
        bill(ravi, 10, 400);
        fixtures::insertPayment(*app.db, app.bizId, {.date = daysAgo(5), .partyId = ravi, .amount = 300});
        meena = customer(QStringLiteral("Meena"), std::nullopt);
        bill(meena, 45, 1000);
        fixtures::insertDoc(*app.db, app.bizId, {.type = QStringLiteral("purchase"), .date = daysAgo(20), .partyId = app.supplierId, .total = 2500});
        // The onOpen callback records opened party ids so tests can check row taps and quick
        // actions.
        view = new DuesView(*app.state, *app.actions);
        view->setOnOpen([this](const QString& id) { opened.append(id); });
        app.window->layout()->addWidget(view);
        // Hiding the router's view leaves the dues view as the shown widget, and processEvents
        // lets it read and lay out before a test starts.
        app.router->view()->hide();
        QCoreApplication::processEvents();
    }
    QString customer(const QString& name, std::optional<QString> phone)
    {
        return app.repo.saveParty(Party{.businessId = app.bizId, .name = name, .phone = phone});
    }
    void bill(const QString& id, int age, double total)
    {
        fixtures::insertDoc(*app.db, app.bizId, {.date = daysAgo(age), .partyId = id, .total = total});
    }
    // Figures may sit in a FitLabel or a plain QLabel, so the FitLabel is tried first.
    [[nodiscard]] QString text(const char* name) const
    {
        if (auto* fit = view->findChild<FitLabel*>(QString::fromLatin1(name)))
            return fit->text();
        return view->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    [[nodiscard]] QStringList listed() const
    {
        QStringList names;
        for (const parties::DueRow& row : view->listedRows())
            names.append(row.party.name);
        return names;
    }
    [[nodiscard]] QString bucketAmount(int bucket) const
    {
        return view->findChild<QWidget*>(QStringLiteral("bucket_%1").arg(bucket))->findChild<FitLabel*>()->text();
    }
    void tapBucket(int bucket)
    {
        QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("bucket_%1").arg(bucket)), Qt::LeftButton);
    }
    [[nodiscard]] QRect rowRect(int row) const { return view->list()->visualRect(view->list()->model()->index(row, 0)); }
    // Returns an empty string when no empty state is present, otherwise all its label texts joined
    // with |.
    [[nodiscard]] QString emptyTitle() const
    {
        auto* empty = view->findChild<EmptyState*>(QStringLiteral("dues_empty"));
        if (!empty)
            return {};
        QStringList texts;
        for (auto* l : empty->findChildren<QLabel*>())
            texts.append(l->text());
        return texts.join(u'|');
    }

    PartiesApp app;
    QString ravi, meena;
    DuesView* view = nullptr;
    QStringList opened;
};

TEST_F(Dues, CardTotalsBucketsAndRowsOfTheCollectSide)
{
    EXPECT_EQ(text("dues_caption"), QStringLiteral("Total to collect"));
    EXPECT_EQ(text("dues_total"), QStringLiteral("₹1,700.00"));
    EXPECT_EQ(text("dues_count"), QStringLiteral("2 parties"));
    // The 300 paid is set against the oldest bill. Bucket 3 holds 600 - 300 = 300 from 100 days,
    // bucket 0 the 400 from 10 days and bucket 1 the 1000 from 45 days.
    EXPECT_EQ(bucketAmount(0), QStringLiteral("₹400"));
    EXPECT_EQ(bucketAmount(1), QStringLiteral("₹1,000"));
    EXPECT_EQ(bucketAmount(2), QStringLiteral("₹0"));
    EXPECT_EQ(bucketAmount(3), QStringLiteral("₹300"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Meena"), QStringLiteral("Ravi")}));
    EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("dues_remind_all"))->isVisible());

    // "Remind all" works through the listed rows that have a phone: Ravi alone.
    app.click(view, QStringLiteral("dues_remind_all"));
    ASSERT_NE(app.topOverlay(), nullptr);
    EXPECT_EQ(app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_title"))->text(), QStringLiteral("Remind all · 1/1"));
    EXPECT_EQ(app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_name"))->text(), QStringLiteral("Ravi"));
    app.topOverlay()->dismiss();

    const parties::DueRow& r = view->listedRows()[1];
    EXPECT_EQ(parties::dueTileInfo(r), QStringLiteral("Oldest: 100 days · 9000000001"));
    // Weights are parts of a thousand of the 700 due: 400/700 gives 571 for bucket 0 and 300/700
    // gives 429 for bucket 3.
    EXPECT_EQ(parties::ageBarWeights(r), (QList<std::pair<int, int>>{{0, 571}, {3, 429}}));
}

TEST_F(Dues, BucketFilterKeepsTheCardAndSideSwitchClearsIt)
{
    // A bucket filter narrows the list, but the card keeps the whole side's total and party count.
    tapBucket(3);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Ravi")});
    EXPECT_EQ(text("dues_total"), QStringLiteral("₹1,700.00"));
    EXPECT_EQ(text("dues_count"), QStringLiteral("2 parties"));
    tapBucket(2);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(emptyTitle(), QStringLiteral("Nothing in this age group|Credit sales that are not fully paid show up here."));
    // Tapping the active bucket again clears the filter and removes the empty state.
    tapBucket(2);
    EXPECT_EQ(view->bucketFilter(), std::nullopt);
    EXPECT_EQ(listed().size(), 2);
    EXPECT_EQ(emptyTitle(), QString());

    tapBucket(1);
    // Switching to the pay side clears the filter, changes the caption and count, lists the
    // supplier and hides Remind all.
    QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("dues_pay")), Qt::LeftButton);
    EXPECT_EQ(view->bucketFilter(), std::nullopt);
    EXPECT_EQ(text("dues_caption"), QStringLiteral("Total to pay"));
    EXPECT_EQ(text("dues_count"), QStringLiteral("1 party"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Bharat Supplies")});
    EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("dues_remind_all"))->isVisible());
}

TEST_F(Dues, RowTapOpensAndRowButtonFollowsTheSide)
{
    QListView* list = view->list();
    // A tap inside the row but away from its button opens that party.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(1).topLeft() + QPoint(30, 10));
    EXPECT_EQ(opened, QStringList{ravi});

    // Meena has no phone: her reminder button does nothing.
    const QPoint meenaButton = parties::DueTileDelegate::buttonRect(rowRect(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, meenaButton);
    EXPECT_EQ(app.topOverlay(), nullptr);
    // Nor does that press count as a tap on the row: no party is opened.
    EXPECT_EQ(opened, QStringList{ravi});

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parties::DueTileDelegate::buttonRect(rowRect(1)).center());
    ui::Overlay* sheet = app.topOverlay();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("reminder_sheet")), nullptr);
    sheet->dismiss();
    QCoreApplication::processEvents();

    // On the pay side the same button goes to a new outgoing payment for that party instead of a
    // reminder.
    view->setReceivable(false);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parties::DueTileDelegate::buttonRect(rowRect(0)).center());
    EXPECT_EQ(app.router->location(), QStringLiteral("/money/payment/new?dir=out&party=") + app.supplierId);
}

TEST_F(Dues, RefreshesAfterAWriteAndShowsTheEmptyStates)
{
    // Each helper write shows up after processEvents. Paying 1000 clears one customer; paying 700
    // clears the other, and the collect side then shows its empty state with Remind all hidden.
    fixtures::insertPayment(*app.db, app.bizId, {.date = daysAgo(0), .partyId = meena, .amount = 1000});
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Ravi")});
    EXPECT_EQ(text("dues_count"), QStringLiteral("1 party"));

    fixtures::insertPayment(*app.db, app.bizId, {.date = daysAgo(0), .partyId = ravi, .amount = 700});
    QCoreApplication::processEvents();
    EXPECT_EQ(emptyTitle(), QStringLiteral("No dues to collect|Credit sales that are not fully paid show up here."));
    EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("dues_remind_all"))->isVisible());

    // The supplier's 2500 paid out empties the pay side, which has its own empty message.
    fixtures::insertPayment(*app.db, app.bizId, {.direction = QStringLiteral("out"), .date = daysAgo(0), .partyId = app.supplierId, .amount = 2500});
    QCoreApplication::processEvents();
    view->setReceivable(false);
    EXPECT_EQ(emptyTitle(), QStringLiteral("Nothing to pay|Unpaid purchase bills show up here."));
}

TEST_F(Dues, SideAndBucketFilterWhatWasReadUntilTheNextWrite)
{
    // A bill written without telling anyone: only a notified write makes the book read again.
    const QString asha = customer(QStringLiteral("Asha"), QStringLiteral("9000000003"));
    QCoreApplication::processEvents();
    // The final false keeps this insert from being announced. The side switch and bucket tap below
    // only filter rows already read, so the 5000 bill stays unseen.
    app.db->insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), app.bizId}, {QStringLiteral("type"), QStringLiteral("sale")},
                                                 {QStringLiteral("date"), daysAgo(120)}, {QStringLiteral("party_id"), asha},
                                                 {QStringLiteral("total"), 5000.0}, {QStringLiteral("status"), QStringLiteral("open")}},
                   false);
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("Meena"), QStringLiteral("Ravi")}));
    view->setReceivable(false);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Bharat Supplies")});
    view->setReceivable(true);
    tapBucket(3);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Ravi")});
    EXPECT_EQ(bucketAmount(3), calc::inr(300, false));

    // A notified payment of 1 makes the view read again while keeping the bucket 3 filter. That
    // bucket now holds the 5000 from 120 days plus the 300, so 5,300, and the 45-day debt stays
    // out of it.
    fixtures::insertPayment(*app.db, app.bizId, {.date = daysAgo(0), .partyId = meena, .amount = 1});
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Asha"), QStringLiteral("Ravi")}));
    EXPECT_EQ(bucketAmount(3), calc::inr(5300, false));
}

TEST_F(Dues, SecondaryClickOpensQuickActionsWhoseOpenIsTheRowsOpen)
{
    QListView* list = view->list();
    const QPoint at = rowRect(1).topLeft() + QPoint(30, 10);
    // Emitting the context menu signal stands for a secondary click on row 1. The quick actions'
    // open calls the same onOpen callback as a row tap.
    Q_EMIT list->customContextMenuRequested(at);
    ASSERT_NE(app.topOverlay(), nullptr);
    app.click(app.topOverlay(), QStringLiteral("quick_open"));
    EXPECT_EQ(opened, QStringList{ravi});

    // setSelectedId marks only the matching row as selected in the list model.
    view->setSelectedId(ravi);
    auto* model = static_cast<parties::DueListModel*>(list->model());
    EXPECT_TRUE(model->isSelected(1));
    EXPECT_FALSE(model->isSelected(0));
}

} // namespace
