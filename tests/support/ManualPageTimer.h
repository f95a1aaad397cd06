#pragma once

#include "search/PageTimer.h"

namespace kestrova {

// A page timer on virtual time: nothing ticks until the test moves the clock with advance(). The arming
// rules are those of PageTimer itself; only the countdown is replaced.
class ManualPageTimer : public PageTimer
{
    Q_OBJECT
public:
    using PageTimer::PageTimer;

    qint64 now() const { return m_now; }
    // Moves virtual time forward by `milliseconds`, firing every tick that falls due on the way, each at its
    // own moment. A tick handler may itself advance, disarm or re-arm.
    void advance(qint64 milliseconds);
    // Time left until the next tick, or -1 while no countdown runs.
    qint64 remaining() const { return m_counting ? m_deadline - m_now : -1; }
    // How many full countdowns have been started so far.
    int countdownsStarted() const { return m_started; }

protected:
    void startCountdown(int milliseconds) override;
    void stopCountdown() override;

private:
    qint64 m_now = 0;
    qint64 m_deadline = 0;
    bool m_counting = false;
    int m_started = 0;
};

} // namespace kestrova
