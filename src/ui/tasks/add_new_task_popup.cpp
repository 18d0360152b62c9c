/*
 * Builds the form for a task's details and the popup that adds a new task with it. buildTaskDialog
 * fills a dialog frame with two halves of fields and returns pointers to them in a
 * TaskDialogParts, whose draft() later reads the entries back. A resize of the frame rearranges
 * the halves and the button. AddNewTaskPopup supplies the starting values, and its button runs
 * addTask, which checks the name, closes the dialog and hands the draft to the controller.
 * installTaskDialogHooks makes the popup reachable through TaskDialogs, and must run before that
 * hook is used.
 */
#include "tasks/add_new_task_popup.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "models/date_text.h"
#include "services/snack_bars.h"
#include "state/service_locator.h"
#include "tasks/task_deliverables_widget.h"
#include "tasks/task_dialog_fields.h"
#include "tasks/task_dialog_hooks.h"

#include <QDate>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width; otherwise it would keep its own size and could
    // be cut off, as there is no sideways scrolling.
    scroll->setWidgetResizable(true);
    // The halves are fitted to the dialog's width: nothing scrolls sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of content here.
    scroll->setWidget(content);
    // setWidget() makes the content paint a background; the dialog's shows through instead.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(montserrat(taskdialog::captionSize, 600));
    QPalette pal = label->palette();
    // The theme is asked once, when the label is built.
    pal.setColor(QPalette::WindowText, isDarkTheme() ? colors::white60 : colors::accent);
    label->setPalette(pal);
    return label;
}

} // namespace

// Reads the arrangement from the layout itself, so there is no separate flag to keep in step.
// Without content, or with another kind of layout, the answer is false.
bool TaskDialogParts::sideBySide() const
{
    auto *halves = content ? qobject_cast<QBoxLayout *>(content->layout()) : nullptr;
    return halves && halves->direction() == QBoxLayout::LeftToRight;
}

// base is a copy that the form's entries are written over; whatever the form has no field for,
// such as defaultDate, keeps the value it came with. The field pointers must have been set by
// buildTaskDialog.
TaskDraft TaskDialogParts::draft(TaskDraft base) const
{
    base.taskTitle = name->text();
    base.phase = phase->chosenPhase();
    base.taskDescription = description->text();
    base.pilot = pilot->text();
    base.copilot = copilot->text();
    base.startDate = startDate->text();
    base.endDate = endDate->text();
    base.priorityLevel = priority->value();
    base.deliverableAnswer = answer->value();
    base.deliverables = deliverables->entries();
    return base;
}

// current is the task being shown, or null for a new one. With a task, the text fields and dates
// get its values; priority, deliverable answer and deliverables come from initial in both cases.
TaskDialogParts buildTaskDialog(TaskDialogFrame *frame, const std::shared_ptr<ProjectController> &controller,
                                const Task *current, const TaskDraft &initial, const QString &buttonLabel,
                                std::function<void()> action)
{
    TaskDialogParts parts;
    auto *content = new QWidget();
    parts.content = content;
    auto *halves = new QBoxLayout(QBoxLayout::LeftToRight, content);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(24);

    auto *left = new QWidget(content);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 8, 0);
    leftColumn->setSpacing(taskdialog::rowSpacing);
    // Takes a pointer to a member, so one helper serves all text fields. It returns no value,
    // rather than an empty string, when there is no task, which lets a field tell "new" from "left
    // empty".
    auto opt = [current](const QString Task::*member) -> std::optional<QString> {
        if (!current)
            return std::nullopt;
        return current->*member;
    };
    parts.rows.append(titleWidget(&parts.name, opt(&Task::taskTitle), left));
    parts.rows.append(phaseWidget(&parts.phase, initial.phase, opt(&Task::phase), left));
    parts.rows.append(descriptionWidget(&parts.description, opt(&Task::taskDescription), left));
    parts.rows.append(pilotWidget(controller, &parts.pilot, initial.pilot, opt(&Task::pilot), left));
    parts.rows.append(copilotWidget(controller, &parts.copilot, initial.copilot, opt(&Task::copilot), left));
    // A new task starts with the same default date in both date fields.
    parts.rows.append(dateSelectorBox(u"Start Date:"_s, current ? current->startDate : initial.defaultDate,
                                      &parts.startDate, frame, left));
    parts.rows.append(dateSelectorBox(u"End Date:"_s, current ? current->endDate : initial.defaultDate,
                                      &parts.endDate, frame, left));
    for (TaskFieldRow *row : parts.rows)
        leftColumn->addWidget(row);
    leftColumn->addStretch(1);

    auto *right = new QWidget(content);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 8, 0);
    rightColumn->setSpacing(taskdialog::rowSpacing);
    rightColumn->addWidget(caption(u"Please select priority level for this task"_s, right));
    parts.priority = priorityBox(int(initial.priorityLevel), frame, right);
    rightColumn->addWidget(parts.priority);
    rightColumn->addWidget(caption(u"Deliverable needed before completion of this task?"_s, right));
    parts.answer = deliverableQuestionBox(int(initial.deliverableAnswer), frame, right);
    rightColumn->addWidget(parts.answer);
    parts.deliverables = taskDeliverablesWidget(controller, initial.deliverables, right);
    rightColumn->addWidget(parts.deliverables);
    // This stretch must stay the last item of the column: the button's row is later inserted just
    // before it.
    rightColumn->addStretch(1);

    // The button's row: centred from 800 px of dialog width, at the start below.
    // It ends the right half while the halves stand side by side, and stays
    // under the scrolling halves (always in view) when they are stacked.
    auto *buttonBar = new QWidget(frame);
    auto *buttonRow = new QHBoxLayout(buttonBar);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Two equally expanding fillers centre the button between them. Hiding the first one moves the
    // button to the start of the row.
    auto *before = new QWidget(buttonBar);
    before->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *after = new QWidget(buttonBar);
    after->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    parts.button = popupButton(std::move(action), buttonLabel, buttonBar);
    buttonRow->addWidget(before);
    buttonRow->addWidget(parts.button);
    buttonRow->addWidget(after);

    halves->addWidget(left, 1);
    halves->addWidget(right, 1);
    parts.scroll = scrolling(content, frame);
    frame->body()->addWidget(parts.scroll, 1);
    // The row starts out below the scroll area; the first placeHalves call moves it if the halves
    // fit side by side.
    frame->body()->addWidget(buttonBar);

    // The halves stand side by side when both fit in the dialog, else the right
    // half follows the left one.
    auto placeHalves = [frame, halves, left, right, rightColumn, buttonBar, before](const QSize &size) {
        // Halves with minimum widths of 400 and 350 px need 400 + 24 + 350 = 774 px, so they stand
        // side by side once the dialog is at least 774 + 16 = 790 px plus twice the padding wide.
        const int room = size.width() - 2 * taskdialog::dialogPadding - 16;
        const int needed = left->minimumSizeHint().width() + halves->spacing() + right->minimumSizeHint().width();
        const bool sideBySide = needed <= room;
        halves->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The row's parent tells where it is now, so it is moved only when the arrangement changes
        // and not on each resize.
        const bool inRightHalf = buttonBar->parentWidget() == right;
        if (sideBySide && !inRightHalf) {
            frame->body()->removeWidget(buttonBar);
            // Adding the row to the other layout also changes its parent, which the test above
            // relies on. On the first move the column holds six items, so the row goes in at index
            // 5 and the stretch moves to the end.
            rightColumn->insertWidget(rightColumn->count() - 1, buttonBar);
        } else if (!sideBySide && inRightHalf) {
            rightColumn->removeWidget(buttonBar);
            frame->body()->addWidget(buttonBar);
        }
        before->setVisible(size.width() >= sizes::narrowBelow);
    };
    // With content as the context object the connection ends when the form is destroyed, and the
    // lambda's pointers to the halves are not used after that.
    QObject::connect(frame, &TaskDialogFrame::resized, content, placeHalves);
    // Arranges the form for the present size at once instead of waiting for the first resize.
    placeHalves(frame->size());
    return parts;
}

// The draft is fetched through m_controller because the parameter has been moved from by then.
// This needs m_controller to be declared before m_initial in the class, since members are
// initialised in declaration order.
AddNewTaskPopup::AddNewTaskPopup(std::shared_ptr<ProjectController> controller, TaskStatus status,
                                 QWidget *parent)
    : TaskDialogFrame(u"Task Details"_s,
                      [](const QSize &window) {
                          return QSize(qRound(window.width() * taskdialog::addDialogWidthShare),
                                       qRound(window.height() * taskdialog::addDialogHeightShare));
                      },
                      parent),
      m_controller(std::move(controller)), m_status(status), m_initial(m_controller->newTaskDraft())
{
    // Set before the form is built, which reads it for the start and end dates.
    m_initial.defaultDate = toDateText(QDate::currentDate());
    // The null pointer says that there is no existing task to show.
    m_parts = buildTaskDialog(this, m_controller, nullptr, m_initial, u"Add Task"_s, [this] { addTask(); });
}

void AddNewTaskPopup::addTask()
{
    // Only an empty name is refused. The dialog then stays open with everything that was entered.
    if (m_parts.name->text().isEmpty()) {
        showErrorSnackBar(u"Please fillout the taskname"_s);
        return;
    }
    // Controller, form and status are copied to locals first, so that nothing of this popup is
    // needed once dismiss() has been called.
    auto controller = m_controller;
    TaskDraft form = draft();
    const TaskStatus status = m_status;
    dismiss();
    controller->addNewTask(std::move(form), status);
}

AddNewTaskPopup *addNewTaskPopUp(TaskStatus status)
{
    // Without a registered ProjectController no popup is opened and the caller gets null.
    auto controller = find<ProjectController>();
    if (!controller)
        return nullptr;
    auto *popup = new AddNewTaskPopup(controller, status);
    popup->open();
    return popup;
}

void installTaskDialogHooks()
{
    // The hook returns nothing, so the popup pointer is dropped here.
    TaskDialogs::openAddTask = [](TaskStatus status) { addNewTaskPopUp(status); };
}

} // namespace velmo
