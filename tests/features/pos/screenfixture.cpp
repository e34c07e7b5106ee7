/*
 * Runs the counter screen inside the whole application for tests. The constructor creates a
 * business and selects it, and every later item or settings call is tied to its id. Helpers find
 * the screen, the top overlay and the toast by object name. Settling drains pending work, waits,
 * then drains again, so refreshes started by typing or by a settings change have run before a test
 * looks.
 */
#include "screenfixture.h"

#include "ui/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

PosScreenTest::PosScreenTest()
{
    // The business is created before it is selected, and bizId is kept for stocked and
    // setSettings.
    bizId = app.repo->createBusiness(Business{.name = QStringLiteral("Test Traders"), .stateCode = QStringLiteral("27")});
    app.state->businessId().select(bizId);
    AppFixture::settle();
}

pos::PosScreen* PosScreenTest::open(int width, int height)
{
    app.open(width, QStringLiteral("/pos"), height);
    settle();
    return screen();
}

pos::PosScreen* PosScreenTest::screen() const
{
    return app.find<pos::PosScreen>(QStringLiteral("pos_screen"));
}

Item PosScreenTest::stocked(Item item, double opening)
{
    item.businessId = bizId;
    const QString id = app.repo->saveItem(item, OpeningStock{.openingStock = opening});
    return *app.repo->item(id);
}

void PosScreenTest::setSettings(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    JsonMap m;
    for (const auto& [k, v] : values)
        m.insert(QString::fromLatin1(k), v);
    app.repo->updateSettings(bizId, m);
    settle();
}

void PosScreenTest::type(const QString& text, bool enter)
{
    QLineEdit* edit = screen()->searchEdit();
    QTest::keyClicks(edit, text);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
}

QString PosScreenTest::toastText() const
{
    // Only a toast label whose parent has a non-empty object name counts; labels with the same
    // name under an unnamed parent are skipped.
    for (QLabel* l : app.window->findChildren<QLabel*>(QStringLiteral("toast_text")))
        if (l->parentWidget() && !l->parentWidget()->objectName().isEmpty())
            return l->text();
    return {};
}

ui::Overlay* PosScreenTest::top() const
{
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    // Returns null when no overlay is open, so callers can check top() against nullptr.
    return open.isEmpty() ? nullptr : open.last();
}

void PosScreenTest::settle(int ms)
{
    AppFixture::settle();
    // The first settle runs what is already queued, the wait lets timers such as the typing pause
    // fire, and the second settle handles what those timers queued.
    QTest::qWait(ms);
    AppFixture::settle();
}
