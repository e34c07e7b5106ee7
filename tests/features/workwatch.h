#pragma once

#include "ui/backgroundwrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

// What the window did while the long writes of ui::runWrite ran: the turns of its event loop (the ticks
// of a 1 ms timer), whether their dialog showed, the furthest its bar got (0 to 1000) and how often the
// bar was painted, all before the writes ended.
struct WorkSeen {
    int turns = 0;
    bool dialog = false;
    int progress = 0;
    int paints = 0;
};

inline WorkSeen watchWork(QWidget* window, int limitMs = 60000)
{
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    };
    WorkSeen seen;
    PaintCounter paints;
    QList<QProgressBar*> watched;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&seen] { ++seen.turns; });
    tick.start();
    QElapsedTimer clock;
    clock.start();
    while (ui::writesRunning() > 0 && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (auto* bar = window->findChild<QProgressBar*>(QStringLiteral("work_progress")); bar && ui::writesRunning() > 0) {
            seen.dialog = true;
            if (!watched.contains(bar)) {
                bar->installEventFilter(&paints);
                watched.append(bar);
            }
            seen.progress = std::max(seen.progress, bar->value());
        }
    }
    seen.paints = paints.count;
    return seen;
}

// Whether the window kept going while the work ran: the work dialog showed, its bar moved and was
// painted more than once, and the event loop turned meanwhile.
inline testing::AssertionResult keptPainting(const WorkSeen& seen)
{
    if (!seen.dialog)
        return testing::AssertionFailure() << "no work dialog showed";
    if (seen.turns <= 5)
        return testing::AssertionFailure() << "the event loop turned " << seen.turns << " times";
    if (seen.progress <= 0)
        return testing::AssertionFailure() << "the progress bar never moved";
    if (seen.paints <= 1)
        return testing::AssertionFailure() << "the progress bar was painted " << seen.paints << " times";
    return testing::AssertionSuccess();
}
