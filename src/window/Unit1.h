#pragma once
// placeholder until the window lands
#include <QWidget>
namespace kestrova {
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
} // namespace kestrova
