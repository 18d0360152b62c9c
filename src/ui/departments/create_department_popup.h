#pragma once

#include <QString>

class QWidget;

namespace velmo {

class FormPopupFrame;

// Opens the "NEW DEPARTMENT" dialog: a required title and the icon picker; its
// "Create" button validates the form and starts DepartmentController::newDepartment
// for uid, and the dialog closes once the department exists.
FormPopupFrame *createDepartmentPopUp(QWidget *context, const QString &uid);

} // namespace velmo
