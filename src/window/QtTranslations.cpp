/*
 * Tries Qt's own translation folder, then the one beside the program, and installs the first
 * qtbase catalogue that loads for Simplified Chinese.
 */
#include "window/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrova {

bool LoadQtTranslations(QCoreApplication& application)
{
    // Where Qt keeps them (Debian's qt6-translations-l10n), else beside the program (the Windows folder).
    const QStringList places{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                             QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    for (const QString& place : places) {
        // The application is the parent, so an installed translator lives until the application
        // goes; one that loaded nothing is deleted at once.
        auto* translator = new QTranslator(&application);
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), place)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace kestrova
