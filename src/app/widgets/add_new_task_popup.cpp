/*
 * Builds the two-column task form and runs the dialog that adds a task. addNewTaskPopUp() resets
 * the shared picks in ProjectController and opens the popup, whose constructor fills the frame
 * through buildTaskDialog(). On submit, addTask() gathers the values from two places, the text
 * fields in m_parts and the choices kept in the controller, then closes the dialog, hands the task
 * over and clears the form.
 */
#include "widgets/add_new_task_popup.h"

#include "constants/colors.h"
#include "constants/fonts.h"
#include "constants/snack_bars.h"
#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "constants/theme.h"
#include "controllers/project_controller.h"
#include "models/date_text.h"
#include "state/service_locator.h"
#include "widgets/pop_up_text_field.h"
#include "widgets/popup_button.h"
#include "widgets/task_deliverables_widget.h"
#include "widgets/task_dialog_fields.h"
#include "widgets/task_dialog_hooks.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Wraps one column in its own scroll area, so the two columns scroll independently. The scroll
// area takes ownership of content.
QScrollArea *half(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport and scrolls only when it cannot shrink to fit.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(montserrat(taskdialog::captionSize, 600));
    QPalette pal = label->palette();
    // Chosen once, when the caption is built.
    pal.setColor(QPalette::WindowText, isDarkTheme() ? colors::white60 : colors::accent);
    label->setPalette(pal);
    return label;
}

} // namespace

// Fills the frame and returns the widgets the caller has to read later. A null current means a new
// task: the fields get no initial value and both dates start at defaultDate. Otherwise the fields
// start from current. The action runs from the button, and reading the values is left to it.
TaskDialogParts buildTaskDialog(TaskDialogFrame *frame, const std::shared_ptr<ProjectController> &controller,
                                const TaskDialogValues *current, const QString &defaultDate,
                                const QString &buttonLabel, std::function<void()> action)
{
    TaskDialogParts parts;
    auto *halves = new QHBoxLayout();
    halves->setSpacing(24);

    // Created without a parent; half() later gives it to a scroll area, which then owns it.
    auto *left = new QWidget();
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 8, 0);
    leftColumn->setSpacing(taskdialog::rowSpacing);
    // Tells "no task yet" (nullopt) apart from a task whose field is an empty string. The member
    // pointer lets one helper serve the five text values.
    auto opt = [current](const QString TaskDialogValues::*member) -> std::optional<QString> {
        if (!current)
            return std::nullopt;
        return current->*member;
    };
    parts.rows.append(titleWidget(&parts.name, opt(&TaskDialogValues::taskTitle), left));
    // The phase that addTask() sends is the controller's selectedPhase, not the content of this
    // row.
    parts.rows.append(phaseWidget(controller, &parts.phase, opt(&TaskDialogValues::phase), left));
    parts.rows.append(descriptionWidget(&parts.description, opt(&TaskDialogValues::taskDescription), left));
    parts.rows.append(pilotWidget(controller, &parts.pilot, opt(&TaskDialogValues::pilot), left));
    parts.rows.append(copilotWidget(controller, &parts.copilot, opt(&TaskDialogValues::copilot), left));
    parts.rows.append(dateSelectorBox(u"Start Date:"_s, current ? current->startDate : defaultDate,
                                      &parts.startDate, frame, left));
    parts.rows.append(dateSelectorBox(u"End Date:"_s, current ? current->endDate : defaultDate, &parts.endDate,
                                      frame, left));
    // The order of the append() calls above is the order on screen.
    for (TaskFieldRow *row : parts.rows)
        leftColumn->addWidget(row);
    leftColumn->addStretch(1);

    auto *right = new QWidget();
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 8, 0);
    rightColumn->setSpacing(taskdialog::rowSpacing);
    rightColumn->addWidget(caption(u"Please select priority level for this task"_s, right));
    // The choice is read back from the controller's selectedPriority, so the returned widget is
    // not needed for its value.
    parts.priority = priorityBox(controller, frame, right);
    rightColumn->addWidget(parts.priority);
    rightColumn->addWidget(caption(u"Deliverable needed before completion of this task?"_s, right));
    // Likewise, the answer is read back from deliverableAnswer.
    parts.answer = deliverableQuestionBox(controller, frame, right);
    rightColumn->addWidget(parts.answer);
    parts.deliverables = taskDeliverablesWidget(controller, right);
    rightColumn->addWidget(parts.deliverables);
    auto *buttonRow = new QHBoxLayout();
    // Two expanding spacers share the free width and so centre the button. A hidden widget takes
    // no room in a layout, so hiding this one moves the button to the start of the row.
    auto *before = new QWidget(right);
    before->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *after = new QWidget(right);
    after->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    parts.button = popupButton(std::move(action), buttonLabel, right);
    buttonRow->addWidget(before);
    buttonRow->addWidget(parts.button);
    buttonRow->addWidget(after);
    rightColumn->addLayout(buttonRow);
    rightColumn->addStretch(1);
    // Centred in a dialog of 800 px and more, at the start below.
    auto placeButton = [before](const QSize &size) { before->setVisible(size.width() >= sizes::narrowBelow); };
    // The spacer is the context object, so the connection ends with it and the lambda cannot use a
    // deleted widget.
    QObject::connect(frame, &TaskDialogFrame::resized, before, placeButton);
    // The signal reports later resizes only, so the current size is applied by hand.
    placeButton(frame->size());

    // Equal stretch factors share the width evenly between the columns.
    halves->addWidget(half(left, frame), 1);
    halves->addWidget(half(right, frame), 1);
    frame->body()->addLayout(halves, 1);
    return parts;
}

// The size is passed as a function of the window's size, so the frame can work it out from
// whatever window it is given. Today's date is kept as text in m_openingDate, to prefill the date
// fields and stand in for an empty one.
AddNewTaskPopup::AddNewTaskPopup(std::shared_ptr<ProjectController> controller, const QString &status,
                                 QWidget *parent)
    : TaskDialogFrame(u"Task Details"_s,
                      [](const QSize &window) {
                          return QSize(qRound(window.width() * taskdialog::addDialogWidthShare),
                                       qRound(window.height() * taskdialog::addDialogHeightShare));
                      },
                      parent),
      m_controller(std::move(controller)), m_status(status), m_openingDate(toDateText(QDate::currentDate()))
{
    // Runs in the body because it needs m_controller and m_openingDate already set.
    m_parts = buildTaskDialog(this, m_controller, nullptr, m_openingDate, u"Add Task"_s, [this] { addTask(); });
}

// Collects the values, closes the dialog, starts the add and then resets the form. The values have
// to be copied into f first, since the later steps clear the fields and lists they come from.
void AddNewTaskPopup::addTask()
{
    // An empty title keeps the dialog open with the other entries untouched.
    if (m_parts.name->text().isEmpty()) {
        getErrorSnackBar(u"Please fillout the taskname"_s);
        return;
    }
    auto controller = m_controller;
    ProjectController::TaskFields f;
    f.taskTitle = m_parts.name->text();
    f.phase = controller->selectedPhase();
    f.taskDescription = m_parts.description->text();
    f.pilot = m_parts.pilot->text();
    f.copilot = m_parts.copilot->text();
    // An empty date falls back to the day kept in m_openingDate: a dialog opened before midnight
    // and submitted after it still sends the first day.
    f.startDate = m_parts.startDate->text().isEmpty() ? m_openingDate : m_parts.startDate->text();
    f.endDate = m_parts.endDate->text().isEmpty() ? m_openingDate : m_parts.endDate->text();
    f.priorityLevel = controller->selectedPriority();
    f.isDeliverableNeededForCompletion = controller->deliverableAnswer();
    // Copied entry by entry, so clearing the controller's list below does not empty the task's
    // deliverables.
    for (const Entry &file : controller->deliverableFiles)
        f.deliverables.append(file);
    const QString status = m_status;
    // The lines below still use m_parts, so dismiss() has to leave the widgets alive until this
    // method returns.
    dismiss();
    controller->addNewTask(std::move(f), status);

    m_parts.name->setText(QString());
    m_parts.description->setText(QString());
    m_parts.startDate->clear();
    m_parts.endDate->clear();
    controller->selectedPilot = QString();
    controller->selectedCopilot = QString();
    // Renewed so that a further use of this popup falls back to the current day.
    m_openingDate = toDateText(QDate::currentDate());
    controller->deliverableFiles.clear();
    // Comes last, so observers that read the controller find the pilot picks and the deliverable
    // list already emptied.
    controller->notifyObservers();
}

// Returns null when no ProjectController is registered; otherwise the popup that was opened.
AddNewTaskPopup *addNewTaskPopUp(const QString &status)
{
    auto controller = find<ProjectController>();
    if (!controller)
        return nullptr;
    // Reset before the popup is built, so whatever its widgets read from the controller during
    // construction is already fresh. Unless the user picks another phase, the task is sent with
    // "3D Design".
    controller->deliverableFiles.clear();
    controller->selectedPhase = u"3D Design"_s;
    auto *popup = new AddNewTaskPopup(controller, status);
    popup->open();
    return popup;
}

// Lets other code open the add-task dialog through TaskDialogs without knowing this class. It has
// to run before the hook is first used.
void installTaskDialogHooks()
{
    // The hook returns nothing, so a missing controller simply means that no dialog opens.
    TaskDialogs::openAddTask = [](const QString &status) { addNewTaskPopUp(status); };
}

} // namespace velmo
