/*
 * Registers a factory with Qt's accessibility that gives marked, non-editable combo boxes their
 * own interface and returns null for everything else, which leaves those objects to Qt's other
 * interfaces.
 */
#include "window/SelectorAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace kestrova {

namespace {

class SelectorAccessible : public QAccessibleWidget
{
public:
    explicit SelectorAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        // Only the value is answered here; the name and the description come from the widget's
        // accessible properties through the base class.
        if (kind == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(kind);
    }
    // The drop-down list, as the platform's own interface offers it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Has to agree with child(): the list's view is index 0, and anything else, null included,
        // is -1.
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* selectorFactory(const QString& className, QObject* object)
{
    // Qt keeps an interface once it is made, so the property has to be set before the first query,
    // or the kept interface deleted afterwards.
    if (className != QLatin1StringView("QComboBox") || !object || !object->property("kestrovaSelector").toBool())
        return nullptr;
    auto* box = qobject_cast<QComboBox*>(object);
    return box && !box->isEditable() ? new SelectorAccessible(box) : nullptr;
}

} // namespace

void InstallSelectorAccessibility()
{
    // The static's initializer runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(selectorFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kestrova
