#pragma once

#include <QAbstractListModel>
#include <QSet>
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
// It is a list model, so a list view shows it directly.
class UniqueLineList : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    bool contains(const QString& line) const;
    // Appends unless an equal line is held; returns whether it appended.
    bool append(const QString& line);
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
    QStringList m_lines;
    QSet<QString> m_folded;
};

} // namespace kestrova
