#include "kit/field_label.h"

#include "kit/pop_up_text_field.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>

namespace velmo {

namespace {

const char *const kNamedByLabel = "velmoNamedByLabel";

// A drop-down as a screen reader sees it, named by its label: on some platforms
// Qt names a combo box by its current text, which hides what the field is for.
// The current text is the value; the list of choices is its child; pressing it
// opens the list.
class LabelledComboBoxAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox *comboBox() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return comboBox()->accessibleName();
        case QAccessible::Value:
            return comboBox()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return comboBox()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && comboBox()->view() ? QAccessible::queryAccessibleInterface(comboBox()->view())
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && comboBox()->view() && child->object() == comboBox()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view() && comboBox()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == showMenuAction() || actionName == pressAction())
            comboBox()->showPopup();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *labelledComboBoxFactory(const QString &, QObject *object)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    if (combo && combo->property(kNamedByLabel).toBool())
        return new LabelledComboBoxAccessible(combo);
    return nullptr;
}

} // namespace

QString accessibleNameOfLabel(const QString &label)
{
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

QWidget *labelledControlOf(QWidget *field)
{
    if (auto *text = qobject_cast<PopUpTextField *>(field))
        return text->editor();
    if (qobject_cast<QComboBox *>(field))
        return field;
    if (auto *inner = field->findChild<QComboBox *>())
        return inner;
    return field;
}

void nameFieldByLabel(QWidget *field, const QString &label)
{
    if (!field)
        return;
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(labelledComboBoxFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    QWidget *control = labelledControlOf(field);
    const QString name = accessibleNameOfLabel(label);
    if (qobject_cast<QComboBox *>(control) && !control->property(kNamedByLabel).toBool()) {
        control->setProperty(kNamedByLabel, true);
        // An interface made before (when the drop-down got its first name) is
        // dropped, so that the next look-up makes the labelled one.
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(control))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    control->setAccessibleName(name);
    if (control != field && !qobject_cast<PopUpTextField *>(field))
        field->setAccessibleName(name);
}

} // namespace velmo
