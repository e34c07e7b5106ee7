#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>

namespace ui {

// Runs work on a pool thread, so drawing pages or building a file never freezes the window, and hands
// its result, or the message of what it threw, to done on the UI thread: unless owner is gone by then,
// so a closed screen gets no late answer. work must not touch widgets or the database (a connection
// may not cross threads: reads go through a BackgroundReader). On an error the result is T's default.
template <class T>
void runOffThread(QObject* owner, std::function<T()> work, std::function<void(T result, const QString& error)> done)
{
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<T>();
        QString error;
        try {
            *result = work();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            qApp,
            [guard, result, error, done] {
                if (guard)
                    done(std::move(*result), error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ui
