#pragma once

#include <QObject>

class QTimer;

namespace kestrova {

// A timer with the classic rules the paging run relies on: setting the period it already has, or
// arming it while armed, leaves the running countdown alone; a different period while armed, or arming
// a disarmed timer, starts a full new countdown; disarming stops it. (QTimer restarts on every call.)
// A zero or negative period never ticks. The countdown itself is virtual so tests can drive it without a clock.
class PageTimer : public QObject
{
    Q_OBJECT
public:
    explicit PageTimer(QObject* parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void timeout();

protected:
    virtual void startCountdown(int milliseconds);
    virtual void stopCountdown();

private:
    void restartCountdown();

    int m_interval = 1000;
    bool m_enabled = false;
    QTimer* m_timer = nullptr;
};

} // namespace kestrova
