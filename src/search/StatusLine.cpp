/*
 * Keeps the status texts and run figure, storing each new value before its signal and staying
 * silent on repeats.
 */
#include "search/StatusLine.h"

namespace kestrova {

void StatusLine::setActivity(const QString& text, const QString& detail)
{
    // Handled before the early return below, so a new detail is announced even under an unchanged
    // activity text.
    if (detail != m_detail) {
        m_detail = detail;
        emit detailChanged(m_detail);
    }
    if (text == m_activity)
        return;
    m_activity = text;
    emit activityChanged(m_activity);
}

void StatusLine::setTally(const QString& text)
{
    if (text == m_tally)
        return;
    m_tally = text;
    emit tallyChanged(m_tally);
}

void StatusLine::setRun(const QString& text, int permille)
{
    if (text != m_runText) {
        m_runText = text;
        emit runTextChanged(m_runText);
    }
    // Tested apart from the text: 300 to 400 under the same text emits only this signal.
    if (permille != m_runPermille) {
        m_runPermille = permille;
        emit runPermilleChanged(m_runPermille);
    }
}

} // namespace kestrova
