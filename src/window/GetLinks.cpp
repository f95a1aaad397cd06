/*
 * Splits result entries at a delimiter and takes the address from the last piece.
 */
#include "window/GetLinks.h"

namespace kestrova {

QStringList SplitByDelimiter(const QString& text, const QString& delimiter)
{
    QStringList pieces;
    if (text.isEmpty())
        return pieces;
    QString rest = text;
    // -1 skips the loop, leaving the text as one piece.
    qsizetype at = delimiter.isEmpty() ? -1 : rest.indexOf(delimiter);
    while (at >= 0) {
        pieces.append(rest.left(at));
        rest.remove(0, at + 1);
        at = rest.indexOf(delimiter);
    }
    pieces.append(rest);
    return pieces;
}

QString ResultEntryAddress(const QString& entry)
{
    const QString delimiter = QStringLiteral("<|>");
    const QStringList pieces = SplitByDelimiter(entry, delimiter);
    if (pieces.size() < 2)
        return {};
    // "a<|>b<|>c" was cut into "a", "|>b" and "|>c"; the last, less its "|>", gives "c".
    QString address = pieces.last();
    const QString rest = delimiter.mid(1);
    if (address.startsWith(rest))
        address.remove(0, rest.size());
    return address;
}

} // namespace kestrova
