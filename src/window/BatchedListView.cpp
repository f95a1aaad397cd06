#include "window/BatchedListView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>

#include <memory>

namespace kestrova {

namespace {

bool isInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

} // namespace

BatchedListView::BatchedListView(QWidget* parent) : QListView(parent)
{
    m_now = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &BatchedListView::releaseIfDue);
}

qint64 BatchedListView::sinceLayout() const
{
    return m_lastLayout < 0 ? -1 : m_now() - m_lastLayout;
}

void BatchedListView::releaseIfDue()
{
    if (!holdsRows())
        return;
    const qint64 since = sinceLayout();
    if (since >= 0 && since < m_interval) {
        m_release.start(int(m_interval - since));
        return;
    }
    releaseRows();
}

void BatchedListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A held row has no place yet, and rows waiting for a layout get one with everything else: repainting
    // them now would lay out the whole list for one changed row (a retitle per result on the engine's pages).
    const bool waiting = m_layoutPending || (holdsRows() && topLeft.row() >= m_heldFirst);
    if (waiting && topLeft.parent() == rootIndex())
        return;
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void BatchedListView::setEmptyText(const QString& text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

void BatchedListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (m_emptyText.isEmpty() || !model() || model()->rowCount(rootIndex()) > 0)
        return;
    QPainter painter(viewport());
    QFont font = this->font();
    font.setPixelSize(std::max(12, font.pixelSize() - 2));
    painter.setFont(font);
    painter.setPen(QColor(0x4a, 0x5d, 0x70)); // the theme's ink, softened; readable on the list's white
    painter.drawText(viewport()->rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

void BatchedListView::setModel(QAbstractItemModel* model)
{
    dropRows();
    QListView::setModel(model);
}

void BatchedListView::reset()
{
    // The model starts over: whatever was held is gone with it.
    dropRows();
    QListView::reset();
}

void BatchedListView::doItemsLayout()
{
    // A layout reads every row of the model: it takes the held ones in too.
    dropRows();
    m_layoutPending = false;
    m_lastLayout = m_now();
    QListView::doItemsLayout();
}

QRect BatchedListView::visualRect(const QModelIndex& index) const
{
    // Painting asks only for rows laid out; a held row is asked for from outside and must have its place.
    if (holdsRows() && index.isValid() && index.row() >= m_heldFirst)
        const_cast<BatchedListView*>(this)->placeHeldRows();
    return QListView::visualRect(index);
}

QModelIndex BatchedListView::indexAt(const QPoint& point) const
{
    const_cast<BatchedListView*>(this)->placeHeldRows();
    return QListView::indexAt(point);
}

void BatchedListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    placeHeldRows();
    QListView::scrollTo(index, hint);
}

void BatchedListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (holdsRows() && parent == rootIndex() && start == m_heldLast + 1) {
        m_heldLast = end;
        return;
    }
    releaseRows();
    const qint64 since = sinceLayout();
    const bool recent = since >= 0 && since < m_interval;
    // While a layout is still to come, telling the list view costs nothing: that layout takes the row in.
    if (m_layoutPending || !recent || parent != rootIndex()) {
        QListView::rowsInserted(parent, start, end);
        m_layoutPending = true;
        return;
    }
    m_heldFirst = start;
    m_heldLast = end;
    m_release.start(int(m_interval - since));
}

void BatchedListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The held rows are told first, while their numbers still hold.
    releaseRows();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

bool BatchedListView::event(QEvent* event)
{
    if (isInput(event))
        placeHeldRows();
    return QListView::event(event);
}

bool BatchedListView::viewportEvent(QEvent* event)
{
    if (isInput(event))
        placeHeldRows();
    return QListView::viewportEvent(event);
}

void BatchedListView::releaseRows()
{
    if (!holdsRows())
        return;
    const int first = m_heldFirst;
    const int last = m_heldLast;
    dropRows();
    QListView::rowsInserted(rootIndex(), first, last);
    m_layoutPending = true;
}

void BatchedListView::placeHeldRows()
{
    // Not every step of QListView that reads the layout lays out what is pending first (moving the cursor
    // does not): the held rows are laid out here and now.
    if (holdsRows())
        doItemsLayout();
}

void BatchedListView::dropRows()
{
    m_heldFirst = -1;
    m_heldLast = -1;
    m_release.stop();
}

} // namespace kestrova
