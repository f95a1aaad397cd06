/*
 * Holds text lines in step with their case-folded keys and a hash from key to row, and tells
 * attached views of each change through the model's signals. Adding, finding and testing for a
 * line fold the given key first, so the hash only ever meets folded text. The hash stores the row
 * plus the count of lines removed from the front; subtracting that count gives the present row.
 */
#include "search/UniqueLineList.h"

#include "search/ResultDisplay.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <stdexcept>

namespace kestrova {

QString UniqueLineList::foldCase(const QString& line)
{
    // Most addresses are plain ASCII, where folding is lower-casing A-Z: skip ICU for those.
    const auto* units = reinterpret_cast<const char16_t*>(line.utf16());
    qsizetype firstUpper = -1;
    bool ascii = true;
    // Stops at the first unit outside ASCII; firstUpper then no longer matters, since the ICU path
    // folds the whole line.
    for (qsizetype i = 0; i < line.size() && ascii; ++i) {
        ascii = units[i] < 0x80;
        if (firstUpper < 0 && units[i] >= u'A' && units[i] <= u'Z')
            firstUpper = i;
    }
    if (ascii) {
        if (firstUpper < 0)
            return line;
        // The copy shares its text with line until the non-const data() detaches it, so the
        // caller's string stays as it was.
        QString folded = line;
        char16_t* out = reinterpret_cast<char16_t*>(folded.data());
        for (qsizetype i = firstUpper; i < folded.size(); ++i) {
            if (out[i] >= u'A' && out[i] <= u'Z')
                out[i] = static_cast<char16_t>(out[i] + (u'a' - u'A'));
        }
        return folded;
    }
    const auto* source = reinterpret_cast<const UChar*>(line.utf16());
    const auto sourceLength = static_cast<int32_t>(line.size());
    // Full folding turns one UTF-16 unit into at most three, so this buffer is nearly always enough.
    QString folded(line.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()), source,
                                   sourceLength, U_FOLD_CASE_DEFAULT, &status);
    // On overflow ICU returns the length it needs, so one retry with exactly that size is enough.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        folded.resize(length);
        status = U_ZERO_ERROR;
        length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()), source,
                               sourceLength, U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status))
        return line.toCaseFolded(); // simple folding rather than none
    folded.resize(length);
    return folded;
}

bool UniqueLineList::contains(const QString& key) const
{
    return m_rowOfKey.contains(foldCase(key));
}

int UniqueLineList::rowOf(const QString& key) const
{
    const auto found = m_rowOfKey.constFind(foldCase(key));
    return found == m_rowOfKey.cend() ? -1 : static_cast<int>(*found - m_removedFront);
}

bool UniqueLineList::append(const QString& line)
{
    return append(line, line);
}

bool UniqueLineList::append(const QString& line, const QString& key)
{
    QString folded = foldCase(key);
    if (m_rowOfKey.contains(folded))
        return false;
    const auto row = static_cast<int>(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    folded.squeeze(); // the folding buffer was sized for the worst case
    // With a, b, c held at 0, 1, 2, removing a makes m_removedFront 1: c is then found at 2 - 1 =
    // 1, and a new d at row 2 is stored as 3.
    m_rowOfKey.insert(folded, row + m_removedFront);
    m_keys.append(std::move(folded));
    endInsertRows();
    return true;
}

void UniqueLineList::replaceLine(int row, const QString& line)
{
    if (row < 0 || row >= m_lines.size())
        throw std::out_of_range("list index out of bounds");
    // m_keys and the hash are left alone, so the row is still found by its old key, whatever the
    // new line says.
    m_lines[row] = line;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

int UniqueLineList::count() const
{
    return static_cast<int>(m_lines.size());
}

QString UniqueLineList::line(int index) const
{
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range("list index out of bounds");
    return m_lines.at(index);
}

const QStringList& UniqueLineList::lines() const
{
    return m_lines;
}

QString UniqueLineList::text() const
{
    QString all;
    for (const QString& line : m_lines) {
        all += line;
        all += u'\n';
    }
    return all;
}

void UniqueLineList::removeFirst()
{
    if (m_lines.isEmpty())
        return;
    beginRemoveRows({}, 0, 0);
    // The hash entry is removed by the first folded key, so this must come before m_keys drops
    // that key.
    m_rowOfKey.remove(m_keys.first());
    m_keys.removeFirst();
    m_lines.removeFirst();
    ++m_removedFront;
    endRemoveRows();
}

void UniqueLineList::clear()
{
    beginResetModel();
    m_lines.clear();
    m_keys.clear();
    m_rowOfKey.clear();
    // With the hash empty no stored row depends on the offset, so counting can start over.
    m_removedFront = 0;
    endResetModel();
}

int UniqueLineList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant UniqueLineList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size() || role != Qt::DisplayRole)
        return {};
    return DisplayLine(m_lines.at(index.row()));
}

} // namespace kestrova
