#pragma once

#include <QListView>
#include <QTimer>

#include <functional>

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
    // The clock the period is measured on, in milliseconds; a steady clock unless a test moves its own.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    // Hands the held rows over once the period since the last layout is over; the view's own timer calls it.
    void releaseIfDue();

    // Said in the middle of the list area while it shows no row ("没有找到下载页面"); empty says nothing.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }

    void setModel(QAbstractItemModel* model) override;
    void reset() override;
    void doItemsLayout() override;
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Hands the held rows to the list view, which lays them out at its next chance.
    void releaseRows();
    // Lays the held rows out at once, for whatever needs their places now.
    void placeHeldRows();
    void dropRows();

    qint64 sinceLayout() const;

    int m_interval = 50;
    std::function<qint64()> m_now;
    qint64 m_lastLayout = -1; // on m_now's clock; -1 before the first
    // Rows the list view has been told of but not yet laid out.
    bool m_layoutPending = false;
    int m_heldFirst = -1;
    int m_heldLast = -1;
    QTimer m_release;
    QString m_emptyText;
};

} // namespace kestrova
