#pragma once

#include <QByteArray>
#include <QRect>

#include <optional>

class QWidget;

namespace kestrova {

// Where the window was when it was last closed, kept in the program's settings (QSettings "Kestrova" /
// "Kestrova", key "window/geometry", as QWidget::saveGeometry writes it). Restores it now, when it lies on a
// screen there is, and stores it again each time the window is closed. A missing or unreadable value, or one
// off every screen, leaves the window where it is (centred).
void RememberWindowPlace(QWidget* window);

// The frame a value of QWidget::saveGeometry stands for; nothing when it cannot be read.
std::optional<QRect> StoredFrame(const QByteArray& geometry);

} // namespace kestrova
