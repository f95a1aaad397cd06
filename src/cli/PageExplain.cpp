/*
 * Builds one text report about a page the session has already walked. ExplainPage has the
 * session's markup engine read the browser's page again, step by step, and then appends what the
 * run itself left behind: the page queue and the rows. It therefore has to run after the walk,
 * while the browser still holds the page.
 */
#include "cli/PageExplain.h"

#include "cli/RowFormat.h"
#include "search/SearchSession.h"
#include "search/engines/EngineRegistry.h"
#include "search/engines/MarkupEngine.h"

#include <QDir>

#include <exception>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

namespace {

// How many items, addresses and rows are shown one by one; the rest are counted.
constexpr int shownAtMost = 5;

QString kindName(PageKind kind)
{
    switch (kind) {
    case PageKind::Results:
        return u"results"_s;
    case PageKind::NoResults:
        return u"no results"_s;
    case PageKind::Challenge:
        return u"check"_s;
    case PageKind::EmptySkeleton:
        return u"empty"_s;
    }
    // With no default label, a compiler that checks enum switches can point out a kind added
    // later; until it has a case, it prints as an empty name.
    return {};
}

QString pagesFrom(PageSource source)
{
    switch (source) {
    case PageSource::Pager:
        return u"pager"_s;
    case PageSource::Built:
        return u"built"_s;
    case PageSource::Both:
        return u"both"_s;
    }
    return {};
}

// Takes the full count, not the remainder: 8 gives "... and 3 more", 5 or fewer give nothing.
QString more(qsizetype count)
{
    return count > shownAtMost ? u"  ... and %1 more\n"_s.arg(count - shownAtMost) : QString();
}

} // namespace

QString ExplainPage(SearchSession& session, const QUrl& address)
{
    const auto* engine = dynamic_cast<const MarkupEngine*>(&session.run().engine());
    // Only a MarkupEngine carries a definition. The pointer cast gives null for any other engine,
    // and the report is then this single line.
    if (!engine)
        return u"the engine has no definition to explain\n"_s;
    const EngineDefinition& definition = engine->definition();
    const EngineEntry* entry = EngineRegistry::instance().entry(definition.name);
    const WebBrowser& browser = session.browser();
    QString text;
    text += u"engine: %1 (%2), %3, version %4 of %5\n"_s.arg(
        definition.name, definition.displayName,
        entry && !entry->origin.isEmpty() ? QDir::toNativeSeparators(entry->origin) : u"built-in"_s, definition.version,
        definition.updated.toString(Qt::ISODate));
    text += u"page: %1 (page %2 by pages.key \"%3\")\n"_s.arg(address.toString(QUrl::FullyEncoded))
                .arg(engine->pageNumberOf(address))
                .arg(definition.pageKey);
    // The text grows as each step succeeds, so a throw keeps what was already written, and the
    // queue and rows below still follow.
    try {
        const QList<int> counts = engine->itemCounts(browser);
        text += u"results.items:\n"_s;
        // Counts and definition entries are paired by index, so itemCounts() must not return more
        // numbers than there are entries in results.items.
        for (qsizetype i = 0; i < counts.size(); ++i)
            text += u"  %1: %2 found\n"_s.arg(definition.results.items.at(i)).arg(counts.at(i));
        const QList<ResultItem> items = engine->items(browser);
        text += u"results.titleLinks (%1): %2 items hold one\n"_s.arg(definition.results.titleLinks.join(u", "_s))
                    .arg(items.size());
        const QHash<QString, QString> targets = engine->trueAddresses(browser);
        qsizetype redirects = 0;
        qsizetype told = 0;
        QString shown;
        // linkTarget() has three outcomes here: the href itself for a direct link, an empty string
        // when the page does not tell the target, and otherwise the true address.
        for (const ResultItem& item : items) {
            const QString target = engine->linkTarget(item.href, address, targets);
            if (target == item.href)
                continue; // a direct link: nothing to read
            told += target.isEmpty() ? 0 : 1;
            // The counter must advance for each redirect, shown or not. With 7 redirects of which
            // 6 have a target, the report says "6 of 7", lists five and ends with "... and 2
            // more".
            if (redirects++ < shownAtMost)
                shown += u"  %1\n    -> %2\n"_s.arg(item.href, target.isEmpty() ? u"(not told: no row)"_s : target);
        }
        QStringList where;
        if (!definition.results.linkAttributes.isEmpty())
            where << u"results.linkAttributes"_s;
        if (!definition.results.holder.isEmpty())
            where << u"results.holder"_s;
        if (!definition.linkPrimitive.isEmpty())
            where << u"results.links "_s + definition.linkPrimitive;
        // The addresses are appended after the last arg() call, because a percent-encoded one
        // could otherwise be taken for a place marker.
        text += u"true addresses (%1): %2 of %3 redirects tell where they lead\n"_s
                    .arg(where.isEmpty() ? u"none read"_s : where.join(u", "_s))
                    .arg(told)
                    .arg(redirects) +
                shown + more(redirects);
        const MarkupEngine::Verdict verdict = engine->judge(browser);
        text += u"kind: %1, by %2\n"_s.arg(kindName(verdict.kind), verdict.rule);
    } catch (const std::exception& error) {
        text += u"the page could not be read: %1\n"_s.arg(QString::fromUtf8(error.what()));
    }

    const UniqueLineList& queue = session.pageQueue();
    // The origin is worked out backwards from the first queued address: read its page number,
    // build the address for that number and compare the texts. That one line speaks for the whole
    // queue, and an empty queue stops before line(0) is read.
    const bool built = queue.count() > 0 &&
                       engine->builtPageAddress(address, engine->pageNumberOf(QUrl(queue.line(0)))) == queue.line(0);
    text += u"next pages (pages.from \"%1\", at most %2 pages): %3 %4\n"_s.arg(pagesFrom(definition.pages))
                .arg(definition.pageLimit)
                .arg(queue.count())
                .arg(queue.count() == 0 ? u"queued"_s
                     : built            ? u"built from pages.key"_s
                                        : u"from the page's pager"_s);
    // The queue and the rows are listed in full; shownAtMost limits only the redirects.
    for (int row = 0; row < queue.count(); ++row)
        text += u"  "_s + queue.line(row) + u'\n';

    // Rows use the Lines format whatever format was chosen, and FormatRow's result is taken as a
    // complete line, so no break is added.
    const ResultList& results = session.results();
    text += u"rows: %1\n"_s.arg(results.count());
    for (int row = 0; row < results.count(); ++row)
        text += u"  "_s + QString::fromUtf8(FormatRow(RowFormat::Lines, results.at(row)));
    return text;
}

} // namespace kestrova::cli
