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
    QString tally() const { return m_tally; }
    void setActivity(const QString& text);
    void setTally(const QString& text);

signals:
    void activityChanged(const QString& text);
    void tallyChanged(const QString& text);

private:
    QString m_activity;
    QString m_tally;
};

} // namespace kestrova
