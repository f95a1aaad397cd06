#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

namespace kestrova {

// A list view for rows that pour in while the event loop keeps running between them (the walk pumps
// events after every link). QListView lays out every row again and repaints after each insertion; here rows
// appended within a short while of the last layout are held and laid out together when the while is over,
// so a row costs the same at 100,000 rows as at 100. A row that comes alone is laid out as before, and
// asking where a row is (or clicking, scrolling, typing) lays out the held rows first.
class BatchedListView : public QListView
{
    Q_OBJECT
public:
    explicit BatchedListView(QWidget* parent = nullptr);

    // How long rows are held after a layout; one layout and one repaint per period at most while rows come.
    void setLayoutInterval(int milliseconds) { m_interval = milliseconds; }
    int layoutInterval() const { return m_interval; }
    bool holdsRows() const { return m_heldFirst >= 0; }

    void setModel(QAbstractItemModel* model) override;
    void reset() override;
    void doItemsLayout() override;
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected slots:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Hands the held rows to the list view, which lays them out at its next chance.
    void releaseRows();
    // Lays the held rows out at once, for whatever needs their places now.
    void placeHeldRows();
    void dropRows();

    int m_interval = 50;
    QElapsedTimer m_sinceLayout;
    // Rows the list view has been told of but not yet laid out.
    bool m_layoutPending = false;
    int m_heldFirst = -1;
    int m_heldLast = -1;
    QTimer m_release;
};

} // namespace kestrova
