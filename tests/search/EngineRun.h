#pragma once

#include "ManualPageTimer.h"
#include "browser/NetworkBrowser.h"
#include "search/EngineProfile.h"
#include "search/SearchSession.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

namespace kestrova::test {

// A search session on the real browser, on one engine pointed at a local https engine, its timer ticked by
// the test. Header only, as the engine tests share it.
struct EngineRun
{
    SearchSession session{std::make_unique<NetworkBrowser>(), std::make_unique<ManualPageTimer>()};
    ManualPageTimer& timer = static_cast<ManualPageTimer&>(session.timer());
    QAbstractItemModelTester tester{&session.results(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy completed{&session.browser(), &WebBrowser::DownloadComplete};
    QSignalSpy ended{&session.run(), &SearchRun::runEnded};
    QSignalSpy offered{&session.run(), &SearchRun::browserOfferChanged};
    QStringList errors;

    EngineRun(std::unique_ptr<EngineProfile> profile, const QString& host)
    {
        profile->setHost(host);
        session.run().setEngine(std::move(profile));
        session.run().setSpeedTextSource([] { return QStringLiteral("极快"); });
        QObject::connect(&session, &SearchSession::errorReported, &session,
                         [this](const QString& message) { errors << message; });
    }

    // Ticks until the run has ended, each tick waiting for the page it loads.
    bool runToTheEnd()
    {
        for (int tick = 0; tick < 20 && ended.isEmpty(); ++tick) {
            const qsizetype before = completed.count();
            timer.advance(2000);
            if (ended.isEmpty() && !QTest::qWaitFor([&] { return completed.count() > before; }, 30'000))
                return false;
        }
        return !ended.isEmpty();
    }
    RunOutcome outcome() const { return ended.first().first().value<RunOutcome>(); }
};

} // namespace kestrova::test
