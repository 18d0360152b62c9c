#include "timeline/elided_titles.h"

namespace velmo {

void ElidedTitles::reset(qsizetype rows)
{
    m_cuts.clear();
    m_cuts.resize(rows);
}

void ElidedTitles::forget(qsizetype row)
{
    if (row >= 0 && row < m_cuts.size())
        m_cuts[row].width = -1;
}

const QString &ElidedTitles::cut(qsizetype row, const QString &title, double width)
{
    if (row >= m_cuts.size())
        m_cuts.resize(row + 1);
    Cut &c = m_cuts[row];
    if (c.width != width) {
        c.width = width;
        c.text = m_metrics.elidedText(title, Qt::ElideRight, width);
    }
    return c.text;
}

} // namespace velmo
