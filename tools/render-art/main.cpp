// Draws the program's artwork: the 781x97 banner (and its 200% form) and the magnifier icon in every size a Linux
// desktop looks for. Run through tools/render-banner; the PNGs it writes are committed under resources/.
#include "window/BuildValues.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <utility>

namespace {

// The palette shared with the theme.
const QColor Ink(0x12, 0x2a, 0x40);
const QColor Steel(0x1f, 0x5f, 0x8b);
const QColor SteelLight(0x3d, 0x8d, 0xc4);
const QColor Amber(0xf2, 0xa9, 0x3b);
const QColor AmberDeep(0xc9, 0x7a, 0x12);

// A magnifier whose lens is centred at centre with the given radius; the handle points down-right.
void drawMagnifier(QPainter& painter, QPointF centre, qreal radius, bool small)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ring = small ? radius * 0.30 : radius * 0.22;

    // Handle first, so the ring covers its joint.
    painter.save();
    painter.translate(centre);
    painter.rotate(45);
    const QRectF handle(radius * 0.85, -ring * 0.85, radius * 1.15, ring * 1.7);
    QLinearGradient handleFill(handle.topLeft(), handle.bottomLeft());
    handleFill.setColorAt(0, Amber);
    handleFill.setColorAt(1, AmberDeep);
    painter.setPen(QPen(Ink, small ? radius * 0.08 : radius * 0.05));
    painter.setBrush(handleFill);
    painter.drawRoundedRect(handle, ring * 0.5, ring * 0.5);
    painter.restore();

    // Glass: a translucent blue, lighter towards the upper left.
    QRadialGradient glass(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    glass.setColorAt(0, QColor(255, 255, 255, 230));
    glass.setColorAt(0.45, QColor(0xa9, 0xd6, 0xf5, 170));
    glass.setColorAt(1, QColor(0x3d, 0x8d, 0xc4, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glass);
    painter.drawEllipse(centre, radius, radius);

    // Ring.
    QLinearGradient ringFill(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    ringFill.setColorAt(0, QColor(0xe9, 0xef, 0xf5));
    ringFill.setColorAt(0.5, QColor(0x9f, 0xb3, 0xc6));
    ringFill.setColorAt(1, QColor(0x5b, 0x70, 0x85));
    painter.setPen(QPen(QBrush(ringFill), ring));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Ink, small ? radius * 0.07 : radius * 0.04));
    painter.drawEllipse(centre, radius + ring / 2, radius + ring / 2);

    // Highlight on the glass.
    if (!small || radius > 6) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), radius * 0.12, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(centre.x() - radius * 0.62, centre.y() - radius * 0.62, radius * 1.24, radius * 1.24);
        painter.drawArc(arc, 100 * 16, 60 * 16);
    }
    painter.restore();
}

// Drawn in the banner's own 781x97 units; `scale` 2 gives the picture for screens at 200%.
QImage renderBanner(const QString& domain, int scale)
{
    QImage image(781 * scale, 97 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Band: deep ink to steel, fading out over the last rows so it settles onto the window.
    QLinearGradient band(0, 0, 781, 0);
    band.setColorAt(0, Ink);
    band.setColorAt(0.55, Steel);
    band.setColorAt(1, SteelLight);
    painter.fillRect(QRect(0, 0, 781, 97), band);
    QLinearGradient fade(0, 84, 0, 97);
    fade.setColorAt(0, QColor(0, 0, 0, 255));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRect(0, 84, 781, 13), fade);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Translucent rings echoing the lens.
    painter.setPen(QPen(QColor(255, 255, 255, 28), 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(560, 120), 110, 110);
    painter.drawEllipse(QPointF(690, -30), 80, 80);
    painter.setPen(QPen(QColor(0xf2, 0xa9, 0x3b, 60), 3));
    painter.drawEllipse(QPointF(560, 120), 132, 132);

    drawMagnifier(painter, QPointF(48, 42), 24, false);

    // Title: a path with an amber-to-white fill, a dark outline and a soft shadow.
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(44);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    QPainterPath title;
    title.addText(QPointF(104, 60), titleFont, QStringLiteral("Kestrova"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawPath(title.translated(3, 3));
    QLinearGradient titleFill(0, 22, 0, 62);
    titleFill.setColorAt(0, Qt::white);
    titleFill.setColorAt(0.55, QColor(0xfb, 0xe3, 0xb4));
    titleFill.setColorAt(1, Amber);
    painter.setPen(QPen(Ink, 1.5));
    painter.setBrush(titleFill);
    painter.drawPath(title);

    // An underline with a dot, and the maker's address.
    painter.setPen(QPen(Amber, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(106, 72), QPointF(300, 72));
    painter.setBrush(Amber);
    painter.drawEllipse(QPointF(308, 72), 3, 3);
    QFont domainFont(QStringLiteral("DejaVu Sans"));
    domainFont.setPixelSize(14);
    painter.setFont(domainFont);
    painter.setPen(QColor(255, 255, 255, 225));
    painter.drawText(QRect(320, 62, 440, 20), Qt::AlignRight | Qt::AlignVCenter, domain);
    return image;
}

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const bool small = size <= 24;
    const qreal radius = size * (small ? 0.30 : 0.29);
    drawMagnifier(painter, QPointF(size * 0.40, size * 0.40), radius, small);
    return image;
}

// The theme's drop-down arrow.
QImage renderArrow(int scale)
{
    QImage image(10 * scale, 6 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Steel);
    painter.drawPolygon(QPolygonF{QPointF(0, 0), QPointF(10, 0), QPointF(5, 6)});
    return image;
}

bool save(const QImage& image, const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "render-art: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources directory>\n", argv[0]);
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    // The @2x pictures serve screens at 200%: the window picks the banner by its pixel ratio, the theme
    // finds the arrow by its name.
    for (const auto& [scale, suffix] : {std::pair{1, ""}, std::pair{2, "@2x"}}) {
        const QString tail = QString::fromLatin1(suffix) + QStringLiteral(".png");
        ok = save(renderBanner(kestrova::build::HomeSiteDomain, scale),
                  resources.filePath(QStringLiteral("banner") + tail)) &&
             ok;
        ok = save(renderArrow(scale), resources.filePath(QStringLiteral("theme/arrow-down") + tail)) && ok;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = save(renderIcon(size),
                  resources.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/kestrova.png").arg(size))) &&
             ok;
    return ok ? 0 : 1;
}
