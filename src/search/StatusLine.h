#pragma once

#include <QObject>
#include <QString>

namespace kestrova {

// The two texts of the status bar: the activity ("正在查询..." / "查询完毕...") and the tally.
class StatusLine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QString activity() const { return m_activity; }
    // The whole story behind the activity text, when there is more to say (why a page failed); else empty.
    QString detail() const { return m_detail; }
    QString tally() const { return m_tally; }
    // Sets the activity text; the detail goes with it, so an activity set without one clears it.
    void setActivity(const QString& text, const QString& detail = {});
    void setTally(const QString& text);

signals:
    void activityChanged(const QString& text);
    void detailChanged(const QString& detail);
    void tallyChanged(const QString& text);

private:
    QString m_activity;
    QString m_detail;
    QString m_tally;
};

} // namespace kestrova
