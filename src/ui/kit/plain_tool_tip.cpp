#include "kit/plain_tool_tip.h"

#include <QTextDocument>

namespace velmo {

QString plainToolTip(const QString &text)
{
    // Text Qt would not take for markup is shown as it is already; the rest
    // becomes rich text with every character escaped.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace velmo
