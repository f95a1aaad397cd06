/*
 * Puts a filter model between the result list and its view, and carries the selection and the
 * current row across each change of the filter text. Typing runs apply(), which notes the selected
 * rows as rows of the full list, changes the filter and maps them back. Changes in either model
 * lead to showCount(), at once after a reset or through a timer shared by bursts of rows.
 */
#include "window/ResultFilterBox.h"

#include "search/ResultFilter.h"
#include "search/ResultList.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace kestrova {

ResultFilterBox::ResultFilterBox(QLineEdit* box, QLabel* count, QAbstractItemView* list, ResultList& results,
                                 QObject* parent)
    : QObject(parent), m_box(box), m_count(count), m_list(list), m_filter(new ResultFilter(this)),
      m_listDescription(list->accessibleDescription())
{
    m_filter->setObjectName(QStringLiteral("ListBox_TitleFilter"));
    m_filter->setSourceModel(&results);
    m_list->setModel(m_filter);
    connect(m_box, &QLineEdit::textChanged, this, &ResultFilterBox::apply);
    // Rows found during a run change both figures, said soon; a new search empties the list, said at once.
    m_countDue.setSingleShot(true);
    m_countDue.setInterval(100);
    connect(&m_countDue, &QTimer::timeout, this, &ResultFilterBox::showCount);
    // Both models are watched: a new result the filter hides adds no row to the filter model, yet
    // raises the total.
    for (const QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(m_filter), static_cast<QAbstractItemModel*>(&results)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &ResultFilterBox::countSoon);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ResultFilterBox::countSoon);
        connect(model, &QAbstractItemModel::modelReset, this, &ResultFilterBox::showCount);
    }
    showCount();
}

int ResultFilterBox::listRow(const QModelIndex& shown) const
{
    const QModelIndex row = m_filter->mapToSource(shown);
    return row.isValid() ? row.row() : -1;
}

QList<int> ResultFilterBox::selectedListRows() const
{
    QList<int> rows;
    if (!m_list)
        return rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        if (const int row = listRow(index); row >= 0)
            rows.append(row);
    // selectedIndexes() promises no order, and apply() needs ascending rows to join neighbours
    // into runs.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ResultFilterBox::apply(const QString& text)
{
    // A new filter starts the view over: the rows selected, and the current one, are taken across by the
    // list rows they stand for.
    if (!m_list)
        return;
    // Read before the filter changes, while the view's indexes still stand for the old rows.
    const QList<int> selected = selectedListRows();
    const int current = listRow(m_list->currentIndex());
    m_filter->setFilterText(text);
    QItemSelection selection;
    int runStart = -1;
    // -2 makes previous + 1 equal -1, which no row has, so the first shown row opens a run. Shown
    // rows 2, 3, 4, 7 become the ranges 2-4 and 7-7.
    int previous = -2;
    for (int row : selected) {
        const QModelIndex shown = m_filter->mapFromSource(m_filter->results()->index(row, 0));
        if (!shown.isValid())
            continue;
        if (shown.row() != previous + 1) {
            if (runStart >= 0)
                selection.select(m_filter->index(runStart, 0), m_filter->index(previous, 0));
            runStart = shown.row();
        }
        previous = shown.row();
    }
    if (runStart >= 0)
        selection.select(m_filter->index(runStart, 0), m_filter->index(previous, 0));
    QItemSelectionModel* model = m_list->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex shownCurrent =
        current >= 0 ? m_filter->mapFromSource(m_filter->results()->index(current, 0)) : QModelIndex();
    if (shownCurrent.isValid()) {
        // NoUpdate moves the current row without touching the selection just restored.
        model->setCurrentIndex(shownCurrent, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(shownCurrent);
    }
    showCount();
}

void ResultFilterBox::countSoon()
{
    // A running timer is not restarted: otherwise rows arriving less than 100 ms apart would put
    // the count off until they stopped.
    if (!m_countDue.isActive())
        m_countDue.start();
}

void ResultFilterBox::showCount()
{
    // This call already brings the count up to date, so a waiting timer has nothing left to do.
    m_countDue.stop();
    if (!m_count || !m_list)
        return;
    if (!m_filter->isFiltering()) {
        m_count->hide();
        m_list->setAccessibleDescription(m_listDescription);
        return;
    }
    const QString count = QStringLiteral("显示 %1 / %2").arg(m_filter->shownCount()).arg(m_filter->totalCount());
    if (m_count->text() != count) {
        m_count->setText(count);
        m_list->setAccessibleDescription(count + QStringLiteral("；") + m_listDescription);
    }
    m_count->show();
}

} // namespace kestrova
