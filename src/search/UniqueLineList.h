#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

namespace kestrova {

// Ordered text lines with a list box's duplicate rule: a line equal to one already held (whole line,
// letter case ignored) is not added again. Look-ups go through a hash of the case-folded lines, so they
// cost the same however long the list grows.
//
// "Letter case ignored" holds for every script, as it did in the Windows list box: lines are compared
// after full Unicode case folding, so "Ä" equals "ä", "Σ", "σ" and "ς" are alike, "ß" equals "SS" and
// "ﬁ" equals "FI". Scripts without case, such as Chinese, compare exactly. Nothing else is folded: a
// composed "é" and "e" with a combining accent stay two lines.
//
// A line may be given a key of its own (the result list keys each entry by its address): two lines are then
// equal when their keys are, and a held line can be replaced by another with the same key.
//
// It is a list model, so a list view shows it directly, each line on one row (white space runs shown as
// one blank); line() and lines() give the lines as they were added.
class UniqueLineList : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Whether a line with this key is held (a line added without a key is its own key).
    bool contains(const QString& key) const;
    // Appends unless an equal line is held; returns whether it appended.
    bool append(const QString& line);
    bool append(const QString& line, const QString& key);
    // The row of the line held under this key, or -1.
    int rowOf(const QString& key) const;
    // Puts another line in a row; the row keeps its key, position and selection. Throws std::out_of_range.
    void replaceLine(int row, const QString& line);
    int count() const;
    // Throws std::out_of_range for an index outside the list.
    QString line(int index) const;
    const QStringList& lines() const;
    // Every line followed by a line break; empty when the list is.
    QString text() const;
    // Removes line 0; does nothing on an empty list.
    void removeFirst();
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The form two lines share when they are equal under the rule above.
    static QString foldCase(const QString& line);

private:
    // Rows are stored offset by the lines removed from the front, so removing the first line is O(1).
    QStringList m_lines;
    QStringList m_keys; // folded, row by row
    QHash<QString, qsizetype> m_rowOfKey;
    qsizetype m_removedFront = 0;
};

} // namespace kestrova
