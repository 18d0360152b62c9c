#pragma once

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
class QSpacerItem;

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
    QSpacerItem *m_rest = nullptr;
    bool m_beside = true;
    bool m_placed = false;
};

// phaseDropDownButton: a drop-down 450 px wide listing the phases, showing hint
// until one is chosen. chosenPhase() is the phase chosen, or chosen (the draft's
// phase) while none is.
class PhaseDropDownButton : public QComboBox {
    Q_OBJECT
public:
    PhaseDropDownButton(const QString &hint, const QString &chosen, QWidget *parent = nullptr);
    static const QStringList &phases();
    QString chosenPhase() const;

private:
    QString m_chosen;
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

// A radio group (priorityBox, deliverableQuestionBox); each choice is a
// priorityWidget. The value follows the group's toggles, so a choice made by a
// click, the keyboard or an accessibility action is the one kept.
class TaskRadioGroup : public QWidget {
    Q_OBJECT
public:
    TaskRadioGroup(const QList<std::pair<QString, int>> &choices, int value, qreal heightShare, QWidget *dialog,
                   QWidget *parent = nullptr);

    QRadioButton *button(int value) const;
    // The label shown beside a choice's button.
    QLabel *label(int value) const;
    int value() const { return m_value; }
    int checkedValue() const;

Q_SIGNALS:
    void valueChanged(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QButtonGroup *m_group = nullptr;
    QList<QRadioButton *> m_buttons;
    QList<QLabel *> m_labels;
    int m_value = 0;
    qreal m_heightShare;
    QPointer<QWidget> m_dialog;
};

// One choice of a radio group: a radio button named by its label, and the label
// beside it (wrapping to two lines; a click on it chooses the button).
QRadioButton *priorityWidget(const QString &label, QLabel **text, QWidget *parent = nullptr);

TaskFieldRow *titleWidget(PopUpTextField **field, const std::optional<QString> &taskTitle = std::nullopt,
                          QWidget *parent = nullptr);
TaskFieldRow *descriptionWidget(PopUpTextField **field, const std::optional<QString> &description = std::nullopt,
                                QWidget *parent = nullptr);
// chosen: the draft's phase (kept until the user picks one); the hint is the
// task's phase in the edit dialog, else chosen.
TaskFieldRow *phaseWidget(PhaseDropDownButton **field, const QString &chosen,
                          const std::optional<QString> &phase = std::nullopt, QWidget *parent = nullptr);
// draftValue: the hint of the add dialog's field (the draft's pilot or co-pilot).
TaskFieldRow *pilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                          const QString &draftValue, const std::optional<QString> &oldPilotorCopilot = std::nullopt,
                          QWidget *parent = nullptr);
TaskFieldRow *copilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                            const QString &draftValue, const std::optional<QString> &oldPilotorCopilot = std::nullopt,
                            QWidget *parent = nullptr);
// The date rows test the dialog's own width.
TaskFieldRow *dateSelectorBox(const QString &label, const QString &hint, DateSelectorField **field, QWidget *dialog,
                              QWidget *parent = nullptr);
TaskRadioGroup *priorityBox(int value, QWidget *dialog, QWidget *parent = nullptr);
TaskRadioGroup *deliverableQuestionBox(int value, QWidget *dialog, QWidget *parent = nullptr);

} // namespace velmo
