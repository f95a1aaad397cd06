#include "window/ResultListSaving.h"

#include "search/ResultFilter.h"
#include "search/ResultSaving.h"
#include "window/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

constexpr auto shownOnlyKey = "save/shownOnly";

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

bool usableFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !IsSystemFolder(folder);
}

} // namespace

std::optional<RowLayout> LayoutOfName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"txt")
        return RowLayout::Shown;
    if (suffix == u"tsv")
        return RowLayout::Tsv;
    if (suffix == u"jsonl")
        return RowLayout::Json;
    return std::nullopt;
}

bool IsSystemFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return false;
#else
    // Through links too: /dev/fd leads into /proc.
    const QFileInfo info(folder);
    const QString canonical = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    for (const QString& tree : {u"/proc"_s, u"/sys"_s, u"/dev"_s})
        if (canonical == tree || canonical.startsWith(tree + u'/'))
            return true;
    return false;
#endif
}

ResultListSaving::ResultListSaving(QWidget* window, Desktop& desktop, const ResultFilter& filter)
    : QObject(window), m_window(window), m_desktop(desktop), m_filter(filter)
{}

QString ResultListSaving::startFolder()
{
    // The folder last saved to; else (or when it is gone, or a system folder) the documents folder, then home.
    if (!usableFolder(m_folder))
        m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!usableFolder(m_folder))
        m_folder = QDir::homePath();
    return m_folder;
}

void ResultListSaving::save(const QString& name)
{
    const bool someHidden = m_filter.shownCount() < m_filter.totalCount();
    const bool shownOnlyBefore = m_settings && m_settings->value(shownOnlyKey, false).toBool();
    const std::optional<SaveChoice> choice = m_desktop.chooseSaveFile(
        m_window, QDir(startFolder()).filePath(fileNameOf(name) + QStringLiteral(".txt")), someHidden, shownOnlyBefore);
    if (!choice || choice->path.isEmpty() || !m_filter.results())
        return;
    m_folder = QFileInfo(choice->path).absolutePath();
    // The box can be changed only while a filter hides rows; only then is its state news.
    if (m_settings && someHidden && choice->shownOnly != shownOnlyBefore)
        m_settings->setValue(shownOnlyKey, choice->shownOnly);
    // The rows as they are at this moment: saving during a run saves what was found so far.
    QList<int> rows;
    if (choice->shownOnly) {
        rows = m_filter.shownRows();
    } else {
        rows.resize(m_filter.totalCount());
        for (int row = 0; row < rows.size(); ++row)
            rows[row] = row;
    }
    // A name typed with a known suffix says the format; the type selector only when it has none of them.
    const RowLayout layout = LayoutOfName(choice->path).value_or(choice->layout);
    const QString why = SaveRows(choice->path, layout, *m_filter.results(), rows);
    if (!why.isEmpty()) {
        m_desktop.showError(m_window,
                            QStringLiteral("无法保存列表到 %1\n%2").arg(QDir::toNativeSeparators(choice->path), why));
        return;
    }
    emit saved(rows.size(), choice->path);
}

} // namespace kestrova
