#pragma once

#include <QString>

class QWidget;

namespace velmo {

class FormPopupFrame;

// Opens the "NEW PROJECT" dialog: required name and description, the category
// drop-down and, while "Create new category" is chosen, the required new
// category title. "Create" validates the form and starts
// ProjectController::newProject for uid; the dialog closes once the project exists.
FormPopupFrame *createProjectPopUp(QWidget *context, const QString &uid, const QString &departmentId);

} // namespace velmo
