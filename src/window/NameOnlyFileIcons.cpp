/*
 * Both overrides look up a file's MIME type by its name's extension and turn it into a themed icon
 * or a description; folders are left to Qt.
 */
#include "window/NameOnlyFileIcons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace kestrova {

namespace {

QMimeType typeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

QIcon NameOnlyFileIcons::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return icon(Folder);
    const QMimeType type = typeByName(info);
    // The type's own theme icon wins, then its generic one, then the provider's plain File icon.
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon(File)));
}

QString NameOnlyFileIcons::type(const QFileInfo& info) const
{
    // A folder's type is told without reading anything.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    return typeByName(info).comment();
}

} // namespace kestrova
