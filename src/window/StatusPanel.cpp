/*
 * Keeps the whole text, the detail and the plain description apart from what QLabel shows;
 * refresh() derives the cut text, accessible name, tooltip and description from them. After
 * growWithText() the size hint follows the whole text and the parent's width, and each resize
 * leads back to refresh().
 */
#include "window/StatusPanel.h"

#include <QLayout>
#include <QResizeEvent>

namespace kestrova {

void StatusPanel::setFullText(const QString& text)
{
    m_full = text;
    if (m_minimum > 0) {
        // The bar makes room now, so the text is cut (or not) for the width it will have.
        updateGeometry();
        if (parentWidget() && parentWidget()->layout())
            parentWidget()->layout()->activate();
    }
    refresh();
}

void StatusPanel::growWithText(int minimum, qreal share)
{
    m_minimum = minimum;
    m_share = share;
    // The filter goes on the parent of this moment, so the panel has to be in its bar before this
    // call.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    updateGeometry();
}

QSize StatusPanel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_minimum <= 0)
        return hint;
    const QMargins margins = contentsMargins();
    const int wanted = fontMetrics().horizontalAdvance(m_full) + margins.left() + margins.right() + 2 * margin() + 2;
    // With a minimum of 180, a share of 0.4 and a parent 781 wide, the most is 312: a text needing
    // 250 gets 250, one needing 500 gets 312, one needing 90 gets 180.
    const int most = parentWidget() ? int(parentWidget()->width() * m_share) : wanted;
    hint.setWidth(std::max(m_minimum, std::min(wanted, most)));
    return hint;
}

QSize StatusPanel::minimumSizeHint() const
{
    return m_minimum > 0 ? QSize(m_minimum, QLabel::minimumSizeHint().height()) : QLabel::minimumSizeHint();
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A wider status bar leaves more room for the text.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        updateGeometry();
    return QLabel::eventFilter(watched, event);
}

void StatusPanel::setDetail(const QString& detail)
{
    m_detail = detail;
    refresh();
}

void StatusPanel::setPlainDescription(const QString& description)
{
    m_description = description;
    refresh();
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void StatusPanel::refresh()
{
    const int room = contentsRect().width() - 2 * margin();
    // Cut from the whole text, not from the text shown, so a panel that widens gets back what was
    // cut.
    const QString shown = fontMetrics().elidedText(m_full, m_elideMode, std::max(0, room));
    m_elided = shown != m_full;
    if (text() != shown)
        QLabel::setText(shown);
    setAccessibleName(m_full);
    QString tip = m_elided ? m_full : QString();
    if (!m_detail.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + m_detail;
    setToolTip(tip);
    setAccessibleDescription(m_detail.isEmpty() ? m_description : m_detail);
}

} // namespace kestrova
