#include "window/WindowSettings.h"

#include "window/UnreadableSettings.h"

#include <QDataStream>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace kestrova {

namespace {

const char* const geometryKey = "window/geometry";

QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"),
                     QStringLiteral("Kestrova"));
}

// Stores the window's place whenever it is closed.
class PlaceKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            // Never over a file Qt cannot read back (one that could not be set aside at start): the user's
            // lines in it would be lost.
            QSettings store = settings();
            auto* window = qobject_cast<QWidget*>(watched);
            if (window && (!KeptInIniFile(store) || SettingsFileReadsBack(store.fileName())))
                store.setValue(QLatin1StringView(geometryKey), window->saveGeometry());
        }
        return QObject::eventFilter(watched, event);
    }
};

bool onSomeScreen(const QRect& frame)
{
    // Enough of the window to take hold of it: its title bar's height across a quarter of its width.
    const int needWidth = std::max(1, frame.width() / 4);
    const int needHeight = std::min(frame.height(), 24);
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&](const QScreen* screen) {
        const QRect seen = screen->availableGeometry().intersected(frame);
        return seen.width() >= needWidth && seen.height() >= needHeight;
    });
}

} // namespace

std::optional<QRect> StoredFrame(const QByteArray& geometry)
{
    // The head of QWidget::saveGeometry's value, the same since Qt 4: a magic number, the major and minor
    // version, then the frame geometry.
    if (geometry.size() < 4)
        return std::nullopt;
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    stream >> magic >> major >> minor >> frame;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1 || major > 3 || !frame.isValid())
        return std::nullopt;
    return frame;
}

void RememberWindowPlace(QWidget* window)
{
    const QByteArray stored = settings().value(QLatin1StringView(geometryKey)).toByteArray();
    const std::optional<QRect> frame = StoredFrame(stored);
    if (frame && onSomeScreen(*frame))
        window->restoreGeometry(stored);
    window->installEventFilter(new PlaceKeeper(window));
}

} // namespace kestrova
