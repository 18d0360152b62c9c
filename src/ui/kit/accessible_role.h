#pragma once

#include <QAccessible>

class QWidget;

namespace velmo {

// Makes a screen reader announce a plain widget as what it is (a dialog, an alert,
// a picture, a separator) rather than as an anonymous panel. Call it before the
// widget is first shown; the widget keeps its own name and description.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

} // namespace velmo
