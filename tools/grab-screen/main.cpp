// Saves the middle width x height pixels of the X screen it runs on: under Xvfb without a window manager
// that is exactly a centred window's client area. Used by tools/screenshot.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <out.png> <width> <height>\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect all = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, (all.width() - width) / 2, (all.height() - height) / 2, width, height);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "grab-screen: cannot grab or write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
