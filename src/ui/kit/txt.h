#pragma once

#include "kit/auto_size_text.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace velmo {

// The optional arguments of txt, in this order (designated initialisers:
// txt(20, name, {.fontColor = colors::white, .fontWeight = 700})).
struct TxtOptions {
    bool comfortaa = false; // the second font instead of Montserrat
    std::optional<QColor> fontColor{}; // unset: the theme's text colour
    int fontWeight = 600;
    qreal letterSpacing = 0;
    std::optional<int> maxLines{};      // unset: 10 from 600 wide, else 2
    std::optional<qreal> minFontSize{}; // unset: size - 5
    std::optional<TextOverflow> overflow{}; // unset: ellipsis (Montserrat) or visible (Comfortaa)
    Qt::Alignment textAlign = Qt::AlignLeft;
};

// An auto-sizing text drawn at size, shrinking in steps of 1 to fit its space.
AutoSizeText *txt(qreal size, const QString &text, const TxtOptions &options = {}, QWidget *parent = nullptr);

// The style txt gives its text.
AutoSizeTextStyle txtStyle(qreal size, const TxtOptions &options = {});

} // namespace velmo
