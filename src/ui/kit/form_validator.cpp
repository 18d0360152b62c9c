/*
 * Validates the text fields found at any depth below a form; a null form fails, one without fields
 * passes.
 */
#include "kit/form_validator.h"

#include "kit/pop_up_text_field.h"

#include <QWidget>

namespace velmo {

bool validateForm(QWidget *form)
{
    if (!form)
        return false;
    bool ok = true;
    const auto fields = form->findChildren<PopUpTextField *>();
    // validate() stands left of &&, so an earlier failure cannot skip it.
    for (PopUpTextField *field : fields)
        ok = field->validate() && ok;
    return ok;
}

} // namespace velmo
