#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QString>

namespace velmo {

// The titles of the chart's rows cut to the width they are drawn in, kept
// until the rows, a title or the width change: a repaint or a scroll reuses
// them. Each row is cut the first time it is drawn at a width (thousands of
// rows, of which a screenful shows).
class ElidedTitles {
public:
    explicit ElidedTitles(const QFont &font) : m_metrics(font) {}

    // A new list of rows: nothing cut yet.
    void reset(qsizetype rows);
    // The row's title may have changed.
    void forget(qsizetype row);
    // The row's title cut to width.
    const QString &cut(qsizetype row, const QString &title, double width);

private:
    struct Cut {
        double width = -1;
        QString text;
    };
    QFontMetricsF m_metrics;
    QList<Cut> m_cuts;
};

} // namespace velmo
