#pragma once

#include "shell/form_popup_frame.h"

namespace velmo {

// Opens an asset dialog with the keyboard in the field a person fills first
// rather than on the dialog's close button.
inline void openAtField(FormPopupFrame *dialog, QWidget *field)
{
    dialog->open();
    if (field)
        field->setFocus(Qt::PopupFocusReason);
}

} // namespace velmo
