/*
 * Joins the items into one literal: a"b and c become {"a\"b","c"}, and an empty list becomes {}.
 */
#include "pg_text_array.h"

namespace velmo::server {

QByteArray pgTextArray(const QStringList &items)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        // Quotes keep an empty text, a comma or the word NULL an ordinary element.
        out += '"';
        for (char c : items.at(i).toUtf8()) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + '}';
}

} // namespace velmo::server
