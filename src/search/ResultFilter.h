#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QStringList>

namespace kestrova {

class ResultList;

// The result list narrowed to the rows whose text or address contains every word typed (letter case ignored,
// other characters as typed), in the list's order. Rows that arrive or are retitled while a filter is set are
// shown or hidden as they come. Without a filter it is the list itself, row for row.
//
// A proxy of its own rather than QSortFilterProxyModel: that one rebuilds its whole mapping for every row
// inserted, which makes a run that pours 100,000 rows in quadratic. Here an appended row costs one test.
class ResultFilter : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit ResultFilter(QObject* parent = nullptr);

    // Only a ResultList is taken; any other model is refused (the filter stays without a source).
    void setSourceModel(QAbstractItemModel* model) override;
    ResultList* results() const { return m_results; }

    // The words of `text` (split at white space) become the filter; no word shows every row. A filter
    // that changes which rows are shown resets the model.
    void setFilterText(const QString& text);
    QStringList words() const { return m_words; }
    bool isFiltering() const { return !m_words.isEmpty(); }
    // Whether a row of the list passes the filter as it stands.
    bool accepts(int sourceRow) const;
    // The list's rows that are shown, in order.
    QList<int> shownRows() const;
    int shownCount() const { return rowCount(); }
    int totalCount() const;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

signals:
    // The filter's words changed (not the rows: the model's own signals say those).
    void filterChanged();

private:
    void sourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void sourceAboutToBeReset();
    void sourceReset();
    void sourceRearranged();
    // The shown rows for the current words, from scratch, or from `candidates` when the new words can only
    // hide rows.
    QList<int> filtered(const QList<int>* candidates) const;
    // Where a list row stands among the shown rows, or where it would be inserted.
    qsizetype shownPosition(int sourceRow) const;

    ResultList* m_results = nullptr;
    QStringList m_words;
    // The list's rows shown, ascending; used only while filtering.
    QList<int> m_shown;
    // The shown rows a removal from the list takes with it, between its two signals.
    qsizetype m_removeFrom = 0;
    qsizetype m_removeTo = 0;
};

} // namespace kestrova
