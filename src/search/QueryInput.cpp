/*
 * Keeps recent queries newest first and carries them through QSettings; load() passes every stored
 * text through add(), so blanks, repeats and surplus entries are dropped by the same rules as for
 * a fresh query.
 */
#include "search/QueryInput.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

constexpr auto historyKey = "search/history";

} // namespace

bool IsBlankQuery(QStringView query)
{
    return query.trimmed().isEmpty();
}

QString BlankQueryText()
{
    return u"请输入查询内容"_s;
}

bool QueryHistory::add(const QString& query)
{
    if (IsBlankQuery(query))
        return false;
    m_queries.removeAll(query);
    m_queries.prepend(query);
    while (m_queries.size() > limit)
        m_queries.removeLast();
    return true;
}

void QueryHistory::load(const QSettings& settings)
{
    m_queries.clear();
    if (settings.status() != QSettings::NoError)
        return;
    const QVariant stored = settings.value(historyKey);
    // One query alone comes back from an INI file as a plain text.
    if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QString &&
        stored.typeId() != QMetaType::QVariantList)
        return;
    const QStringList queries = stored.toStringList();
    // Read from the back because add() puts each query first: stored a, b, c is added as c, b, a
    // and ends as a, b, c again.
    for (auto query = queries.crbegin(); query != queries.crend(); ++query)
        add(*query);
}

void QueryHistory::store(QSettings& settings) const
{
    settings.setValue(historyKey, m_queries);
}

} // namespace kestrova
