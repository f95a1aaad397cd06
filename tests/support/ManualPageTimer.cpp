/*
 * Steps a virtual clock from deadline to deadline, emitting each tick synchronously inside
 * advance().
 */
#include "ManualPageTimer.h"

namespace kestrova {

void ManualPageTimer::advance(qint64 milliseconds)
{
    const qint64 target = m_now + milliseconds;
    while (m_counting && m_deadline <= target) {
        m_now = m_deadline;
        // Set the next deadline before emitting, so that a handler's stop or restart is not
        // overwritten.
        m_deadline += interval();
        emit timeout();
    }
    // A handler's nested advance() may already have passed the target; time must not go back.
    if (m_now < target)
        m_now = target;
}

void ManualPageTimer::startCountdown(int milliseconds)
{
    m_deadline = m_now + milliseconds;
    m_counting = true;
    ++m_started;
}

void ManualPageTimer::stopCountdown()
{
    m_counting = false;
}

} // namespace kestrova
