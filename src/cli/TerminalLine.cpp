/*
 * Measures text in terminal columns and cuts it to a given width. Both functions count with the
 * same table of wide blocks, by whole code points, so a character outside the BMP counts once.
 */
#include "cli/TerminalLine.h"

#include <QList>

namespace kestrova::cli {

namespace {

// The wide and fullwidth blocks of East Asian text, as terminals draw them.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

int TerminalWidth(const QString& text)
{
    int width = 0;
    for (const uint c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

QString FitToColumns(const QString& text, int columns)
{
    if (columns <= 0 || TerminalWidth(text) <= columns)
        return text;
    QString fitted;
    // Counted first to reserve its column: "abcdef" in 5 gives "abcd…", while wide characters in 4
    // stop at 3.
    int width = 1; // the ellipsis
    for (const uint c : text.toUcs4()) {
        const int cell = isWide(c) ? 2 : 1;
        if (width + cell > columns)
            break;
        width += cell;
        const char32_t code = c;
        fitted += QString::fromUcs4(&code, 1);
    }
    return fitted + QChar(0x2026);
}

} // namespace kestrova::cli
