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
    scroll->setWidgetResizable(true);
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
    pal.setColor(QPalette::WindowText, isDarkTheme() ? colors::white60 : colors::accent);
    label->setPalette(pal);
    return label;
}

} // namespace

TaskDialogParts buildTaskDialog(TaskDialogFrame *frame, const std::shared_ptr<ProjectController> &controller,
                                const Task *current, const QString &defaultDate,
                                const QString &buttonLabel, std::function<void()> action)
{
    TaskDialogParts parts;
    auto *content = new QWidget();
    auto *halves = new QBoxLayout(QBoxLayout::LeftToRight, content);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(24);

    auto *left = new QWidget(content);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 8, 0);
    leftColumn->setSpacing(taskdialog::rowSpacing);
    auto opt = [current](const QString Task::*member) -> std::optional<QString> {
        if (!current)
            return std::nullopt;
        return current->*member;
    };
    parts.rows.append(titleWidget(&parts.name, opt(&Task::taskTitle), left));
    parts.rows.append(phaseWidget(controller, &parts.phase, opt(&Task::phase), left));
    parts.rows.append(descriptionWidget(&parts.description, opt(&Task::taskDescription), left));
    parts.rows.append(pilotWidget(controller, &parts.pilot, opt(&Task::pilot), left));
    parts.rows.append(copilotWidget(controller, &parts.copilot, opt(&Task::copilot), left));
    parts.rows.append(dateSelectorBox(u"Start Date:"_s, current ? current->startDate : defaultDate,
                                      &parts.startDate, frame, left));
    parts.rows.append(dateSelectorBox(u"End Date:"_s, current ? current->endDate : defaultDate, &parts.endDate,
                                      frame, left));
    for (TaskFieldRow *row : parts.rows)
        leftColumn->addWidget(row);
    leftColumn->addStretch(1);

    auto *right = new QWidget(content);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 8, 0);
    rightColumn->setSpacing(taskdialog::rowSpacing);
    rightColumn->addWidget(caption(u"Please select priority level for this task"_s, right));
    parts.priority = priorityBox(controller, frame, right);
    rightColumn->addWidget(parts.priority);
    rightColumn->addWidget(caption(u"Deliverable needed before completion of this task?"_s, right));
    parts.answer = deliverableQuestionBox(controller, frame, right);
    rightColumn->addWidget(parts.answer);
    parts.deliverables = taskDeliverablesWidget(controller, right);
    rightColumn->addWidget(parts.deliverables);
    auto *buttonRow = new QHBoxLayout();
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
    // The halves stand side by side when both fit in the dialog, else the right half
    // follows the left one. The button is centred from 800 px of dialog width, at
    // the start of its row below.
    auto placeHalves = [halves, left, right, before](const QSize &size) {
        const int room = size.width() - 2 * taskdialog::dialogPadding - 16;
        const int needed = left->minimumSizeHint().width() + halves->spacing() + right->minimumSizeHint().width();
        halves->setDirection(needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        before->setVisible(size.width() >= sizes::narrowBelow);
    };
    QObject::connect(frame, &TaskDialogFrame::resized, content, placeHalves);
    placeHalves(frame->size());

    halves->addWidget(left, 1);
    halves->addWidget(right, 1);
    frame->body()->addWidget(scrolling(content, frame), 1);
    return parts;
}

AddNewTaskPopup::AddNewTaskPopup(std::shared_ptr<ProjectController> controller, TaskStatus status,
                                 QWidget *parent)
    : TaskDialogFrame(u"Task Details"_s,
                      [](const QSize &window) {
                          return QSize(qRound(window.width() * taskdialog::addDialogWidthShare),
                                       qRound(window.height() * taskdialog::addDialogHeightShare));
                      },
                      parent),
      m_controller(std::move(controller)), m_status(status), m_openingDate(toDateText(QDate::currentDate()))
{
    m_parts = buildTaskDialog(this, m_controller, nullptr, m_openingDate, u"Add Task"_s, [this] { addTask(); });
}

void AddNewTaskPopup::addTask()
{
    if (m_parts.name->text().isEmpty()) {
        showErrorSnackBar(u"Please fillout the taskname"_s);
        return;
    }
    auto controller = m_controller;
    Task f;
    f.taskTitle = m_parts.name->text();
    f.phase = controller->selectedPhase();
    f.taskDescription = m_parts.description->text();
    f.pilot = m_parts.pilot->text();
    f.copilot = m_parts.copilot->text();
    f.startDate = m_parts.startDate->text().isEmpty() ? m_openingDate : m_parts.startDate->text();
    f.endDate = m_parts.endDate->text().isEmpty() ? m_openingDate : m_parts.endDate->text();
    f.priorityLevel = controller->selectedPriority();
    f.isDeliverableNeededForCompletion = controller->deliverableAnswer();
    for (const Entry &file : controller->deliverableFiles)
        f.deliverables.append(file);
    const TaskStatus status = m_status;
    dismiss();
    controller->addNewTask(std::move(f), status);

    m_parts.name->setText(QString());
    m_parts.description->setText(QString());
    m_parts.startDate->clear();
    m_parts.endDate->clear();
    controller->selectedPilot = QString();
    controller->selectedCopilot = QString();
    m_openingDate = toDateText(QDate::currentDate());
    controller->deliverableFiles.clear();
    controller->notifyObservers();
}

AddNewTaskPopup *addNewTaskPopUp(TaskStatus status)
{
    auto controller = find<ProjectController>();
    if (!controller)
        return nullptr;
    controller->deliverableFiles.clear();
    controller->selectedPhase = u"3D Design"_s;
    auto *popup = new AddNewTaskPopup(controller, status);
    popup->open();
    return popup;
}

void installTaskDialogHooks()
{
    TaskDialogs::openAddTask = [](TaskStatus status) { addNewTaskPopUp(status); };
}

} // namespace velmo
