#pragma once

#include <QString>

namespace velmo {

// A tooltip that shows text exactly as written: Qt takes a tooltip that looks
// like markup for rich text (and would load the images it names), and shows an
// escaped one with its entities. Ordinary text comes back unchanged.
QString plainToolTip(const QString &text);

} // namespace velmo
