/*
 * Turns the arguments of a terminal run into a FindOptions, or into a reason for refusing them.
 * The constructor declares the options to the Qt parser with their defaults; parse() then checks
 * the values one after another and stops at the first bad one. A caller reads options() after Run
 * and errorText() after UsageError; the other results leave options() as it was.
 */
#include "cli/FindCommandLine.h"

#include "search/EncodeQuery.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

namespace {

// The window's speed texts, and the English words a keyboard without Chinese input can type.
QString speedText(const QString& value)
{
    static const std::pair<QString, QString> speeds[] = {
        {u"fast"_s, u"极快"_s}, {u"medium"_s, u"中等"_s}, {u"slow"_s, u"很慢"_s}};
    // The Chinese text has to match exactly, the English word in any case: 极快 and FAST both give
    // 极快. An empty result means the value is neither.
    for (const auto& [word, text] : speeds) {
        if (value == text || value.compare(word, Qt::CaseInsensitive) == 0)
            return text;
    }
    return {};
}

// A host (and port) that makes a well-formed search address with nothing else in it.
bool isSearchHost(const QString& host)
{
    // The host is tried inside a real search address, so whatever spills out of the host part
    // shows up elsewhere: user@host leaves user info, and a slash changes the path.
    const QUrl address(SearchAddress(host, {}), QUrl::StrictMode);
    return address.isValid() && !address.host().isEmpty() && address.userInfo().isEmpty() &&
           address.path() == u"/search"_s;
}

} // namespace

// Members are initialized in the order the class declares them: m_parser has to exist before it
// can add the help and version options, and the text of m_host reads defaultHost before
// m_defaultHost moves it away.
FindCommandLine::FindCommandLine(QString defaultHost)
    : m_help(m_parser.addHelpOption()), m_version(m_parser.addVersionOption()),
      m_speed({u"s"_s, u"speed"_s},
              u"Pace between result pages: 极快 (fast, 2 s), 中等 (medium, 3 s) or 很慢 (slow, 5 s)."_s, u"speed"_s,
              u"中等"_s),
      m_pages({u"p"_s, u"pages"_s}, u"Load at most <n> result pages, the first included (default: all it queues)."_s,
              u"n"_s),
      m_format({u"f"_s, u"format"_s}, u"Print rows as lines (as the window lists them), tsv or json."_s, u"format"_s,
               u"tsv"_s),
      m_urls({u"u"_s, u"urls"_s}, u"Print the addresses only, one a line."_s),
      m_host(u"host"_s, u"Ask this search host instead of %1."_s.arg(defaultHost), u"host"_s),
      m_quiet({u"q"_s, u"quiet"_s}, u"Print no progress or status on a terminal's standard error."_s),
      m_defaultHost(std::move(defaultHost))
{
    m_parser.setApplicationDescription(u"Finds software download pages for the words given, as the Kestrova window "
                                       "does, and prints each one as it is found."_s);
    m_parser.addOptions({m_speed, m_pages, m_format, m_urls, m_host, m_quiet});
    m_parser.addPositionalArgument(u"words"_s, u"The query: the words joined by one blank."_s, u"words..."_s);
}

FindCommandLine::Result FindCommandLine::parse(const QStringList& arguments)
{
    const auto refuse = [this](const QString& why) {
        m_error = why;
        return Result::UsageError;
    };
    if (!m_parser.parse(arguments))
        return refuse(m_parser.errorText());
    // Help and version win over a bad value checked further down, such as an unknown speed, but
    // not over an option the parser itself rejects.
    if (m_parser.isSet(m_help))
        return Result::Help;
    if (m_parser.isSet(m_version))
        return Result::Version;

    m_options = {};
    m_options.query = m_parser.positionalArguments().join(u' ');
    m_options.quiet = m_parser.isSet(m_quiet);

    m_options.speedText = speedText(m_parser.value(m_speed));
    if (m_options.speedText.isEmpty())
        return refuse(
            u"Unknown speed '%1': use 极快, 中等, 很慢 or fast, medium, slow."_s.arg(m_parser.value(m_speed)));

    if (m_parser.isSet(m_pages)) {
        // toInt() clears the flag for text that is no number and for one too large for an int. An
        // explicit 0 is refused because 0 in pageLimit stands for no limit.
        bool number = false;
        m_options.pageLimit = m_parser.value(m_pages).toInt(&number);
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
        // isSet() tells a format the user typed from the tsv default, which value() returns either
        // way.
        if (m_parser.isSet(m_format))
            return refuse(u"--urls and --format cannot be used together."_s);
        m_options.format = RowFormat::Urls;
    }

    m_options.searchHost = m_parser.isSet(m_host) ? m_parser.value(m_host) : m_defaultHost;
    if (!isSearchHost(m_options.searchHost))
        return refuse(u"'%1' is not a host name (with an optional port)."_s.arg(m_options.searchHost));
    if (m_options.query.isEmpty())
        return refuse(u"No words to search for: give the query as words after the options."_s);
    return Result::Run;
}

} // namespace kestrova::cli
