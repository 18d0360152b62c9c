#pragma once

#include "kit/pop_up_text_field.h"

#include <QString>
#include <QWidget>

namespace velmo {

// What a screen reader calls an asset dialog's text field: its row's label
// (without the colon), not the example text the empty field shows.
inline void nameByLabel(PopUpTextField *field, const QString &label)
{
    QString name = label;
    if (name.endsWith(u':'))
        name.chop(1);
    field->editor()->setAccessibleName(name);
}

} // namespace velmo
