#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

/// Handles events until `condicion` holds or `ms` milliseconds have passed; whether it holds.
///
/// QTest::qWaitFor and the QTRY_ macros sleep 10 ms between rounds of events, and the QTRY_
/// macros look at their condition only every 50 ms: a recording waited on that way gets its
/// answers and its timer's ticks at most once a round, and each wait takes at least a round.
/// This one sleeps only inside the event loop, woken by any event and at least every
/// millisecond, so what it waits on runs at its own pace and it returns as soon as the
/// condition holds. Deferred deletions run in between, as in QTest::qWait.
template <typename Condicion> bool esperarQue(Condicion condicion, int ms = 5000)
{
    if (condicion())
        return true;
    const QDeadlineTimer plazo(ms);
    // For conditions that no event tells, such as a file another process writes.
    QTimer despertador;
    despertador.start(1);
    while (!condicion()) {
        if (plazo.hasExpired())
            return condicion();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

/// QTRY_VERIFY_WITH_TIMEOUT and QTRY_COMPARE_WITH_TIMEOUT, waiting through esperarQue().
#define ESPERAR_VERIFY(expr, ms)                                                                   \
    do {                                                                                           \
        static_cast<void>(esperarQue([&] { return bool(expr); }, ms));                             \
        QVERIFY(expr);                                                                             \
    } while (false)

#define ESPERAR_COMPARE(expr, esperado, ms)                                                        \
    do {                                                                                           \
        static_cast<void>(esperarQue([&] { return (expr) == (esperado); }, ms));                   \
        QCOMPARE(expr, esperado);                                                                  \
    } while (false)
