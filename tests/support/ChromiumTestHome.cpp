/*
 * Prepares the environment a Chromium process started by a test will inherit. prepare checks for a
 * browser, then has makeHome build a certificate database with certutil and point HOME at it.
 * Failures travel back as text, with an empty string for success, so that a test can show the
 * reason when it skips.
 */
#include "ChromiumTestHome.h"

#include "browser/ChromiumFinder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace kestrova::test {

namespace {

// Output and error streams are merged so that the message holds whatever the tool printed. A
// program that cannot start, crashes, exceeds a minute or exits with a nonzero code counts as
// failed.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return u"%1 failed: %2"_s.arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
    return {};
}

QString makeHome()
{
    // Static, so the folder outlasts this call and is removed when the process exits normally.
    static QTemporaryDir home;
    if (!home.isValid())
        return u"no temporary folder: "_s + home.errorString();
    const QString database = home.filePath(u".pki/nssdb"_s);
    if (!QDir().mkpath(database))
        return u"cannot make "_s + database;
    const QString certutil = QStandardPaths::findExecutable(u"certutil"_s);
    if (certutil.isEmpty())
        return u"certutil is not installed (Debian package libnss3-tools)"_s;
    const QString where = u"sql:"_s + database;
    if (QString error = run(certutil, {u"-N"_s, u"-d"_s, where, u"--empty-password"_s}); !error.isEmpty())
        return error;
    // The tests' certificate is its own CA and the server's certificate at once.
    if (QString error = run(certutil, {u"-A"_s, u"-d"_s, where, u"-n"_s, u"kestrova-test"_s, u"-t"_s, u"CP,,"_s,
                                       u"-i"_s, QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.crt")});
        !error.isEmpty())
        return error;
    // Set last, so a failure above leaves the process with its own HOME.
    qputenv("HOME", QFile::encodeName(home.path()));
#ifdef Q_OS_UNIX
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0)
        qputenv("KESTROVA_CHROMIUM_NO_SANDBOX", "1");
#endif
    return {};
}

} // namespace

bool ChromiumTestHome::browserInstalled()
{
    return !FindChromiumProgram().isEmpty();
}

QString ChromiumTestHome::notInstalledReason()
{
    return u"no Chromium-family browser is installed (chromium, chromium-browser or google-chrome)"_s;
}

QString ChromiumTestHome::prepare()
{
    if (!browserInstalled())
        return notInstalledReason();
    // Initialised once, so later calls return the first outcome, a failure included, without
    // trying again.
    static const QString error = makeHome();
    return error;
}

} // namespace kestrova::test
