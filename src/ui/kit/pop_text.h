#pragma once

#include "kit/auto_size_text.h"

#include <QFont>
#include <QString>

class QWidget;

namespace velmo {

// A one-line text for menu entries: Montserrat 14, weight 600, never shrunk or
// marked when cut.
AutoSizeText *popText(const QString &text, QWidget *parent = nullptr);
// The font of popText, for menu actions (QAction::setFont).
QFont popTextFont();

} // namespace velmo
