/*
 * Turns a size and a set of options into a text widget: txtStyle copies the options field by field
 * into the style that txt passes on, so a new TxtOptions field has no effect until it is copied
 * there.
 */
#include "kit/txt.h"

namespace velmo {

AutoSizeTextStyle txtStyle(qreal size, const TxtOptions &options)
{
    AutoSizeTextStyle style;
    style.fontSize = size;
    style.minFontSize = options.minFontSize;
    style.maxLines = options.maxLines;
    style.fontWeight = options.fontWeight;
    style.letterSpacing = options.letterSpacing;
    style.comfortaa = options.comfortaa;
    style.fontColor = options.fontColor;
    style.overflow = options.overflow;
    style.textAlign = options.textAlign;
    return style;
}

AutoSizeText *txt(qreal size, const QString &text, const TxtOptions &options, QWidget *parent)
{
    return new AutoSizeText(text, txtStyle(size, options), parent);
}

} // namespace velmo
