/*
 * Collects the files a task still needs and hands them to the project controller together with the
 * move to completed. The constructor stacks the text, the upload area and the button row, then
 * calls relayout(), which also runs again through the screen resize hook. The uploaded files stay
 * in the area widget until addToCompleted() reads them.
 */
#include "tasks/add_task_deliverable_dialog.h"

#include "constants/sizes.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/popup_button.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "models/field_reader.h"
#include "services/snack_bars.h"
#include "tasks/task_deliverables_widget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

AddTaskDeliverableDialog::AddTaskDeliverableDialog(std::shared_ptr<ProjectController> controller,
                                                   const Task &task, QWidget *parent)
    : TaskDialogFrame(u"Add Deliverables\n"_s,
                      [](const QSize &window) {
                          return QSize(qRound(window.width() * taskdialog::deliverablesDialogWidthShare),
                                       qRound(window.height() * taskdialog::deliverablesDialogHeightShare));
                      },
                      parent),
      m_controller(std::move(controller)), m_task(task)
{
    m_text = txt(taskdialog::deliverablesTextWide, u"This task requires deliverables before marking it as complete"_s,
                 {.maxLines = 3}, this);
    body()->addWidget(m_text);
    m_area = taskDeliverablesWidget(m_controller, {}, this);
    // The stretch of 1 gives the area the height that the text and the buttons leave over.
    body()->addWidget(m_area, 1);
    m_buttons = new QHBoxLayout();
    m_lead = new QWidget(this);
    m_trail = new QWidget(this);
    // Two empty expanding widgets frame the buttons. relayout() shows one at a time, and as a
    // hidden widget takes no room in a layout, the visible one pushes the buttons to the other
    // side.
    m_lead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_trail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_back = popupButton([this] { dismiss(); }, u"Back"_s, this);
    m_complete = popupButton([this] { addToCompleted(); }, u"Add to completed"_s, this);
    m_buttons->addWidget(m_lead);
    m_buttons->addWidget(m_back);
    m_buttons->addWidget(m_complete);
    m_buttons->addWidget(m_trail);
    body()->addLayout(m_buttons);
    onScreenResize(this, [this] { relayout(); });
    // Must come after the widgets are built, since relayout() uses the text and both spacers
    // without null checks.
    relayout();
}

void AddTaskDeliverableDialog::relayout()
{
    const qreal window = screenWidth(this);
    // Buttons at the end of their row from 1000 px of window width, at its start below.
    const bool atEnd = window >= sizes::dialogButtonsLeftBelow;
    m_lead->setVisible(atEnd);
    m_trail->setVisible(!atEnd);
    const bool wide = window >= sizes::narrowBelow;
    setTitleSize(wide ? taskdialog::deliverablesTitleWide : taskdialog::deliverablesTitleNarrow);
    // Changes a copy of the current style, so that the other settings, such as the limit of three
    // lines, survive the new font size.
    AutoSizeTextStyle style = m_text->style();
    style.fontSize = wide ? taskdialog::deliverablesTextWide : taskdialog::deliverablesTextNarrow;
    m_text->setStyle(style);
}

void AddTaskDeliverableDialog::addToCompleted()
{
    auto controller = m_controller;
    const QList<TaskFile> files = m_area->entries();
    // With no files the dialog stays open and the controller is not called, so the user can upload
    // and press again.
    if (files.isEmpty()) {
        showErrorSnackBar(u"Please upload deliverables first"_s);
        return;
    }
    const QString taskID = m_task.taskID;
    // The deliverables are handed over before the task is moved. The task is the copy taken when
    // the dialog was built, so its status is the one it had then.
    controller->addRequiredTaskDeliverables(files, taskID);
    controller->addToCompleted(taskID, m_task, m_task.status, files);
    dismiss();
}

AddTaskDeliverableDialog *addTaskDeliverableDialog(std::shared_ptr<ProjectController> controller,
                                                   const Task &task)
{
    auto *dialog = new AddTaskDeliverableDialog(std::move(controller), task);
    dialog->open();
    return dialog;
}

} // namespace velmo
