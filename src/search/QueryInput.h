#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace kestrova {

// A query of nothing but white space (or nothing at all) searches nothing.
bool IsBlankQuery(QStringView query);
// What panel 0 says when a blank query is asked for: the query box's own label.
QString BlankQueryText();

// The queries searched lately, newest first, each once (letter case counts: "Zip" and "zip" are two), at
// most `limit` of them. Blank queries are never kept.
class QueryHistory
{
public:
    static constexpr int limit = 20;

    QStringList queries() const { return m_queries; }
    // Puts the query first, dropping its earlier place and the oldest beyond the limit; false when blank.
    bool add(const QString& query);
    void clear() { m_queries.clear(); }

    // Kept in the settings as one list (key search/history); a value that is no list of texts reads as none.
    void load(const QSettings& settings);
    void store(QSettings& settings) const;

private:
    QStringList m_queries;
};

} // namespace kestrova
