#include "kit/plain_tool_tip.h"

#include <QTextDocument>

namespace velmo {

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Always rich text, with every character of the text escaped.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace velmo
