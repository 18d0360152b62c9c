#include "tasks/task_dialog_fields.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/glyph_icon.h"
#include "kit/pop_up_text_field.h"
#include "kit/screen_size.h"
#include "models/date_text.h"
#include "tasks/date_picker_popup.h"
#include "tasks/select_task_members_popup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QString fieldStyle()
{
    return u"QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %1;"
           " background: transparent; }"
           "QLineEdit:focus { border: 2px solid %2; }"_s.arg(colors::accent.name(), colors::darkAccent.name());
}

void applyTextColours(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, isDarkTheme() ? colors::white60 : colors::accent);
    pal.setColor(QPalette::PlaceholderText, colors::accent);
    pal.setColor(QPalette::Text, isDarkTheme() ? colors::white : colors::darkAccent);
    w->setPalette(pal);
}

} // namespace

// ----- TaskFieldRow -----

TaskFieldRow::TaskFieldRow(const QString &label, QWidget *field, QWidget *widthSource, QWidget *parent)
    : QWidget(parent), m_field(field), m_widthSource(widthSource)
{
    m_label = new QLabel(label, this);
    m_label->setFont(montserrat(taskdialog::labelSize, 600));
    m_label->setWordWrap(true);
    m_label->setBuddy(field);
    applyTextColours(m_label);
    field->setParent(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(4);
    if (m_widthSource)
        m_widthSource->installEventFilter(this);
    onScreenResize(this, [this] { relayout(); });
    observeTheme(this, [this] { applyTextColours(m_label); });
    relayout();
}

QString TaskFieldRow::label() const
{
    return m_label->text();
}

bool TaskFieldRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widthSource && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void TaskFieldRow::relayout()
{
    const qreal tested = m_widthSource ? m_widthSource->width() : screenWidth(this);
    const bool beside = tested >= sizes::narrowBelow;
    const int labelWidth = qRound(screenWidth(this) * taskdialog::labelBoxShare);
    if (m_placed && beside == m_beside) {
        if (beside)
            m_label->setFixedWidth(labelWidth);
        return;
    }
    m_placed = true;
    m_beside = beside;
    m_grid->removeWidget(m_label);
    m_grid->removeWidget(m_field);
    if (beside) {
        m_label->setFixedWidth(labelWidth);
        m_grid->addWidget(m_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->addWidget(m_field, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->setColumnStretch(1, 1);
    } else {
        m_label->setMinimumWidth(0);
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
        m_grid->addWidget(m_label, 0, 0, Qt::AlignLeft);
        m_grid->addWidget(m_field, 1, 0, Qt::AlignLeft);
        m_grid->setColumnStretch(1, 0);
    }
}

// ----- PhaseDropDownButton -----

const QStringList &PhaseDropDownButton::phases()
{
    static const QStringList list{u"3D Design"_s, u"Optical Design"_s};
    return list;
}

PhaseDropDownButton::PhaseDropDownButton(std::shared_ptr<ProjectController> controller, const QString &hint,
                                         QWidget *parent)
    : QComboBox(parent), m_controller(std::move(controller))
{
    addItems(phases());
    setPlaceholderText(hint);
    setCurrentIndex(-1);
    setFixedWidth(taskdialog::phaseDropDownWidth);
    setMinimumHeight(taskdialog::fieldHeight - 10);
    setStyleSheet(u"QComboBox { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %1;"
                  " background: transparent; }"
                  "QComboBox:focus { border: 2px solid %2; }"
                  "QComboBox::drop-down { border: none; width: 28px; }"_s.arg(colors::accent.name(),
                                                                              colors::darkAccent.name()));
    setFont(montserrat(taskdialog::labelSize, 600));
    setAccessibleName(u"Phase"_s);
    applyTextColours(this);
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_controller->selectedPhase = itemText(index);
        m_controller->notifyObservers();
    });
}

// ----- PickerField -----

PickerField::PickerField(const QString &hint, char16_t icon, const QString &accessibleName, QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setPlaceholderText(hint);
    setAccessibleName(accessibleName);
    setFont(montserrat(taskdialog::labelSize, 600));
    setMinimumHeight(taskdialog::fieldHeight - 10);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(fieldStyle());
    applyTextColours(this);
    QAction *action = addAction(glyphIcon(icon, colors::accent, 24), QLineEdit::TrailingPosition);
    action->setText(accessibleName);
    connect(action, &QAction::triggered, this, &PickerField::pickRequested);
    onScreenResize(this, [this] { setFixedWidth(qMax(160, qRound(screenWidth(this) * taskdialog::memberFieldShare))); });
    setFixedWidth(qMax(160, qRound(screenWidth(this) * taskdialog::memberFieldShare)));
}

void PickerField::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pickRequested();
}

void PickerField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT pickRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ----- SelectMemberField -----

QString SelectMemberField::chooserTitle(const QString &role)
{
    return u"Select "_s + role + u"  for this task"_s;
}

SelectMemberField::SelectMemberField(std::shared_ptr<ProjectController> controller, const QString &role,
                                     const QString &hint, QWidget *parent)
    : PickerField(hint, taskdialog::personAddIcon, role, parent), m_controller(std::move(controller)), m_role(role)
{
    connect(this, &PickerField::pickRequested, this, &SelectMemberField::choose);
}

void SelectMemberField::choose()
{
    QPointer<SelectMemberField> self(this);
    selectTaskMembersPopup(m_controller, chooserTitle(m_role), [self](const QString &username) {
        if (!self)
            return;
        self->setText(username);
        self->m_controller->notifyObservers();
    });
}

// ----- DateSelectorField -----

DateSelectorField::DateSelectorField(const QString &label, const QString &hint, QWidget *parent)
    : PickerField(hint, taskdialog::dateRangeIcon, label, parent)
{
    connect(this, &PickerField::pickRequested, this, &DateSelectorField::pick);
}

void DateSelectorField::pick()
{
    QPointer<DateSelectorField> self(this);
    openDatePicker([self](const QDate &date) {
        if (self)
            self->setText(toDateText(date));
    });
}

// ----- radio groups -----

QRadioButton *priorityWidget(const QString &label, QWidget *parent)
{
    auto *button = new QRadioButton(label, parent);
    button->setFont(montserrat(taskdialog::radioLabelSize, 600));
    button->setCursor(Qt::PointingHandCursor);
    applyTextColours(button);
    // The indicator keeps its light face in both themes; its dot must show on it.
    QPalette pal = button->palette();
    pal.setColor(QPalette::Base, colors::white);
    pal.setColor(QPalette::Text, colors::darkAccent);
    button->setPalette(pal);
    return button;
}

TaskRadioGroup::TaskRadioGroup(std::shared_ptr<ProjectController> controller, Rx<int> &value,
                               const QList<std::pair<QString, int>> &choices, qreal heightShare, QWidget *dialog,
                               QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)), m_value(value), m_heightShare(heightShare),
      m_dialog(dialog)
{
    m_group = new QButtonGroup(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const auto &[label, v] : choices) {
        QRadioButton *button = priorityWidget(label, this);
        m_group->addButton(button, v);
        m_buttons.append(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_value = id;
        m_controller->notifyObservers();
    });
    m_value.observe(this, [this] { showValue(); });
    onScreenResize(this, [this] { relayout(); });
    if (m_dialog)
        m_dialog->installEventFilter(this);
    showValue();
    relayout();
}

QRadioButton *TaskRadioGroup::button(int value) const
{
    return qobject_cast<QRadioButton *>(m_group->button(value));
}

bool TaskRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

int TaskRadioGroup::checkedValue() const
{
    return m_group->checkedId();
}

void TaskRadioGroup::showValue()
{
    if (QAbstractButton *b = m_group->button(m_value()))
        b->setChecked(true);
}

void TaskRadioGroup::relayout()
{
    const QSize window = screenSize(this);
    const bool wide = !m_dialog || m_dialog->width() >= sizes::narrowBelow;
    const qreal share = wide ? taskdialog::radioGroupShare : taskdialog::radioGroupNarrowShare;
    setFixedWidth(qRound(window.width() * share));
    setMinimumHeight(qMin(qRound(window.height() * m_heightShare), 80));
    const int labelWidth = qRound(window.width() * taskdialog::radioLabelShare);
    for (QRadioButton *b : m_buttons) {
        if (wide)
            b->setMinimumWidth(labelWidth);
        else
            b->setMinimumWidth(0);
    }
}

// ----- the pieces -----

TaskFieldRow *titleWidget(PopUpTextField **field, const std::optional<QString> &taskTitle, QWidget *parent)
{
    auto *f = popUpTextField(taskTitle.value_or(u"..."_s), sizes::popUpTextFieldHeight, 1);
    f->setAccessibleName(u"Task Name"_s);
    if (f->editor())
        f->editor()->setAccessibleName(u"Task Name"_s);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Task Name:"_s, f, nullptr, parent);
}

TaskFieldRow *descriptionWidget(PopUpTextField **field, const std::optional<QString> &description, QWidget *parent)
{
    const qreal height = qMax<qreal>(70, screenHeight(parent) * taskdialog::descriptionHeightShare);
    auto *f = popUpTextField(description.value_or(u"..."_s), height, taskdialog::descriptionMaxLines);
    if (f->editor())
        f->editor()->setAccessibleName(u"Task Description"_s);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Task Description:"_s, f, nullptr, parent);
}

TaskFieldRow *phaseWidget(std::shared_ptr<ProjectController> controller, PhaseDropDownButton **field,
                          const std::optional<QString> &phase, QWidget *parent)
{
    const QString hint = phase.value_or(controller->selectedPhase());
    auto *f = new PhaseDropDownButton(std::move(controller), hint);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Phase:"_s, f, nullptr, parent);
}

TaskFieldRow *pilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                          const std::optional<QString> &oldPilotorCopilot, QWidget *parent)
{
    const QString hint = oldPilotorCopilot.value_or(controller->selectedPilot());
    auto *f = new SelectMemberField(std::move(controller), u"Pilot"_s, hint);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Pilot:"_s, f, nullptr, parent);
}

TaskFieldRow *copilotWidget(std::shared_ptr<ProjectController> controller, SelectMemberField **field,
                            const std::optional<QString> &oldPilotorCopilot, QWidget *parent)
{
    const QString hint = oldPilotorCopilot.value_or(controller->selectedCopilot());
    auto *f = new SelectMemberField(std::move(controller), u"CoPilot"_s, hint);
    if (field)
        *field = f;
    return new TaskFieldRow(u"Co-Pilot:"_s, f, nullptr, parent);
}

TaskFieldRow *dateSelectorBox(const QString &label, const QString &hint, DateSelectorField **field, QWidget *dialog,
                              QWidget *parent)
{
    QString name = label;
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    auto *f = new DateSelectorField(name, hint);
    if (field)
        *field = f;
    return new TaskFieldRow(label, f, dialog, parent);
}

TaskRadioGroup *priorityBox(std::shared_ptr<ProjectController> controller, QWidget *dialog, QWidget *parent)
{
    Rx<int> &value = controller->selectedPriority;
    return new TaskRadioGroup(std::move(controller), value,
                              {{u"High Priority"_s, 1}, {u"Medium Priority"_s, 2}, {u"Future Priority"_s, 3}},
                              taskdialog::priorityGroupHeightShare, dialog, parent);
}

TaskRadioGroup *deliverableQuestionBox(std::shared_ptr<ProjectController> controller, QWidget *dialog, QWidget *parent)
{
    Rx<int> &value = controller->deliverableAnswer;
    return new TaskRadioGroup(std::move(controller), value, {{u"Yes"_s, 1}, {u"No"_s, 2}},
                              taskdialog::answerGroupHeightShare, dialog, parent);
}

} // namespace velmo
