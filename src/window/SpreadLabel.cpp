/*
 * Paints the text before the first run of two or more blanks at the left and what follows it at
 * the right; a text without such a run is painted by QLabel.
 */
#include "window/SpreadLabel.h"

#include <QPainter>
#include <QRegularExpression>

namespace kestrova {

void SpreadLabel::paintEvent(QPaintEvent* event)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    const QString all = text();
    const QRegularExpressionMatch gap = blanks.match(all);
    if (!gap.hasMatch()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect();
    const int line = int(alignment() & Qt::AlignVertical_Mask) | Qt::TextSingleLine | Qt::TextDontClip;
    // "ab   cd" is drawn as "ab" and "cd"; the blanks between are skipped.
    painter.drawText(room, line | Qt::AlignLeft, all.left(gap.capturedStart()));
    painter.drawText(room, line | Qt::AlignRight, all.mid(gap.capturedEnd()));
}

} // namespace kestrova
