/*
 * Checks a page timer in two ways: on a hand-driven clock, where scripts of steps must give exact
 * tick moments, and on the real clock, where a short period must tick in a running event loop.
 * Each script row gets a fresh timer whose time starts at zero, so the expected ticks are absolute
 * moments.
 */
#include "ManualPageTimer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace kestrova;

class TestPageTimer : public QObject
{
    Q_OBJECT
private slots:
    void classicRules_data();
    void classicRules();
    void realCountdownTicksAndStops();
};

void TestPageTimer::classicRules_data()
{
    // A script of steps: "i<ms>" sets the period, "on" / "off" arms and disarms, "+<ms>" lets time pass.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<qint64>>("ticks");

    QTest::newRow("arming gives a full period, then a steady beat")
        << u"i3000 on +9000"_s << QList<qint64>{3000, 6000, 9000};
    QTest::newRow("default period before any is set") << u"on +2500"_s << QList<qint64>{1000, 2000};
    QTest::newRow("arming an armed timer keeps the countdown") << u"i3000 on +2000 on +1000"_s << QList<qint64>{3000};
    QTest::newRow("the same period keeps the countdown") << u"i3000 on +2000 i3000 +1000"_s << QList<qint64>{3000};
    // The restart falls at 2000, so the first tick comes at 2000 + 2000 = 4000. The script stops
    // at 5999, one millisecond before a second tick would be due.
    QTest::newRow("another period while armed restarts in full")
        << u"i3000 on +2000 i2000 +3999"_s << QList<qint64>{4000};
    QTest::newRow("disarming stops") << u"i3000 on +2000 off +5000"_s << QList<qint64>{};
    // Armed again at 2000 + 500 = 2500, the timer owes nothing to the first countdown: 2500 + 3000
    // = 5500.
    QTest::newRow("re-arming starts a full period") << u"i3000 on +2000 off +500 on +3000"_s << QList<qint64>{5500};
    QTest::newRow("a period set while disarmed waits for arming") << u"i5000 +100 on +5000"_s << QList<qint64>{5100};
    QTest::newRow("period zero never ticks") << u"i0 on +5000"_s << QList<qint64>{};
}

void TestPageTimer::classicRules()
{
    QFETCH(QString, script);
    QFETCH(QList<qint64>, ticks);

    ManualPageTimer timer;
    QList<qint64> fired;
    // The moment is read inside the signal, so one long advance must still show each tick at its
    // own time: +9000 gives 3000, 6000 and 9000.
    connect(&timer, &PageTimer::timeout, this, [&] { fired.append(timer.now()); });
    for (const QString& step : script.split(u' ')) {
        if (step == u"on")
            timer.setEnabled(true);
        else if (step == u"off")
            timer.setEnabled(false);
        else if (step.startsWith(u'i'))
            timer.setInterval(step.mid(1).toInt());
        else if (step.startsWith(u'+'))
            timer.advance(step.mid(1).toLongLong());
        else
            QFAIL(qPrintable(u"bad step "_s + step));
    }
    QCOMPARE(fired, ticks);
}

// The production countdown is a QTimer; check it is wired to timeout and stopped by disarming.
void TestPageTimer::realCountdownTicksAndStops()
{
    PageTimer timer;
    QSignalSpy spy(&timer, &PageTimer::timeout);
    timer.setInterval(5);
    timer.setEnabled(true);
    QVERIFY(spy.wait(5000));
    auto* countdown = timer.findChild<QTimer*>();
    // The lookup finds the countdown only if it is a child object of the timer; this check ends
    // the test before a null pointer could be used.
    QVERIFY(countdown);
    QVERIFY(countdown->isActive());
    QCOMPARE(countdown->interval(), 5);
    timer.setEnabled(false);
    QVERIFY(!countdown->isActive());
    timer.setInterval(7); // disarmed: a new period does not start it
    QVERIFY(!countdown->isActive());
}

QTEST_GUILESS_MAIN(TestPageTimer)
#include "tst_pagetimer.moc"
