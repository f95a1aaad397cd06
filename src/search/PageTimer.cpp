/*
 * Runs a repeating countdown that starts over only on a real change of period or armed state; both
 * setters start it through restartCountdown, which drives the two virtual hooks.
 */
#include "search/PageTimer.h"

#include <QTimer>

namespace kestrova {

PageTimer::PageTimer(QObject* parent) : QObject(parent) {}

void PageTimer::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    if (m_enabled)
        restartCountdown();
}

void PageTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_enabled)
        restartCountdown();
    else
        stopCountdown();
}

void PageTimer::restartCountdown()
{
    // Stopped first so that changing an armed timer's period to 0 also ends the old countdown.
    stopCountdown();
    // A period of zero never ticks, as with the classic timer.
    if (m_interval > 0)
        startCountdown(m_interval);
}

void PageTimer::startCountdown(int milliseconds)
{
    if (!m_timer) {
        // Made once and kept, so timeout is connected a single time.
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &PageTimer::timeout);
    }
    m_timer->start(milliseconds);
}

void PageTimer::stopCountdown()
{
    if (m_timer)
        m_timer->stop();
}

} // namespace kestrova
