/*
 * Holds the run's rows in a list beside a hash from folded address to row number, which tells
 * whether an address is already held without a scan. append() is the gate: it refuses non-web and
 * repeated addresses. Rows are otherwise only retitled, given more engines or cleared all
 * together, never moved or removed singly, so the row numbers in the hash stay right. Changes are
 * signalled to attached views, and data() builds the shown line from text and address when asked.
 */
#include "search/ResultList.h"

#include "search/ResultDisplay.h"
#include "search/UniqueLineList.h"

#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace kestrova {

QString ResultLine(const QString& text, const QString& address)
{
    return text + u"<|>"_s + address;
}

namespace {

// Where a row leads, for its tooltip: the list elides a long line, the tooltip names the site and gives the
// whole address. The first line never holds a '<' or '&' (a host cannot), so it is never taken for rich text.
QString ToolTip(const ResultRow& row)
{
    const QString host = QUrl(row.address).host();
    return u"网站："_s + (host.isEmpty() ? u"-"_s : host) + u"\n地址："_s + row.address;
}

} // namespace

bool ResultList::isWebAddress(const QString& address)
{
    const QUrl url(address);
    // QUrl gives the scheme in lower case, so HTTP passes as http does; the host test turns away
    // an address that has a scheme but no site.
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

bool ResultList::append(const ResultRow& row)
{
    if (!isWebAddress(row.address))
        return false;
    QString key = UniqueLineList::foldCase(row.address);
    if (m_rowOfAddress.contains(key))
        return false;
    const int at = count();
    beginInsertRows({}, at, at);
    m_rows.append(row);
    // A row that names only its first engine gets it as the first entry of its engines too, so
    // addEngine() with that same name finds it and adds nothing.
    if (m_rows.last().engines.isEmpty() && !row.engine.isEmpty())
        m_rows.last().engines = {row.engine};
    key.squeeze(); // folding sizes its buffer for the worst case
    // Filled before endInsertRows(), whose signal may lead a listener to ask rowOf() for the new
    // row.
    m_rowOfAddress.insert(std::move(key), at);
    endInsertRows();
    return true;
}

int ResultList::rowOf(const QString& address) const
{
    return m_rowOfAddress.value(UniqueLineList::foldCase(address), -1);
}

void ResultList::retitle(int row, const QString& text)
{
    if (row < 0 || row >= count())
        throw std::out_of_range("list index out of bounds");
    m_rows[row].text = text;
    m_rows[row].titled = true;
    const QModelIndex changed = index(row);
    // The display and line roles are named because both are built from the text; the tooltip
    // depends on the address alone and is unchanged.
    emit dataChanged(changed, changed, {Qt::DisplayRole, TextRole, TitledRole, LineRole});
}

void ResultList::addEngine(int row, const QString& engine)
{
    if (row < 0 || row >= count())
        throw std::out_of_range("list index out of bounds");
    if (engine.isEmpty() || m_rows[row].engines.contains(engine))
        return;
    m_rows[row].engines.append(engine);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {EngineRole});
}

const ResultRow& ResultList::at(int row) const
{
    if (row < 0 || row >= count())
        throw std::out_of_range("list index out of bounds");
    return m_rows.at(row);
}

QStringList ResultList::lines() const
{
    QStringList all;
    all.reserve(count());
    for (const ResultRow& row : m_rows)
        all.append(ResultLine(row.text, row.address));
    return all;
}

void ResultList::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOfAddress.clear();
    endResetModel();
}

int ResultList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ResultList::data(const QModelIndex& index, int role) const
{
    // An index of another model, one past the rows or one with a parent gives an empty value here,
    // so m_rows.at() below gets a valid row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ResultRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return DisplayLine(ResultLine(row.text, row.address));
    case LineRole:
        return ResultLine(row.text, row.address);
    case Qt::ToolTipRole:
        return ToolTip(row);
    case TextRole:
        return row.text;
    case AddressRole:
        return row.address;
    case PageRole:
        return row.page;
    case EngineRole:
        return row.engine;
    case TitledRole:
        return row.titled;
    default:
        return {};
    }
}

QHash<int, QByteArray> ResultList::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{TextRole, "text"},
                  {AddressRole, "address"},
                  {PageRole, "page"},
                  {TitledRole, "titled"},
                  {LineRole, "line"},
                  {EngineRole, "engine"}});
    return names;
}

} // namespace kestrova
