#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

class QSettings;

namespace kestrova {

// Whether QSettings reads this INI text back as it stands, so that writing it again loses nothing: no format
// error, every line blank, a comment, a [section] or a key=value, and all of it text (UTF-8, no NUL). A
// user's notes between our keys and binary content both fail it. Keys of other programs or versions are
// fine: QSettings keeps what it does not know.
bool SettingsReadBack(const QByteArray& contents);

// The same for the file at `path`, QSettings' own verdict included; a file that is missing or cannot be read
// at all reads back as nothing, which is fine.
bool SettingsFileReadsBack(const QString& path);

// Whether these settings live in an INI file, the only kind looked at here: on Windows and macOS the
// native store is the registry or a property list, which Qt reads and writes whole.
bool KeptInIniFile(const QSettings& settings);

// A settings file that was moved aside: where to (empty when it could not be moved), and why not.
struct SetAsideSettings
{
    QString movedTo;
    QString failure;
};

// Moves the settings file at `path` aside to "<path>.unreadable-<today>" (then "-2", "-3"... when taken)
// when QSettings cannot read it back as written, so that nothing written later overwrites the user's lines.
// Nothing happens, and nothing is returned, for a file that reads back, one that is missing or one that
// cannot be read at all (those mean the defaults, as always).
std::optional<SetAsideSettings> SetAsideUnreadableSettings(const QString& path, QDate today);

} // namespace kestrova
