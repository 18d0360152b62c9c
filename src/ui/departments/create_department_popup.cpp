/*
 * Builds the dialog for a new department and opens it: two form rows and a button go into a
 * FormPopupFrame, and pressing the button leads through validation to the controller. The
 * callbacks hold the frame through a QPointer, since it can be deleted while they are still
 * waiting to run.
 */
#include "departments/create_department_popup.h"

#include "constants/tile_grids.h"
#include "controllers/department_controller.h"
#include "departments/icon_dropdown.h"
#include "kit/form_validator.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "shell/form_popup_frame.h"
#include "state/service_locator.h"

#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>

namespace velmo {

FormPopupFrame *createDepartmentPopUp(QWidget *context, const QString &uid)
{
    Q_UNUSED(context);
    auto controller = ServiceLocator::instance().findOrCreate<DepartmentController>();
    auto *frame = new FormPopupFrame(QStringLiteral("NEW DEPARTMENT"), [](const QSize &window) {
        return QSize(gridlook::departmentPopupWidth, qRound(window.height() * gridlook::departmentPopupHeightShare));
    });
    auto *title = popUpTextField(QStringLiteral("..."), 70, 1, frame);
    title->setObjectName(QStringLiteral("departmentTitle"));
    frame->addRow(QStringLiteral("Title:"), title);
    QPointer<FormPopupFrame> guard(frame);
    frame->addRow(QStringLiteral("Icon:"), iconDropdown(controller, [guard] {
                      if (guard)
                          guard->update();
                  }, frame));
    frame->rows()->addStretch(1);
    frame->setAction(popupButton(
        [guard, title, uid, controller] {
            // A failed validation leaves the dialog open and starts nothing. Testing guard first
            // also protects title, a plain pointer to a field inside the frame.
            if (!guard || !validateForm(guard))
                return;
            // The picked icon is not an argument here; the dropdown was given this same
            // controller.
            controller->newDepartment(QDateTime::currentDateTime(), title->text(), uid, [guard] {
                if (guard)
                    guard->dismiss();
            });
        },
        QStringLiteral("Create"), frame));
    frame->open();
    return frame;
}

} // namespace velmo
