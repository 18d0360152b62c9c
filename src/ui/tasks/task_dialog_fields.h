#pragma once

#include "state/rx.h"

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QRadioButton;

namespace velmo {

class PopUpTextField;
class ProjectController;

// The field pieces shared by the add-task and edit-task dialogs.

// A label and its field: from 800 px of width up the label stands left of the
// field in a box a tenth of the window's width, below that above it. The width
// tested is the window's, or widthSource's when one is given.
class TaskFieldRow : public QWidget {
    Q_OBJECT
public:
    TaskFieldRow(const QString &label, QWidget *field, QWidget *widthSource = nullptr, QWidget *parent = nullptr);

    bool labelBeside() const { return m_beside; }
    QString label() const;
    QWidget *field() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QLabel *m_label = nullptr;
    QWidget *m_field = nullptr;
    QPointer<QWidget> m_widthSource;
    QGridLayout *m_grid = nullptr;
    bool m_beside = true;
    bool m_placed = false;
};

// phaseDropDownButton: a drop-down 450 px wide listing the phases; choosing one
// stores it in selectedPhase and notifies the controller's observers.
class PhaseDropDownButton : public QComboBox {
    Q_OBJECT
public:
    PhaseDropDownButton(std::shared_ptr<ProjectController> controller, const QString &hint, QWidget *parent = nullptr);
    static const QStringList &phases();

private:
    std::shared_ptr<ProjectController> m_controller;
};

// A read-only field with an icon at its end; a click anywhere on it runs the action.
class PickerField : public QLineEdit {
    Q_OBJECT
public:
    PickerField(const QString &hint, char16_t icon, const QString &accessibleName, QWidget *parent = nullptr);

    QString hint() const { return placeholderText(); }

Q_SIGNALS:
    void pickRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// selectMember: the pilot or co-pilot field. A click opens the member chooser
// titled "Select <role>  for this task"; a chosen username becomes the field's text.
class SelectMemberField : public PickerField {
    Q_OBJECT
public:
    SelectMemberField(std::shared_ptr<ProjectController> controller, const QString &role, const QString &hint,
                      QWidget *parent = nullptr);
    QString role() const { return m_role; }
    static QString chooserTitle(const QString &role);
    // Opens the chooser (what a click does).
    void choose();

private:
    std::shared_ptr<ProjectController> m_controller;
    QString m_role;
};

// The start or end date field of dateSelectorBox: a click opens the date picker
// (today to 1 January 2100); a picked date is written as a date text.
class DateSelectorField : public PickerField {
    Q_OBJECT
public:
    DateSelectorField(const QString &label, const QString &hint, QWidget *parent = nullptr);
    // Opens the date picker (what a click does).
    void pick();
};

// A radio group bound to one of the controller's integers (priorityBox,
// deliverableQuestionBox); each choice is a priorityWidget.
class TaskRadioGroup : public QWidget {
    Q_OBJECT
public:
    TaskRadioGroup(std::shared_ptr<ProjectController> controller, Rx<int> &value,
                   const QList<std::pair<QString, int>> &choices, qreal heightShare, QWidget *dialog,
                   QWidget *parent = nullptr);

    QRadioButton *button(int value) const;
    int checkedValue() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void showValue();

    std::shared_ptr<ProjectController> m_controller;
    Rx<int> &m_value;
    QButtonGroup *m_group = nullptr;
    QList<QRadioButton *> m_buttons;
    qreal m_heightShare;
    QPointer<QWidget> m_dialog;
};

// One choice of a radio group: a label and its radio button.
QRadioButton *priorityWidget(const QString &label, QWidget *parent = nullptr);

TaskFieldRow *titleWidget(PopUpTextField **field, const std::optional<QString> &taskTitle = std::nullopt,
                          QWidget *parent = nullptr);
TaskFieldRow *descriptionWidget(PopUpTextField **field, const std::optional<QString> &description = std::nullopt,
                                QWidget *parent = nullptr);
TaskFieldRow *phaseWidget(std::shared_ptr<ProjectController> controller, PhaseDropDownButton **field,
                          const std::optional<QString> &phase = std::nullopt, QWidget *parent = nullptr);
TaskFieldRow *pilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                          const std::optional<QString> &oldPilotorCopilot = std::nullopt, QWidget *parent = nullptr);
TaskFieldRow *copilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                            const std::optional<QString> &oldPilotorCopilot = std::nullopt, QWidget *parent = nullptr);
// The date rows test the dialog's own width.
TaskFieldRow *dateSelectorBox(const QString &label, const QString &hint, DateSelectorField **field, QWidget *dialog,
                              QWidget *parent = nullptr);
TaskRadioGroup *priorityBox(std::shared_ptr<ProjectController> controller, QWidget *dialog, QWidget *parent = nullptr);
TaskRadioGroup *deliverableQuestionBox(std::shared_ptr<ProjectController> controller, QWidget *dialog,
                                       QWidget *parent = nullptr);

} // namespace velmo
