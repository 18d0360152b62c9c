/*
 * Assembles the project form in a FormPopupFrame and connects it to two controllers. The category
 * selected in the ProfileController drives the form: the redraw closure adds or deletes the
 * new-category row, and the size callback picks the matching share of the window height. The
 * button validates the form, takes the category from the new field or from the selection, and
 * calls ProjectController::newProject with a callback that dismisses the frame.
 */
#include "projects/create_project_popup.h"

#include "constants/tile_grids.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "kit/form_validator.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "kit/screen_size.h"
#include "projects/new_project_category_text_field.h"
#include "projects/project_category_drop_down.h"
#include "shell/form_popup_frame.h"
#include "state/service_locator.h"

#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>

namespace velmo {

namespace {

bool creatingCategory(const ProfileController &profile)
{
    return profile.selectedProjectCategory()() == ProfileController::kCreateNewCategory;
}

// Shows or removes the new-category row after the category row.
struct NewCategoryRow {
    // Guarded pointers turn null when their widget is destroyed, so a null row also tells redraw
    // that no row is shown, without any reset after the delete.
    QPointer<QWidget> row;
    QPointer<PopUpTextField> field;
};

} // namespace

FormPopupFrame *createProjectPopUp(QWidget *context, const QString &uid, const QString &departmentId)
{
    Q_UNUSED(context);
    auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
    auto projects = ServiceLocator::instance().findOrCreate<ProjectController>();
    // The selection is read on each call, so the height follows the category whenever the size is
    // computed again.
    auto *frame = new FormPopupFrame(QStringLiteral("NEW PROJECT"), [profile](const QSize &window) {
        const qreal share = creatingCategory(*profile) ? gridlook::projectPopupNewCategoryHeightShare
                                                       : gridlook::projectPopupHeightShare;
        return QSize(gridlook::projectPopupWidth, qRound(window.height() * share));
    });
    auto *name = popUpTextField(QStringLiteral("..."), 70, 1, frame);
    name->setObjectName(QStringLiteral("projectName"));
    frame->addRow(QStringLiteral("Name:"), name);
    auto *description = popUpTextField(QStringLiteral("..."),
                                       qMax(70.0, screenHeight(frame) * gridlook::descriptionFieldHeightShare),
                                       gridlook::descriptionMaxLines, frame);
    description->setObjectName(QStringLiteral("projectDescription"));
    frame->addRow(QStringLiteral("Description:"), description);

    // Shared, because the copies of redraw and the button's action must all see the same row.
    auto newCategory = std::make_shared<NewCategoryRow>();
    QPointer<FormPopupFrame> guard(frame);
    const auto redraw = [guard, profile, newCategory] {
        if (!guard)
            return;
        const bool wanted = creatingCategory(*profile);
        if (wanted && !newCategory->row) {
            PopUpTextField *field = nullptr;
            newCategory->row = newProjectCategoryTextField(guard, &field);
            newCategory->field = field;
            // After the name, description and category rows.
            guard->rows()->insertWidget(3, newCategory->row);
        } else if (!wanted && newCategory->row) {
            // Removed at once, so that the form no longer validates it.
            delete newCategory->row.data();
        }
        guard->updateGeometry();
        guard->update();
    };
    frame->addRow(QStringLiteral("Category:"), projectCategoryDropDown(profile, redraw, frame));
    // The stretch comes after the category row, so a row inserted at index 3 lands above it.
    frame->rows()->addStretch(1);
    profile->selectedProjectCategory().observe(frame, redraw);
    // Run once by hand, so that a selection already set to the new category shows its field from
    // the start. The three fixed rows must exist by now, since the insertion counts on them.
    redraw();

    frame->setAction(popupButton(
        [guard, profile, projects, name, description, newCategory, uid, departmentId] {
            // The guard is tested first because name and description are plain pointers to
            // children of the frame and are valid only while it lives.
            if (!guard || !validateForm(guard))
                return;
            const QString category = creatingCategory(*profile) && newCategory->field
                ? newCategory->field->text()
                : profile->selectedProjectCategory()();
            // The description goes before the name in this call. The dialog stays open until the
            // callback runs, and the user may have closed it by then, hence the second guard.
            projects->newProject(departmentId, category, QDateTime::currentDateTime(), description->text(),
                                 name->text(), uid, [guard] {
                                     if (guard)
                                         guard->dismiss();
                                 });
        },
        QStringLiteral("Create"), frame));
    frame->open();
    return frame;
}

} // namespace velmo
