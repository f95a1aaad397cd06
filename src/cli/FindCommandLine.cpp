/*
 * Declares the options of kestrova-find, checks what was typed and turns it into m_options. The
 * constructor builds the options, with help texts and defaults drawn partly from the engine
 * registry. parse() then answers with a Result: the informational requests come first, next the
 * values common to all runs, and last the rules that differ between a saved page and a live
 * search. It stops at the first problem and leaves the message in m_error. helpText() is Qt's help
 * with the program name tidied and the exit statuses added.
 */
#include "cli/FindCommandLine.h"

#include "browser/BrowserKind.h"
#include "search/EncodeQuery.h"
#include "search/engines/EngineRegistry.h"

#include <QCoreApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

namespace {

// The window's speed texts, and the English words a keyboard without Chinese input can type.
QString speedText(const QString& value)
{
    static const std::pair<QString, QString> speeds[] = {
        {u"fast"_s, u"极快"_s}, {u"medium"_s, u"中等"_s}, {u"slow"_s, u"很慢"_s}};
    for (const auto& [word, text] : speeds) {
        // The Chinese text has to match exactly, the English word in any case: both "FAST" and
        // "极快" give "极快".
        if (value == text || value.compare(word, Qt::CaseInsensitive) == 0)
            return text;
    }
    // An empty result is how parse() recognises an unknown speed.
    return {};
}

// A host (and port) that makes a well-formed search address with nothing else in it.
bool isSearchHost(const QString& host)
{
    const QUrl address(SearchAddress(host, {}), QUrl::StrictMode);
    return address.isValid() && !address.host().isEmpty() && address.userInfo().isEmpty() &&
           address.path() == u"/search"_s;
}

// The engines as --engine takes them: "name (display name), ...", the default first.
QString engineChoices()
{
    QStringList choices;
    for (const EngineEntry& entry : EngineRegistry::instance().engines())
        choices << u"%1 (%2)"_s.arg(entry.definition.name, entry.definition.displayName);
    return choices.join(u", "_s);
}

// Used for the refusal in parse() when no engine matches the saved page's address.
QString knownHosts()
{
    QStringList hosts;
    for (const EngineEntry& entry : EngineRegistry::instance().engines())
        hosts << entry.definition.host;
    return hosts.join(u", "_s);
}

} // namespace

// Members are initialised in the order the class declares them. m_parser has to come before m_help
// and m_version, which call it, and m_defaultHost after m_host, whose help text reads defaultHost
// before it is moved away.
FindCommandLine::FindCommandLine(QString defaultHost)
    : m_help(m_parser.addHelpOption()), m_version(m_parser.addVersionOption()),
      m_speed({u"s"_s, u"speed"_s},
              u"Pace between result pages: 极快 (fast, 2 s), 中等 (medium, 3 s) or 很慢 (slow, 5 s). Default: 中等."_s,
              u"speed"_s, u"中等"_s),
      m_pages({u"p"_s, u"pages"_s},
              u"Load at most <n> result pages of each engine, the first included. Default: every page it queues, up "
              "to the engine's limit."_s,
              u"n"_s),
      m_format({u"f"_s, u"format"_s}, u"Print rows as lines (as the window lists them), tsv or json. Default: tsv."_s,
               u"format"_s, u"tsv"_s),
      m_urls({u"u"_s, u"urls"_s}, u"Print the addresses only, one a line. Default: off (rows as --format says)."_s),
      m_host(u"host"_s,
             u"Ask this search host instead of each engine's own; every engine of the run asks it. Default: the "
             "engine's own (%1 for %2)."_s.arg(defaultHost, EngineRegistry::instance().defaultName()),
             u"host"_s),
      m_quiet(
          {u"q"_s, u"quiet"_s},
          u"Print no progress or status on a terminal's standard error. Default: off (progress shown on a terminal)."_s),
      m_engine(
          {u"e"_s, u"engine"_s},
          u"Search with one engine: %1, or all of them one after another; --engines lists them. Default: %2."_s.arg(
              engineChoices(), EngineRegistry::instance().defaultName()),
          u"engine"_s, EngineRegistry::instance().defaultName()),
      m_engines(u"engines"_s, u"List every engine (name, display name, where it comes from, version, date) and "
                              "every definition file that was refused."_s),
      m_explain(u"explain"_s,
                u"With --from-file: say what each rule of the engine's definition found on the page. Default: off."_s),
      m_fromFile(u"from-file"_s,
                 u"Harvest this saved result page (a regular file of at most 8 MiB) instead of searching, as if served "
                 "from --address; loads nothing. Default: none (search the engine)."_s,
                 u"page"_s),
      m_address(u"address"_s, u"The address the saved page was served from (with --from-file). Default: none."_s,
                u"url"_s),
      m_pager(u"pager"_s,
              u"With --from-file: print the result page addresses it would load next, not its rows. Default: off."_s),
      m_browser(u"browser"_s,
                u"Load the pages with chromium (the system's, running their scripts) or light (no scripts). Default: "
                "as the window does (its stored choice, else chromium when one is installed)."_s,
                u"kind"_s),
      m_defaultHost(std::move(defaultHost))
{
    m_parser.setApplicationDescription(u"Finds software download pages for the words given, as the Kestrova window "
                                       "does, and prints each one as it is found."_s);
    // An option missing from this list would be rejected by the parser as unknown. Help and
    // version are absent because the initialiser list has already added them.
    m_parser.addOptions({m_speed, m_pages, m_format, m_urls, m_host, m_quiet, m_engine, m_engines, m_fromFile,
                         m_address, m_pager, m_explain, m_browser});
    m_parser.addPositionalArgument(u"words"_s, u"The query: the words joined by one blank."_s, u"words..."_s);
}

// m_options is complete only when the result is Run: a refusal leaves it partly filled, and the
// informational results do not touch it.
FindCommandLine::Result FindCommandLine::parse(const QStringList& arguments)
{
    const auto refuse = [this](const QString& why) {
        m_error = why;
        return Result::UsageError;
    };
    // Unlike process(), QCommandLineParser's parse() neither exits nor acts on --help and
    // --version, so the lines below do that. An unknown option is refused even when --help stands
    // beside it.
    if (!m_parser.parse(arguments))
        return refuse(m_parser.errorText());
    // Qt's --help-all adds the options Qt itself reads, and kestrova-find takes none of those.
    if (m_parser.isSet(m_help) || m_parser.isSet(u"help-all"_s))
        return Result::Help;
    if (m_parser.isSet(m_version))
        return Result::Version;
    // Like help and version, this returns before any value is checked, so "--engines --speed
    // nonsense" still lists the engines.
    if (m_parser.isSet(m_engines))
        return Result::ListEngines;

    // Starts from the defaults, since pageLimit, browser, fromFile and address are assigned only
    // when their options call for it. A second parse would otherwise keep the values of the first.
    m_options = {};
    m_options.query = m_parser.positionalArguments().join(u' ');
    m_options.quiet = m_parser.isSet(m_quiet);

    // value() falls back on the option's default, so without --speed this looks up 中等.
    m_options.speedText = speedText(m_parser.value(m_speed));
    if (m_options.speedText.isEmpty())
        return refuse(
            u"Unknown speed '%1': use 极快, 中等, 很慢 or fast, medium, slow."_s.arg(m_parser.value(m_speed)));

    if (m_parser.isSet(m_pages)) {
        bool number = false;
        m_options.pageLimit = m_parser.value(m_pages).toInt(&number);
        // Both tests are needed: "3x" and a number too large for an int fail the conversion, while
        // "0" and "-2" convert but are below 1.
        if (!number || m_options.pageLimit < 1)
            return refuse(
                u"--pages takes a whole number of pages, 1 or more, not '%1'."_s.arg(m_parser.value(m_pages)));
    }

    const QString format = m_parser.value(m_format);
    if (format == u"lines"_s)
        m_options.format = RowFormat::Lines;
    else if (format == u"tsv"_s)
        m_options.format = RowFormat::Tsv;
    else if (format == u"json"_s)
        m_options.format = RowFormat::Json;
    else
        return refuse(u"Unknown format '%1': use lines, tsv or json."_s.arg(format));
    if (m_parser.isSet(m_urls)) {
        // The test is whether --format was typed, as its value is never empty. "--urls --format
        // tsv" is therefore refused although tsv is the default.
        if (m_parser.isSet(m_format))
            return refuse(u"--urls and --format cannot be used together."_s);
        m_options.format = RowFormat::Urls;
    }

    m_options.searchHost = m_parser.isSet(m_host) ? m_parser.value(m_host) : m_defaultHost;
    // searchHost is filled in either way, so this flag is what tells a typed host from the
    // default, even when the two are equal.
    m_options.hostGiven = m_parser.isSet(m_host);
    // The default host passes through the same check as a typed one.
    if (!isSearchHost(m_options.searchHost))
        return refuse(u"'%1' is not a host name (with an optional port)."_s.arg(m_options.searchHost));

    const EngineRegistry& registry = EngineRegistry::instance();
    m_options.engine = m_parser.value(m_engine);
    // "all" is accepted beside the registry's names. Without --engine the value is the registry's
    // default name.
    if (!registry.entry(m_options.engine) && m_options.engine != allEngines)
        return refuse(u"Unknown engine '%1': use %2 or all."_s.arg(m_options.engine, registry.names().join(u", "_s)));

    if (m_parser.isSet(m_browser)) {
        m_options.browser = m_parser.value(m_browser);
        // The kind is parsed only to check it; m_options keeps the text. Without --browser the
        // field stays as the reset left it.
        if (!parseBrowserKind(m_options.browser))
            return refuse(u"Unknown browser '%1': use chromium or light."_s.arg(m_options.browser));
    }

    // Read before the branch because both sides need them: a saved page may have one of the two, a
    // live search neither.
    m_options.pager = m_parser.isSet(m_pager);
    m_options.explain = m_parser.isSet(m_explain);
    if (m_parser.isSet(m_fromFile)) {
        m_options.fromFile = m_parser.value(m_fromFile);
        const QUrl address(m_parser.value(m_address), QUrl::StrictMode);
        // This also catches a missing --address: its value is then empty, and an empty QUrl is not
        // valid.
        if (!address.isValid() || (address.scheme() != u"http"_s && address.scheme() != u"https"_s) ||
            address.host().isEmpty())
            return refuse(u"--from-file needs --address with the http(s) address the page was served from."_s);
        // A saved page is read by one engine's rules, so "all" has no meaning here.
        if (m_options.engine == allEngines)
            return refuse(u"--from-file reads a page of one engine: name it with --engine %1."_s.arg(
                registry.names().join(u", "_s)));
        // Asks whether the option was typed, because its value would be the default engine even
        // for a page from another one. An engine that was named is taken as it is, without
        // comparing its host to the address.
        if (!m_parser.isSet(m_engine)) {
            // The page's engine is the one whose host served it.
            m_options.engine = registry.nameForHost(address.host());
            if (m_options.engine.isEmpty())
                return refuse(u"No engine serves %1: give --engine, or an --address on one of %2."_s.arg(address.host(),
                                                                                                         knownHosts()));
        }
        if (m_options.pager && m_options.explain)
            return refuse(u"--pager and --explain cannot be used together."_s);
        // Keeps the text as typed; the parsed QUrl served for the checks and the host lookup.
        m_options.address = m_parser.value(m_address);
        return Result::Run; // no words: the page is the search
    }
    // Only live searches get this far, and these three options would have no effect on them.
    if (m_parser.isSet(m_address) || m_options.pager || m_options.explain)
        return refuse(u"--address, --pager and --explain go with --from-file."_s);
    // Blanks alone would go to the engine as a search for nothing.
    if (m_options.query.trimmed().isEmpty())
        return refuse(u"No words to search for: give the query as words after the options."_s);
    return Result::Run;
}

QString FindCommandLine::helpText() const
{
    // Qt names the program as it was started, a whole path from a build folder; its name reads better.
    QString text = m_parser.helpText();
    const QStringList arguments = QCoreApplication::arguments();
    const QString usage = u"Usage: "_s;
    // Only the name right after "Usage: " is replaced, and only if it equals the first argument. A
    // path such as "/build/kestrova-find" becomes the application name, while help text that
    // begins in another way is left alone.
    if (!arguments.isEmpty() && text.startsWith(usage + arguments.first()))
        text.replace(usage.size(), arguments.first().size(), QCoreApplication::applicationName());
    return text + u"\nExit status:\n"
                  "  0    the run ended normally, also when it found nothing (with --engine all: any\n"
                  "       engine answered with results)\n"
                  "  1    the first result page did not load, the search could not start or the engine\n"
                  "       answered with something other than results (with --engine all: none did);\n"
                  "       a saved page that cannot be read or is too large; rows that cannot be written\n"
                  "  2    the options were refused, no words (or blanks only) were given, SSL_CERT_FILE\n"
                  "       names no PEM certificates, or --from-file names no regular file\n"
                  "  130  interrupted (Ctrl+C)\n"
                  "  141  the reader of the output went away (a closed pipe)\n"_s;
}

} // namespace kestrova::cli
