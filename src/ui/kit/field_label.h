#pragma once

#include <QString>

class QWidget;

namespace velmo {

// The name a screen reader gives a field that has this visible label: the
// label's words without the closing colon ("Title:" names its field "Title").
QString accessibleNameOfLabel(const QString &label);

// The control of a field that takes focus and a name: a dialog text field's
// editor, the drop-down inside a composite field, or the field itself.
QWidget *labelledControlOf(QWidget *field);

// Names a field by its visible label, so that it is not named by its hint. A
// drop-down keeps that name when a choice is shown; the choice is its value.
void nameFieldByLabel(QWidget *field, const QString &label);

} // namespace velmo
