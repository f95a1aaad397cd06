#include "search/UniqueLineList.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <stdexcept>

namespace kestrova {

QString UniqueLineList::foldCase(const QString& line)
{
    if (line.isEmpty())
        return line;
    const auto* source = reinterpret_cast<const UChar*>(line.utf16());
    const auto sourceLength = static_cast<int32_t>(line.size());
    // Full folding turns one UTF-16 unit into at most three, so this buffer is nearly always enough.
    QString folded(line.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()), source,
                                   sourceLength, U_FOLD_CASE_DEFAULT, &status);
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

bool UniqueLineList::contains(const QString& line) const
{
    return m_folded.contains(foldCase(line));
}

bool UniqueLineList::append(const QString& line)
{
    QString folded = foldCase(line);
    if (m_folded.contains(folded))
        return false;
    const auto row = static_cast<int>(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    m_folded.insert(std::move(folded));
    endInsertRows();
    return true;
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
    m_folded.remove(foldCase(m_lines.first()));
    m_lines.removeFirst();
    endRemoveRows();
}

void UniqueLineList::clear()
{
    beginResetModel();
    m_lines.clear();
    m_folded.clear();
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
    return m_lines.at(index.row());
}

} // namespace kestrova
