/*
 * Measures a group of labels to find one font size they can share, then builds each label at that
 * size in a column of fixed width.
 */
#include "members/person_labels.h"

#include "constants/colors.h"
#include "constants/members_style.h"
#include "kit/fonts.h"
#include "kit/txt.h"

#include <QFontMetricsF>

namespace velmo {

using namespace memberslook;

qreal personLabelSize(const QStringList &labels)
{
    for (qreal size = rowTextSize; size > rowTextMinSize; size -= 1) {
        const QFontMetricsF metrics(montserrat(size));
        bool fits = true;
        for (const QString &label : labels)
            fits = fits && metrics.horizontalAdvance(label) <= rowLabelWidth;
        if (fits)
            return size;
    }
    // The smallest size is returned without being measured, so a label may still be too wide at
    // it. An empty list never gets here: it returns rowTextSize at once.
    return rowTextMinSize;
}

AutoSizeText *personLabel(const QString &text, qreal size, bool accent, QWidget *parent)
{
    TxtOptions style{.maxLines = 1, .minFontSize = rowTextMinSize};
    if (accent)
        style.fontColor = colors::accent;
    AutoSizeText *label = txt(size, text, style, parent);
    label->setFixedWidth(rowLabelWidth);
    return label;
}

} // namespace velmo
