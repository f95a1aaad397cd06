#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace kestrova::cli {

// How each result row is printed.
enum class RowFormat { Lines, Tsv, Json, Urls };

// What a run from the terminal is asked to do.
struct FindOptions
{
    QString query;
    QString speedText; // as the window's speed selector shows it: 极快, 中等 or 很慢
    int pageLimit = 0; // 0: every page the first one queues
    RowFormat format = RowFormat::Tsv;
    QString searchHost;
    bool hostGiven = false; // --host: every engine of the run asks that host
    QString engine;         // a name of the engine registry, or "all"
    QString fromFile;       // a saved result page to harvest offline instead of searching
    QString address;        // the address that page was served from
    bool pager = false;     // print the addresses the page would queue next instead of its rows
    bool explain = false;   // say what each rule of the definition found on the page
    bool quiet = false;
};

// kestrova-find's options and words, read the way every Qt tool reads them.
class FindCommandLine
{
public:
    enum class Result { Run, Help, Version, ListEngines, UsageError };

    explicit FindCommandLine(QString defaultHost);

    // `arguments` starts with the program's name, as QCoreApplication::arguments() gives it.
    Result parse(const QStringList& arguments);
    const FindOptions& options() const { return m_options; }
    // Why the arguments were refused, in one line.
    QString errorText() const { return m_error; }
    // The options with their defaults, under the program's name, and the exit statuses.
    QString helpText() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_speed;
    QCommandLineOption m_pages;
    QCommandLineOption m_format;
    QCommandLineOption m_urls;
    QCommandLineOption m_host;
    QCommandLineOption m_quiet;
    QCommandLineOption m_engine;
    QCommandLineOption m_engines;
    QCommandLineOption m_explain;
    QCommandLineOption m_fromFile;
    QCommandLineOption m_address;
    QCommandLineOption m_pager;
    QString m_defaultHost;
    FindOptions m_options;
    QString m_error;
};

} // namespace kestrova::cli
