#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrova {

// One download page the run found.
struct ResultRow
{
    QString text;          // the link's visible text, as the page gave it
    QString address;       // the absolute address it opens
    int page = 0;          // the result page it came from, 1 for the first
    bool titled = false;   // a link inside a heading gave it its text
    QString engine{};      // the name of the engine whose result page listed it first
    QStringList engines{}; // every engine that listed it, in the order they did; engine alone when empty
};

// The line a row is listed, copied and saved as: its text, "<|>", its address. The one place the line is
// made; the window reads the address back from it (GetLinks).
QString ResultLine(const QString& text, const QString& address);

// The run's results: one row per address (letter case ignored, as UniqueLineList folds it), in the order
// found, web addresses only. A list view shows each row's line on one line (white space runs as one blank); the roles
// give the row's data, and its tooltip the site and the whole address.
class ResultList : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        TextRole = Qt::UserRole + 1,
        AddressRole,
        PageRole,
        TitledRole,
        LineRole, // the whole line, white space as the link gave it
        EngineRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Adds a row unless one with an equal address is held, or its address is no web address; returns
    // whether it did.
    bool append(const ResultRow& row);
    // Whether an address may be a row: http or https with a host. Whatever a page or an engine's attributes
    // say, a row is a page to open in a web browser, in the window, in the terminal's output and in a saved
    // list alike; a script address there is one a reader downstream may run.
    static bool isWebAddress(const QString& address);
    // The row held for this address (letter case ignored), or -1.
    int rowOf(const QString& address) const;
    // Gives a row the text of a heading link: the row keeps its address, position and selection. Throws
    // std::out_of_range.
    void retitle(int row, const QString& text);
    // Notes that one more engine listed a row's address (once for each engine). Throws std::out_of_range.
    void addEngine(int row, const QString& engine);
    int count() const { return int(m_rows.size()); }
    // Throws std::out_of_range for a row outside the list.
    const ResultRow& at(int row) const;
    QString line(int row) const { return ResultLine(at(row).text, at(row).address); }
    QStringList lines() const;
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ResultRow> m_rows;
    QHash<QString, int> m_rowOfAddress; // folded address to row
};

} // namespace kestrova
