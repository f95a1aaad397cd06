#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace kestrova {

class Desktop;
class ResultFilter;

// "保存列表...": asks the desktop's save dialog where and in which format, writes the rows found so far
// (or only those the filter shows, when the dialog says so) and says a failure with the path and the reason.
// The folder last saved to is offered again for the life of the window.
class ResultListSaving : public QObject
{
    Q_OBJECT
public:
    ResultListSaving(QWidget* window, Desktop& desktop, const ResultFilter& filter);

    // Runs the whole save; `name` is the file name offered (the query), without a suffix.
    void save(const QString& name);

private:
    QWidget* m_window;
    Desktop& m_desktop;
    const ResultFilter& m_filter;
    QString m_folder;
};

} // namespace kestrova
