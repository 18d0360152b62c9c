/*
 * Builds the text widget and the matching font for menu entries, both from the same size and
 * weight so that the two look alike.
 */
#include "kit/pop_text.h"

#include "constants/sizes.h"
#include "kit/fonts.h"

namespace velmo {

AutoSizeText *popText(const QString &text, QWidget *parent)
{
    AutoSizeTextStyle style;
    style.fontSize = sizes::popTextSize;
    // Equal to fontSize, which leaves no range to shrink into.
    style.minFontSize = sizes::popTextSize;
    style.maxLines = 1;
    style.fontWeight = 600;
    style.overflow = TextOverflow::Visible;
    return new AutoSizeText(text, style, parent);
}

QFont popTextFont()
{
    return montserrat(sizes::popTextSize, 600);
}

} // namespace velmo
