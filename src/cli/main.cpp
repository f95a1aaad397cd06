/*
 * Turns the command line into one outcome and an exit status. Help, version and the engine list
 * are printed at once, a usage error or an unusable setup ends with 2, and otherwise a page replay
 * or a search session runs in the event loop until its ended signal supplies the status. Results
 * and messages go through separate writers, on stdout and stderr.
 */
#include "cli/EngineList.h"
#include "cli/FindCommandLine.h"
#include "cli/FindSession.h"
#include "cli/LineWriter.h"
#include "cli/PageReplay.h"
#include "cli/ProcessSignals.h"
#include "cli/TrustedCertificates.h"
#include "search/engines/EngineRegistry.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kestrova::cli;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"kestrova-find"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    LineWriter out(fileno(stdout));
    LineWriter messages(fileno(stderr));

    // A definition file the registry refused is said at every start, never silently passed over.
    const kestrova::EngineRegistry& registry = kestrova::EngineRegistry::instance();
    FindCommandLine commandLine(QStringLiteral(KESTROVA_SEARCH_HOST));
    const FindCommandLine::Result parsed = commandLine.parse(QCoreApplication::arguments());
    // So these lines come before a usage error or a run; the outcomes that only print a text go
    // without them.
    if (parsed != FindCommandLine::Result::Help && parsed != FindCommandLine::Result::Version &&
        parsed != FindCommandLine::Result::ListEngines)
        for (const kestrova::DefinitionRefusal& refusal : registry.refused())
            messages.write(RefusalLine(refusal).toUtf8());
    switch (parsed) {
    case FindCommandLine::Result::Help:
        // Status 1 tells a calling script that the text could not be written.
        return out.write(commandLine.helpText().toUtf8()) ? 0 : 1;
    case FindCommandLine::Result::Version:
        return out.write((u"kestrova-find "_s + QCoreApplication::applicationVersion() + u'\n').toUtf8()) ? 0 : 1;
    case FindCommandLine::Result::UsageError:
        messages.write(
            (u"kestrova-find: "_s + commandLine.errorText() + u"\nTry 'kestrova-find --help' for more information.\n"_s)
                .toUtf8());
        return 2;
    case FindCommandLine::Result::ListEngines:
        return out.write(EngineListText(registry).toUtf8()) ? 0 : 1;
    case FindCommandLine::Result::Run:
        break;
    }
    // The engine asked for stands on a file that was refused: the user's own definition is not what would
    // run, so nothing runs.
    if (!registry.refusedFor(commandLine.options().engine).isEmpty())
        return 2;
    if (!TrustCertificatesFromEnvironment()) {
        messages.write("kestrova-find: SSL_CERT_FILE names no file of PEM certificates.\n");
        return 2;
    }

    IgnoreBrokenPipe();
    // A reference into commandLine, which is declared earlier in main and so outlives the replay
    // or session given these options.
    const FindOptions& options = commandLine.options();
    if (!options.fromFile.isEmpty()) {
        PageReplay replay(options, out, messages);
        QObject::connect(&replay, &PageReplay::ended, &application, [](int status) { QCoreApplication::exit(status); });
        // Queued because exit() has no effect before exec() is running: a replay that ended during
        // a direct call would leave the loop waiting forever.
        QMetaObject::invokeMethod(&replay, &PageReplay::start, Qt::QueuedConnection);
        return QCoreApplication::exec();
    }
    FindSession session(options, out, messages, !options.quiet && messages.isTerminal());
    // Declared after the session, so it is destroyed first and cannot signal a session that is
    // gone. The replay branch has returned by now without one, so Ctrl+C keeps its default effect
    // there.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupted, &session, &FindSession::interrupt);
    QObject::connect(&session, &FindSession::ended, &application, [](int status) { QCoreApplication::exit(status); });
    // From inside the loop, so that a run which ends at once can still end it.
    QMetaObject::invokeMethod(&session, &FindSession::start, Qt::QueuedConnection);
    return QCoreApplication::exec();
}
