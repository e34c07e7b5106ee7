/*
 * Tests ui::guard, which runs an action and, when it throws, reports the given prefix joined to
 * the reason and returns false, or returns true when it completes. GuardTest swaps in a sink that
 * collects messages and restores the previous sink afterwards; GuardToast uses no fixture, so the
 * message reaches the window as a label named toast_text.
 */
#include "core/errors.h"
#include "ui/guard.h"
#include "support/testenv.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the replaced sink so TearDown can put it back; the widget argument is ignored.
        previous = ui::setMessageSink([this](QWidget*, const QString& m) { messages.append(m); });
    }
    void TearDown() override { ui::setMessageSink(previous); }

    QStringList messages;
    ui::MessageSink previous;
};

TEST_F(GuardTest, NamesTheActionAndTheReason)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        QString expected;
    };
    // Known errors and std::exception give their own text as the reason; anything else, such as
    // throw 42, gets a fixed fallback.
    const std::vector<Case> cases{
        {"database", [] { throw DbError("UNIQUE constraint failed: parties.id", 1555); },
         "Could not save: UNIQUE constraint failed: parties.id"},
        {"validation", [] { throw ValidationError("Enter your business name"); },
         "Could not save: Enter your business name"},
        {"standard", [] { throw std::runtime_error("disk full"); }, "Could not save: disk full"},
        {"anything else", [] { throw 42; }, "Could not save: Something went wrong"},
    };
    QWidget screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case because each failure must add exactly one message.
        messages.clear();
        EXPECT_FALSE(ui::guard(&screen, "Could not save", c.action));
        EXPECT_EQ(messages, QStringList{c.expected});
    }
}

TEST_F(GuardTest, ACompletedActionShowsNothing)
{
    bool ran = false;
    EXPECT_TRUE(ui::guard(nullptr, "Could not save", [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(messages.isEmpty());
}

TEST(GuardToast, AFailedActionShowsItsMessageAsAnErrorToast)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    EXPECT_FALSE(ui::guard(&window, "Could not save", [] { throw ValidationError("Enter your business name"); }));
    const auto* text = window.findChild<QLabel*>(QStringLiteral("toast_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Could not save: Enter your business name"));
}

} // namespace
