#pragma once

#include <QLabel>

namespace kestrova {

// A label whose text names two controls on one row, its two parts apart by a run of blanks (the query
// box's "请输入查询内容" and the speed selector's "网络速度"). The blanks place the second part at the
// label's right end only in the face the layout was made with; this label puts it there in any face and at
// any width, so it stays beside its control. The text itself is unchanged.
class SpreadLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrova
