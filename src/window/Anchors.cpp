/*
 * Moves and stretches child widgets when their parent is resized. Anchoring a control records its
 * geometry and, once per parent, a reference size and an event filter. A later resize of that
 * parent recomputes its controls from these records, which stay unchanged, so growth never adds up
 * from one resize to the next.
 */
#include "window/Anchors.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace kestrova {

void Anchors::setStoredSize(QWidget* parent, QSize size)
{
    if (!m_storedParentSize.contains(parent))
        parent->installEventFilter(this);
    m_storedParentSize.insert(parent, size);
}

void Anchors::anchor(QWidget* control, Edges edges)
{
    QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    if (!m_storedParentSize.contains(parent))
        setStoredSize(parent, parent->size());
    m_placed.append({control, control->geometry(), edges});
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        if (auto* parent = qobject_cast<QWidget*>(watched); parent && m_storedParentSize.contains(parent))
            place(parent);
    return QObject::eventFilter(watched, event);
}

void Anchors::place(QWidget* parent)
{
    const QSize stored = m_storedParentSize.value(parent);
    // A parent smaller than stored (a page before its tab widget is laid out) leaves the stored places alone.
    const int dx = std::max(0, parent->width() - stored.width());
    const int dy = std::max(0, parent->height() - stored.height());
    for (const Placed& placed : std::as_const(m_placed)) {
        // The pointer turns null once the control is deleted, and a control moved to another
        // parent is no longer placed by this one.
        if (!placed.control || placed.control->parentWidget() != parent)
            continue;
        QRect rect = placed.stored;
        // With a stored width of 400 and a parent now 460 wide, dx is 60: a control at x 10, 100
        // wide, becomes 160 wide with Left and Right, or moves to x 70 with Right alone.
        if (placed.edges.testFlag(Right))
            placed.edges.testFlag(Left) ? rect.setWidth(rect.width() + dx) : rect.translate(dx, 0);
        if (placed.edges.testFlag(Bottom))
            placed.edges.testFlag(Top) ? rect.setHeight(rect.height() + dy) : rect.translate(0, dy);
        placed.control->setGeometry(rect);
    }
}

} // namespace kestrova
