#pragma once

#include "search/RowText.h"

#include <QObject>
#include <QString>

#include <optional>

class QSettings;
class QWidget;

namespace kestrova {

class Desktop;
class ResultFilter;

// "保存列表...": asks the desktop's save dialog where and in which format, writes the rows found so far
// (or only those the filter shows, when the dialog says so) and says a failure with the path and the reason.
// The folder last saved to is offered again for the life of the window; the box "只保存显示的行" is
// remembered in the settings, when the window has them.
class ResultListSaving : public QObject
{
    Q_OBJECT
public:
    ResultListSaving(QWidget* window, Desktop& desktop, const ResultFilter& filter);

    // Where the box's state is kept between runs; nothing: it starts unticked each time.
    void rememberIn(QSettings* settings) { m_settings = settings; }
    // Runs the whole save; `name` is the file name offered (the query), without a suffix.
    void save(const QString& name);

signals:
    // A save went through: `rows` lines are in the file at `path`.
    void saved(int rows, const QString& path);

private:
    QString startFolder();

    QWidget* m_window;
    Desktop& m_desktop;
    const ResultFilter& m_filter;
    QSettings* m_settings = nullptr;
    QString m_folder;
};

// The format a file's name asks for: its suffix .txt, .tsv or .jsonl (letter case ignored); nothing for
// any other name.
std::optional<RowLayout> LayoutOfName(const QString& path);

// Whether a folder lies in the system's own trees (/proc, /sys, /dev), where a file dialog may hang reading
// what is not a file and where no list belongs. Never on Windows.
bool IsSystemFolder(const QString& folder);

} // namespace kestrova
