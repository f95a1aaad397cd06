#include "window/ResultListSaving.h"

#include "search/ResultFilter.h"
#include "search/ResultSaving.h"
#include "window/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

namespace kestrova {

namespace {

// A file name made of the query: characters no file system takes become blanks.
QString fileNameOf(const QString& query)
{
    QString name = query.simplified();
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u' ';
    name = name.simplified();
    return name.isEmpty() || name.startsWith(u'.') ? QStringLiteral("Kestrova") : name;
}

} // namespace

ResultListSaving::ResultListSaving(QWidget* window, Desktop& desktop, const ResultFilter& filter)
    : QObject(window), m_window(window), m_desktop(desktop), m_filter(filter)
{}

void ResultListSaving::save(const QString& name)
{
    // The documents folder at first, when there is one; then the folder last saved to.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        m_folder = QDir::homePath();
    const bool someHidden = m_filter.shownCount() < m_filter.totalCount();
    const std::optional<SaveChoice> choice = m_desktop.chooseSaveFile(
        m_window, QDir(m_folder).filePath(fileNameOf(name) + QStringLiteral(".txt")), someHidden);
    if (!choice || choice->path.isEmpty() || !m_filter.results())
        return;
    m_folder = QFileInfo(choice->path).absolutePath();
    // The rows as they are at this moment: saving during a run saves what was found so far.
    QList<int> rows;
    if (choice->shownOnly) {
        rows = m_filter.shownRows();
    } else {
        rows.resize(m_filter.totalCount());
        for (int row = 0; row < rows.size(); ++row)
            rows[row] = row;
    }
    const QString why = SaveRows(choice->path, choice->layout, *m_filter.results(), rows);
    if (!why.isEmpty())
        m_desktop.showError(m_window,
                            QStringLiteral("无法保存列表到 %1\n%2").arg(QDir::toNativeSeparators(choice->path), why));
}

} // namespace kestrova
