#include "browser/NetworkBrowser.h"
#include "window/QtTranslations.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace {

// Start-up probe for measurements: with KESTROVA_STARTUP_PROBE set, the program reports how long it took
// to paint its window for the first time and quits. It changes nothing else.
class FirstPaintProbe : public QObject
{
public:
    explicit FirstPaintProbe(const QElapsedTimer& clock) : m_clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::fprintf(stderr, "kestrova: first paint after %lld ms\n", static_cast<long long>(m_clock.elapsed()));
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
    // Every size given here is decoded at start and sent to the window manager; 256 pixels serves only the
    // installed desktop entry (hicolor), so the window carries up to 128, enough for 64 at 200%.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/kestrova.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    kestrova::LoadQtTranslations(application);

    kestrova::TForm1 form(std::make_unique<kestrova::NetworkBrowser>());
    // The choices made last time (the engine, the speed, the save dialog's box); an unreadable file is set
    // aside first.
    form.rememberChoicesIn(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                       QStringLiteral("Kestrova"), QStringLiteral("Kestrova")));
    FirstPaintProbe probe(clock);
    if (qEnvironmentVariableIsSet("KESTROVA_STARTUP_PROBE"))
        form.installEventFilter(&probe);
    form.show();
    return QApplication::exec();
}
