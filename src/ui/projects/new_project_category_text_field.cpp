/*
 * Builds the labelled row for a new category's title and hands its text field back through an
 * optional out pointer, so the caller can read the text later.
 */
#include "projects/new_project_category_text_field.h"

#include "kit/pop_up_text_field.h"
#include "shell/form_popup_frame.h"

namespace velmo {

QWidget *newProjectCategoryTextField(QWidget *parent, PopUpTextField **field)
{
    auto *text = popUpTextField(QStringLiteral("exp: Optical Design"));
    text->setObjectName(QStringLiteral("newCategoryTitle"));
    if (field)
        *field = text;
    return FormPopupFrame::makeRow(QStringLiteral("New category title:"), text, parent);
}

} // namespace velmo
