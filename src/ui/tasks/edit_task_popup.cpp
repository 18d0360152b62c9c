/*
 * Builds the edit dialog for one task and sends its form to the controller. The task passed in is
 * turned into a draft from which the form is built. preferredSize() fits the height to that form,
 * and editTask() closes the dialog before it hands the controller the old values together with the
 * new ones.
 */
#include "tasks/edit_task_popup.h"

#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/pop_up_text_field.h"
#include "tasks/task_dialog_fields.h"

#include <QLayout>
#include <QScrollArea>

namespace velmo {

using namespace Qt::StringLiterals;

EditTaskPopup::EditTaskPopup(std::shared_ptr<ProjectController> controller, const Task &current,
                             QWidget *parent)
    : TaskDialogFrame(u"Edit Task Details"_s, [this](const QSize &window) { return preferredSize(window); }, parent),
      m_initial(TaskDraft::forEditing(current)), m_controller(std::move(controller)), m_current(current)
{
    m_parts = buildTaskDialog(this, m_controller, &m_current, m_initial, u"Edit Task"_s, [this] { editTask(); });
}

QSize EditTaskPopup::preferredSize(const QSize &window) const
{
    const int width = taskdialog::editDialogWidth;
    int height = taskdialog::editDialogHeight;
    if (m_parts.content && layout()) {
        // As high as the content at this width, the scrolling part at its full height.
        const int contentWidth = width - 2 * taskdialog::dialogPadding;
        QWidget *content = m_parts.content;
        const int contentHeight = content->hasHeightForWidth() ? content->heightForWidth(contentWidth)
                                                               : content->sizeHint().height();
        // The height of what surrounds the scroll area. With hints of 500 for the layout and 300
        // for the scroll area it is 200, so content 450 high asks for 654, which a window 700 high
        // cuts to 630.
        const int chrome = layout()->sizeHint().height() - m_parts.scroll->sizeHint().height();
        height = qMax(height, chrome + contentHeight + 4);
    }
    return QSize(width, qMin(height, qRound(window.height() * taskdialog::editDialogMaxHeightShare)));
}

void EditTaskPopup::editTask()
{
    // Copied before dismiss(), so that nothing after it reads a member of the closing dialog.
    auto controller = m_controller;
    TaskDraft form = draft();
    const Task current = m_current;
    dismiss();
    controller->updateTask(current, std::move(form));
}

EditTaskPopup *editTaskPopUp(std::shared_ptr<ProjectController> controller, const Task &current)
{
    if (!controller)
        return nullptr;
    auto *popup = new EditTaskPopup(std::move(controller), current);
    popup->open();
    return popup;
}

} // namespace velmo
