#include "window/UnreadableSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// A line QSettings' INI reader takes: it drops every other one without a word.
bool parsedLine(const QByteArray& logical)
{
    const QByteArray line = logical.trimmed();
    return line.isEmpty() || line.startsWith(';') || line.startsWith('[') || line.contains('=');
}

// QSettings' own verdict, read from a copy: a QSettings on the file itself may answer from what this
// process read of it before, without reading it again, and then finds no error.
bool hasFormatError(const QByteArray& contents)
{
    QTemporaryFile copy;
    if (!copy.open() || copy.write(contents) != contents.size() || !copy.flush())
        return false;
    copy.close();
    return QSettings(copy.fileName(), QSettings::IniFormat).status() == QSettings::FormatError;
}

} // namespace

bool SettingsReadBack(const QByteArray& contents)
{
    if (contents.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Bytes that are not UTF-8 come back as replacement characters.
    [[maybe_unused]] const QString decoded = utf8(contents);
    if (utf8.hasError())
        return false;
    // A line that ends in a backslash goes on in the next, as the reader joins them.
    QByteArray logical;
    for (QByteArray line : contents.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        logical += line;
        if (logical.endsWith('\\')) {
            logical.chop(1);
            continue;
        }
        if (!parsedLine(logical))
            return false;
        logical.clear();
    }
    return parsedLine(logical);
}

bool KeptInIniFile(const QSettings& settings)
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    return settings.format() == QSettings::IniFormat;
#else
    return settings.format() == QSettings::IniFormat || settings.format() == QSettings::NativeFormat;
#endif
}

bool SettingsFileReadsBack(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray contents = file.readAll();
    return !hasFormatError(contents) && SettingsReadBack(contents);
}

std::optional<SetAsideSettings> SetAsideUnreadableSettings(const QString& path, QDate today)
{
    if (SettingsFileReadsBack(path))
        return std::nullopt;
    const QString stem = path + u".unreadable-"_s + today.toString(Qt::ISODate);
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n);
    SetAsideSettings result;
    if (QFile moving(path); moving.rename(target))
        result.movedTo = target;
    else
        result.failure = moving.errorString();
    return result;
}

} // namespace kestrova
