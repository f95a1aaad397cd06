#pragma once

#include <QObject>
#include <QString>

namespace kestrova {

// The texts of the status bar: the activity ("正在查询..." / "查询完毕..."), the tally, and beside them where
// the run stands ("正在载入 Bing 第2页 / 共5页", then how it ended) with how far it is over all its engines.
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
    // Where the run stands, or how the latest one ended; empty before the first search.
    QString runText() const { return m_runText; }
    // How far the run is over all its engines, 0 to 1000; -1 while no run is under way. Never goes back
    // within a run.
    int runPermille() const { return m_runPermille; }
    void setRun(const QString& text, int permille);

signals:
    void activityChanged(const QString& text);
    void detailChanged(const QString& detail);
    void tallyChanged(const QString& text);
    void runTextChanged(const QString& text);
    void runPermilleChanged(int permille);

private:
    QString m_activity;
    QString m_detail;
    QString m_tally;
    QString m_runText;
    int m_runPermille = -1;
};

} // namespace kestrova
