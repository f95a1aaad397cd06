#include "search/ResultDisplay.h"

namespace kestrova {

QString DisplayLine(const QString& entry)
{
    // Most entries hold no white space but single blanks: those come back as they are.
    bool plain = true;
    for (qsizetype i = 0; i < entry.size() && plain; ++i) {
        const QChar c = entry[i];
        if (c.isSpace() && (c != u' ' || (i + 1 < entry.size() && entry[i + 1].isSpace())))
            plain = false;
    }
    if (plain)
        return entry;
    QString line;
    line.reserve(entry.size());
    bool inSpace = false;
    for (const QChar c : entry) {
        if (c.isSpace()) {
            if (!inSpace)
                line += u' ';
            inSpace = true;
        } else {
            line += c;
            inSpace = false;
        }
    }
    return line;
}

} // namespace kestrova
