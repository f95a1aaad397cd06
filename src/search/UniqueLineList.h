#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

namespace kestrova {

// Ordered text lines with a list box's duplicate rule: a line equal to one already held (whole line,
// letter case ignored) is not added again. Look-ups go through a hash of the case-folded lines.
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
    void removeFirst();
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace kestrova
