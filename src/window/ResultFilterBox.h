#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QAbstractItemView>

namespace kestrova {

class ResultFilter;
class ResultList;

// The filter box above the result list. What is typed narrows the list (ResultFilter sits between the
// list's rows and the view); while a filter is set, a small label and the list's accessible description
// say how many rows are shown of how many were found. Selected rows stay selected while they stay shown.
// While rows pour in, the count is said at most every tenth of a second: repainting the label for every row
// of a walk made a filtered run many times slower than an unfiltered one.
class ResultFilterBox : public QObject
{
    Q_OBJECT
public:
    ResultFilterBox(QLineEdit* box, QLabel* count, QAbstractItemView* list, ResultList& results,
                    QObject* parent = nullptr);

    ResultFilter& filter() { return *m_filter; }
    const ResultFilter& filter() const { return *m_filter; }
    // The row of the result list a row of the view stands for; -1 for none.
    int listRow(const QModelIndex& shown) const;
    // The rows of the result list selected in the view, in the list's order.
    QList<int> selectedListRows() const;

private:
    void apply(const QString& text);
    void showCount();
    void countSoon();

    // The window's controls go before the list's rows do: what is said about the rows then goes nowhere.
    QPointer<QLineEdit> m_box;
    QPointer<QLabel> m_count;
    QPointer<QAbstractItemView> m_list;
    ResultFilter* m_filter;
    QString m_listDescription; // the list's own accessible description, without the count
    QTimer m_countDue;
};

} // namespace kestrova
