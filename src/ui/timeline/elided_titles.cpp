#include "timeline/elided_titles.h"

namespace velmo {

namespace {
// No row is wide enough to show more characters than this: a longer title is
// measured only this far, so that any title is cut in bounded time.
constexpr qsizetype kLongestShownTitle = 2000;
} // namespace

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
        if (title.size() > kLongestShownTitle) {
            qsizetype head = kLongestShownTitle;
            if (title.at(head - 1).isHighSurrogate())
                --head;
            c.text = m_metrics.elidedText(title.left(head) + QChar(0x2026), Qt::ElideRight, width);
        } else {
            c.text = m_metrics.elidedText(title, Qt::ElideRight, width);
        }
    }
    return c.text;
}

} // namespace velmo
