#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace kestrova {

// Keeps controls placed by the stored layout where they belong when their parent grows: a control anchored
// on both sides of an axis stretches with the parent, one anchored on the far side only (right, bottom)
// moves with it, one anchored on the near side only stays. The stored place is the place at the stored
// size, so the window at its smallest looks exactly as stored.
class Anchors : public QObject
{
    Q_OBJECT
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    Q_DECLARE_FLAGS(Edges, Edge)

    using QObject::QObject;

    // Remembers the control's place as it stands now, and follows its parent from the parent's stored size.
    void anchor(QWidget* control, Edges edges);
    // The size the parent's controls are placed for; without it, the parent's size at its first anchor.
    void setStoredSize(QWidget* parent, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed
    {
        QPointer<QWidget> control;
        QRect stored;
        Edges edges;
    };
    void place(QWidget* parent);

    QHash<QWidget*, QSize> m_storedParentSize;
    QList<Placed> m_placed;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors::Edges)

} // namespace kestrova
