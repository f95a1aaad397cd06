/*
 * Presents a flat list through a word filter while keeping views informed row by row. While words
 * are set, m_shown holds the accepted source rows in ascending order, and a proxy row is simply a
 * position in it; without words m_shown stays empty and row numbers pass straight through. Source
 * signals are translated into proxy signals, with m_shown adjusted in step. Changing the source,
 * or changing the words so that other rows show, resets the model instead. Each begin call must be
 * paired with its end call, so the paired handlers have to take the same branch.
 */
#include "search/ResultFilter.h"

#include "search/ResultList.h"

#include <algorithm>
#include <numeric>

namespace kestrova {

namespace {

// Blank input gives an empty list rather than one empty word, which switches filtering off.
QStringList wordsOf(const QString& text)
{
    // simplified() takes every kind of white space, the ideographic space a Chinese keyboard types included.
    return text.simplified().split(u' ', Qt::SkipEmptyParts);
}

// Whether every row the new words show was shown under the old ones: each old word lies inside a new one.
bool narrows(const QStringList& before, const QStringList& after)
{
    if (before.isEmpty())
        return true;
    // Going from "ab" to "abc" narrows, since a row containing "abc" also contains "ab". Going
    // from "abc" to "ab" does not, because hidden rows may come back.
    return std::all_of(before.cbegin(), before.cend(), [&](const QString& old) {
        return std::any_of(after.cbegin(), after.cend(),
                           [&](const QString& word) { return word.contains(old, Qt::CaseInsensitive); });
    });
}

bool touchesWhatIsMatched(const QList<int>& roles)
{
    // In Qt an empty role list means that any role may have changed, so the row has to be matched
    // again.
    if (roles.isEmpty())
        return true;
    return std::any_of(roles.cbegin(), roles.cend(), [](int role) {
        return role == Qt::DisplayRole || role == ResultList::TextRole || role == ResultList::AddressRole ||
               role == ResultList::LineRole;
    });
}

} // namespace

ResultFilter::ResultFilter(QObject* parent) : QAbstractProxyModel(parent) {}

void ResultFilter::setSourceModel(QAbstractItemModel* model)
{
    // The cast gives null for any other kind of model, which then takes the same path as clearing
    // the source.
    auto* results = qobject_cast<ResultList*>(model);
    if (results == m_results)
        return;
    beginResetModel();
    // Without this, signals from the former list would go on changing m_shown.
    if (m_results)
        m_results->disconnect(this);
    m_results = results;
    QAbstractProxyModel::setSourceModel(results);
    if (m_results) {
        connect(m_results, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &ResultFilter::sourceRowsAboutToBeInserted);
        connect(m_results, &QAbstractItemModel::rowsInserted, this, &ResultFilter::sourceRowsInserted);
        connect(m_results, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ResultFilter::sourceRowsAboutToBeRemoved);
        connect(m_results, &QAbstractItemModel::rowsRemoved, this, &ResultFilter::sourceRowsRemoved);
        connect(m_results, &QAbstractItemModel::dataChanged, this, &ResultFilter::sourceDataChanged);
        connect(m_results, &QAbstractItemModel::modelAboutToBeReset, this, &ResultFilter::sourceAboutToBeReset);
        connect(m_results, &QAbstractItemModel::modelReset, this, &ResultFilter::sourceReset);
        // The list never reorders its rows; should it ever, the filter simply starts over.
        connect(m_results, &QAbstractItemModel::layoutAboutToBeChanged, this, &ResultFilter::sourceAboutToBeReset);
        connect(m_results, &QAbstractItemModel::layoutChanged, this, &ResultFilter::sourceReset);
        connect(m_results, &QAbstractItemModel::rowsAboutToBeMoved, this, &ResultFilter::sourceAboutToBeReset);
        connect(m_results, &QAbstractItemModel::rowsMoved, this, &ResultFilter::sourceReset);
        connect(m_results, &QObject::destroyed, this, [this] {
            // Forgotten before anyone can ask for a row of a list that is no more.
            m_results = nullptr;
            m_shown.clear();
            beginResetModel();
            endResetModel();
        });
    }
    // Computed inside the reset, so views that query the model on modelReset find the rows of the
    // new source.
    m_shown = isFiltering() ? filtered(nullptr) : QList<int>();
    endResetModel();
}

void ResultFilter::setFilterText(const QString& text)
{
    QStringList words = wordsOf(text);
    if (words == m_words)
        return;
    // Taken before m_words changes, because shownRows depends on whether a filter is set.
    const QList<int> before = shownRows();
    // Typing on only ever hides rows: then only the rows shown now need a look.
    const bool narrowing = narrows(m_words, words);
    m_words = std::move(words);
    // Narrowing tests just the rows in before, and as those are ascending the result is too.
    // Clearing the filter makes shownRows return every row.
    const QList<int> after = isFiltering() ? filtered(narrowing ? &before : nullptr) : shownRows();
    if (after == before) {
        // The same rows stay: the view keeps its place and selection untouched.
        m_shown = isFiltering() ? after : QList<int>();
        emit filterChanged();
        return;
    }
    beginResetModel();
    m_shown = isFiltering() ? after : QList<int>();
    endResetModel();
    emit filterChanged();
}

bool ResultFilter::accepts(int sourceRow) const
{
    if (!m_results || sourceRow < 0 || sourceRow >= m_results->count())
        return false;
    const ResultRow& row = m_results->at(sourceRow);
    // Each word may match in either field, so one word can be found in the text and another in the
    // address. With no words, all_of accepts the row.
    return std::all_of(m_words.cbegin(), m_words.cend(), [&](const QString& word) {
        return row.text.contains(word, Qt::CaseInsensitive) || row.address.contains(word, Qt::CaseInsensitive);
    });
}

QList<int> ResultFilter::shownRows() const
{
    if (isFiltering())
        return m_shown;
    QList<int> all(totalCount());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

int ResultFilter::totalCount() const
{
    return m_results ? m_results->count() : 0;
}

QList<int> ResultFilter::filtered(const QList<int>* candidates) const
{
    QList<int> shown;
    if (!m_results)
        return shown;
    if (candidates) {
        for (int row : *candidates)
            if (accepts(row))
                shown.append(row);
        return shown;
    }
    for (int row = 0, count = m_results->count(); row < count; ++row)
        if (accepts(row))
            shown.append(row);
    return shown;
}

// The binary search relies on m_shown being ascending. With {1, 4}, row 4 gives position 1, row 3
// also gives 1, and row 5 gives 2, the end. Callers that need to know whether the row is shown
// must therefore compare the entry found.
qsizetype ResultFilter::shownPosition(int sourceRow) const
{
    return std::lower_bound(m_shown.cbegin(), m_shown.cend(), sourceRow) - m_shown.cbegin();
}

void ResultFilter::sourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    // Only the unfiltered case can be announced now, as its rows map one to one. With a filter,
    // the new rows must be in the list before accepts can read them.
    if (!parent.isValid() && !isFiltering())
        beginInsertRows({}, first, last);
}

void ResultFilter::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (!isFiltering()) {
        endInsertRows();
        return;
    }
    const int count = last - first + 1;
    const qsizetype at = shownPosition(first);
    // Source rows at or after the insertion have moved down, so their stored numbers follow before
    // new ones are added. With {1, 4} and rows 2 to 3 inserted, at is 1 and the list becomes {1,
    // 6}; if row 3 is accepted, it ends as {1, 3, 6}.
    for (qsizetype i = at; i < m_shown.size(); ++i)
        m_shown[i] += count;
    QList<int> taken;
    for (int row = first; row <= last; ++row)
        if (accepts(row))
            taken.append(row);
    // An insertion signal needs at least one row, so nothing is announced when all the new rows
    // are hidden.
    if (taken.isEmpty())
        return;
    beginInsertRows({}, int(at), int(at + taken.size() - 1));
    // Opens the whole gap at once, so the later entries are shifted a single time, then the
    // accepted rows are copied in.
    m_shown.insert(at, taken.size(), 0);
    std::copy(taken.cbegin(), taken.cend(), m_shown.begin() + at);
    endInsertRows();
}

void ResultFilter::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (!isFiltering()) {
        beginRemoveRows({}, first, last);
        return;
    }
    // The half-open range is found while the old row numbers still hold and is kept for
    // sourceRowsRemoved. With {1, 3, 6} and rows 2 to 3 leaving, it is [1, 2), so proxy row 1
    // goes.
    m_removeFrom = shownPosition(first);
    m_removeTo = shownPosition(last + 1);
    if (m_removeFrom < m_removeTo)
        beginRemoveRows({}, int(m_removeFrom), int(m_removeTo - 1));
}

void ResultFilter::sourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (!isFiltering()) {
        endRemoveRows();
        return;
    }
    // Matches the condition under which beginRemoveRows was called, so the end call is made only
    // for a removal that was begun.
    const bool removed = m_removeFrom < m_removeTo;
    m_shown.remove(m_removeFrom, m_removeTo - m_removeFrom);
    const int count = last - first + 1;
    // Entries behind the removed block move up by its full size, hidden rows included: after
    // removing source rows 2 to 3, {1, 6} becomes {1, 4}.
    for (qsizetype i = m_removeFrom; i < m_shown.size(); ++i)
        m_shown[i] -= count;
    if (removed)
        endRemoveRows();
}

void ResultFilter::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    if (topLeft.parent().isValid())
        return;
    if (!isFiltering()) {
        emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), 0), roles);
        return;
    }
    const bool rematch = touchesWhatIsMatched(roles);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Looked up afresh for each row, because an earlier pass of this loop may have inserted or
        // removed an entry.
        const qsizetype at = shownPosition(row);
        const bool shown = at < m_shown.size() && m_shown.at(at) == row;
        // If no matched role changed, the row keeps its present state: a shown one is reported as
        // changed and a hidden one is left alone.
        const bool accepted = rematch ? accepts(row) : shown;
        if (shown && accepted) {
            const QModelIndex changed = index(int(at), 0);
            emit dataChanged(changed, changed, roles);
        } else if (shown) {
            beginRemoveRows({}, int(at), int(at));
            m_shown.remove(at);
            endRemoveRows();
        } else if (accepted) {
            beginInsertRows({}, int(at), int(at));
            m_shown.insert(at, row);
            endInsertRows();
        }
    }
}

void ResultFilter::sourceAboutToBeReset()
{
    beginResetModel();
}

void ResultFilter::sourceReset()
{
    // Row numbers from before the reset mean nothing now, so every source row is tested again.
    m_shown = isFiltering() ? filtered(nullptr) : QList<int>();
    endResetModel();
}

QModelIndex ResultFilter::mapToSource(const QModelIndex& proxyIndex) const
{
    // The model check matters because a foreign index would carry a row number that means
    // something else here.
    if (!m_results || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int row = proxyIndex.row();
    if (row < 0 || row >= rowCount())
        return {};
    return m_results->index(isFiltering() ? m_shown.at(row) : row, 0);
}

QModelIndex ResultFilter::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!m_results || !sourceIndex.isValid() || sourceIndex.model() != m_results)
        return {};
    const int row = sourceIndex.row();
    if (!isFiltering())
        return index(row, 0);
    const qsizetype at = shownPosition(row);
    // A source row hidden by the filter has no proxy counterpart and gives an invalid index.
    return at < m_shown.size() && m_shown.at(at) == row ? index(int(at), 0) : QModelIndex();
}

QModelIndex ResultFilter::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, 0);
}

QModelIndex ResultFilter::parent(const QModelIndex&) const
{
    return {};
}

int ResultFilter::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent reports zero.
    if (parent.isValid() || !m_results)
        return 0;
    return isFiltering() ? int(m_shown.size()) : m_results->count();
}

int ResultFilter::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool ResultFilter::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

} // namespace kestrova
