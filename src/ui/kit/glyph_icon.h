#pragma once

#include <QColor>
#include <QIcon>

namespace velmo {

// An icon drawn from a Material Icons code point in one colour.
QIcon glyphIcon(char16_t codePoint, const QColor &color, int size = 24);

} // namespace velmo
