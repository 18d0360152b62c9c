/*
 * Shows long sectioned grids with a small pool of reused widgets. relayout turns the sections and
 * the viewport width into one SectionGeometry per section, in content coordinates. placeVisible
 * picks the items that meet the current scroll offset, and acquire finds or recycles a slot for
 * each. Scrolling needs placeVisible alone; new sections, a new minimum width or a new viewport
 * width need relayout first. Tiles and headings have separate slot lists and key maps, and each
 * pair must agree: a slot with a key of 0 or more is listed in its map under that key.
 */
#include "kit/tile_grid_view.h"

#include "constants/tile_grids.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmo {

// Paints the fading edges over the tiles; mouse events go through to them.
class FadeOverlay : public QWidget {
public:
    explicit FadeOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setState(const QColor &color, bool top, bool bottom)
    {
        // placeVisible passes the state on at every scroll step, so this check saves a repaint
        // while nothing has changed.
        if (color == m_color && top == m_top && bottom == m_bottom)
            return;
        m_color = color;
        m_top = top;
        m_bottom = bottom;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour starts out invalid, so nothing fades until a valid one is set.
        if (!m_color.isValid() || (!m_top && !m_bottom))
            return;
        QPainter p(this);
        // Keeps each edge at least one pixel deep when the view is very low.
        const qreal edge = std::max(1.0, height() * gridlook::fadingEdgeShare);
        QColor clear = m_color;
        clear.setAlpha(0);
        if (m_top) {
            QLinearGradient g(0, 0, 0, edge);
            g.setColorAt(0, m_color);
            g.setColorAt(1, clear);
            p.fillRect(QRectF(0, 0, width(), edge), g);
        }
        if (m_bottom) {
            QLinearGradient g(0, height() - edge, 0, height());
            g.setColorAt(0, clear);
            g.setColorAt(1, m_color);
            p.fillRect(QRectF(0, height() - edge, width(), edge), g);
        }
    }

private:
    QColor m_color;
    bool m_top = false;
    bool m_bottom = false;
};

namespace {

QString scrollBarStyle()
{
    const auto rgba = [](const QColor &c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    // The two-string arg call fills %1 and %2 together; the calls after it fill the lowest number
    // left, first %3 and then both uses of %4. Their order therefore matters.
    return QStringLiteral("QScrollBar:vertical { background: %1; width: %3px; border: none; border-radius: %4px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %2; min-height: 40px; border-radius: %4px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(rgba(gridlook::scrollBarTrack), rgba(gridlook::scrollBarThumb))
        .arg(gridlook::scrollBarThickness)
        .arg(gridlook::scrollBarRadius);
}

} // namespace

TileGridView::TileGridView(const Metrics &metrics, Factory tileFactory, TileBinder bindTile, QWidget *parent)
    : QAbstractScrollArea(parent), m_metrics(metrics), m_tileFactory(std::move(tileFactory)),
      m_bindTile(std::move(bindTile))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setStyleSheet(scrollBarStyle());
    verticalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll"));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    // A child of the viewport, like the tiles, so that it can be stacked above them.
    m_fade = new FadeOverlay(viewport());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { Q_EMIT scrolled(value); });
}

// Takes effect at the next placement, as nothing is laid out here. The binder is called without a
// check, so it must be set together with the factory. Room for headings comes from headingHeight
// alone and is reserved even without a factory.
void TileGridView::setHeadingDelegate(Factory headingFactory, HeadingBinder bindHeading)
{
    m_headingFactory = std::move(headingFactory);
    m_bindHeading = std::move(bindHeading);
}

void TileGridView::setSections(const QList<Section> &sections)
{
    m_sections = sections;
    for (QList<Slot> *slots : {&m_tiles, &m_headings}) {
        for (Slot &s : *slots) {
            // Dropping the keys here and clearing the maps below makes acquire bind every slot
            // again, even for an item whose section and index stay the same. The widgets remain in
            // the pool, hidden and ready for reuse.
            s.key = -1;
            if (s.shown) {
                s.widget->hide();
                s.shown = false;
            }
        }
    }
    m_tileByKey.clear();
    m_headingByKey.clear();
    relayout();
    placeVisible();
}

void TileGridView::setFadeColor(const QColor &color)
{
    m_fadeColor = color;
    updateFade();
}

void TileGridView::setMinTileWidth(int width)
{
    if (width == m_minTileWidth)
        return;
    m_minTileWidth = width;
    relayout();
    placeVisible();
}

void TileGridView::updateFade()
{
    // The top fades once something is scrolled off above, the bottom while more remains below.
    // When all content fits, offset and maximum are both 0 and neither edge fades.
    m_fade->setState(m_fadeColor, scrollOffset() > 0, scrollOffset() < verticalScrollBar()->maximum());
}

void TileGridView::relayout()
{
    // Kept at 1 or more so that the divisions below still work before the viewport has a real
    // size.
    const int width = std::max(1, viewport()->width() - m_metrics.rightFree);
    m_layoutWidth = viewport()->width();
    m_geometry.clear();
    m_geometry.reserve(m_sections.size());
    int y = 0;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        SectionGeometry g;
        const int gap = m_metrics.columnGap;
        // As many columns as keep every tile at most maxTileWidth wide, but no
        // more than leave each tile the width its content needs.
        g.columns = std::max(1, int(std::ceil(double(width + gap) / double(m_metrics.maxTileWidth + gap))));
        // With width 1000, gap 10 and a maximum of 200, the line above gives ceil(1010 / 210) = 5
        // columns of 192. A minimum of 195 cuts that to 1010 / 205 = 4 columns, whose 242 pixels
        // are clamped to 200, leaving the rest free on the right.
        const int minWidth = std::min(m_minTileWidth, m_metrics.maxTileWidth);
        if (minWidth > 0)
            g.columns = std::max(1, std::min(g.columns, (width + gap) / (minWidth + gap)));
        g.tileWidth = std::clamp((width - gap * (g.columns - 1)) / g.columns, 1, m_metrics.maxTileWidth);
        g.tileHeight = m_metrics.tileHeight > 0 ? m_metrics.tileHeight : g.tileWidth;
        // Rounds up: 11 items in 5 columns give 15 / 5 = 3 rows, and an empty section gives 4 / 5
        // = 0.
        g.rows = (m_sections[i].count + g.columns - 1) / g.columns;
        g.top = y;
        g.gridTop = y + (m_metrics.headingHeight > 0 ? m_metrics.headingHeight + m_metrics.headingGap : 0);
        const int gridHeight = g.rows * g.tileHeight + std::max(0, g.rows - 1) * m_metrics.rowGap;
        g.bottom = g.gridTop + gridHeight + m_metrics.sectionBottom;
        // The gap goes only between sections, so the content height ends at the last section's
        // bottom.
        y = g.bottom + (i + 1 < m_sections.size() ? m_metrics.sectionGap : 0);
        m_geometry.append(g);
    }
    m_contentHeight = m_geometry.isEmpty() ? 0 : m_geometry.last().bottom;
    // Must come last: a smaller range can clamp the offset, which calls scrollContentsBy and so
    // placeVisible straight away, and that needs the finished geometry.
    updateScrollRange();
}

void TileGridView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    // Content 1500 high in a page of 600 can scroll to 900; content that fits gets a range of 0 to
    // 0.
    bar->setRange(0, std::max(0, m_contentHeight - page));
}

int TileGridView::columnCount(int section) const
{
    return section >= 0 && section < m_geometry.size() ? m_geometry[section].columns : 0;
}

QSize TileGridView::tileSize(int section) const
{
    if (section < 0 || section >= m_geometry.size())
        return {};
    return {m_geometry[section].tileWidth, m_geometry[section].tileHeight};
}

QRect TileGridView::tileRect(int section, int index) const
{
    // m_geometry and m_sections run in parallel once relayout has finished, so one check of the
    // section covers both lists.
    if (section < 0 || section >= m_geometry.size() || index < 0 || index >= m_sections[section].count)
        return {};
    const SectionGeometry &g = m_geometry[section];
    const int row = index / g.columns;
    const int column = index % g.columns;
    return QRect(column * (g.tileWidth + m_metrics.columnGap), g.gridTop + row * (g.tileHeight + m_metrics.rowGap),
                 g.tileWidth, g.tileHeight);
}

int TileGridView::scrollOffset() const
{
    return verticalScrollBar()->value();
}

// Items without a rectangle are ignored, and a tile already in view causes no scrolling. A change
// of the bar's value places the tiles before setValue returns, through scrollContentsBy.
void TileGridView::ensureVisible(int section, int index)
{
    const QRect r = tileRect(section, index);
    if (r.isNull())
        return;
    QScrollBar *bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() > bar->value() + viewport()->height())
        bar->setValue(r.bottom() - viewport()->height() + 1);
}

QWidget *TileGridView::visibleTile(int section, int index) const
{
    const int slot = m_tileByKey.value(keyOf(section, index), -1);
    // A hidden slot keeps its key so it can come back without binding, so finding the key does not
    // mean the tile is on screen.
    if (slot < 0 || !m_tiles[slot].shown)
        return nullptr;
    return m_tiles[slot].widget;
}

QList<QWidget *> TileGridView::visibleTiles() const
{
    QList<std::pair<qint64, QWidget *>> shown;
    for (const Slot &s : m_tiles) {
        if (s.shown)
            shown.append({s.key, s.widget});
    }
    // Slots are in pool order, which recycling shuffles. The key holds the section in its high
    // half and the index in its low half, so sorting by it gives reading order.
    std::sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> out;
    for (const auto &s : shown)
        out.append(s.second);
    return out;
}

// Sets rebind to false when the key still has its slot, shown or hidden, because the widget
// already holds that item. The returned reference lasts only until the next call, as a new slot
// may move the list's storage.
TileGridView::Slot &TileGridView::acquire(QList<Slot> &slots, QHash<qint64, int> &byKey, qint64 key,
                                          const Factory &factory, bool &rebind)
{
    const int existing = byKey.value(key, -1);
    if (existing >= 0) {
        rebind = false;
        return slots[existing];
    }
    rebind = true;
    int chosen = -1;
    for (int i = 0; i < slots.size(); ++i) {
        // Only hidden slots may be taken. The oldest goes first, so tiles that have just scrolled
        // out keep their content longest and return cheaply if the user scrolls back.
        if (!slots[i].shown && (chosen < 0 || slots[i].lastUsed < slots[chosen].lastUsed))
            chosen = i;
    }
    if (chosen < 0) {
        Slot s;
        s.widget = factory(viewport());
        s.widget->hide();
        slots.append(s);
        chosen = int(slots.size() - 1);
    } else if (slots[chosen].key >= 0) {
        // The old item must leave the map, or a later lookup would find a widget that now shows
        // something else.
        byKey.remove(slots[chosen].key);
    }
    slots[chosen].key = key;
    byKey.insert(key, chosen);
    return slots[chosen];
}

void TileGridView::placeVisible()
{
    const int offset = scrollOffset();
    const int viewTop = offset;
    const int viewBottom = offset + viewport()->height();
    ++m_clock;

    // What the view shows now, by key.
    QList<std::pair<qint64, QRect>> tiles;
    QList<std::pair<qint64, QRect>> headings;
    // Section bottoms never decrease from one section to the next, so a binary search finds the
    // first one that ends below the top of the view.
    auto first = std::lower_bound(m_geometry.cbegin(), m_geometry.cend(), viewTop,
                                  [](const SectionGeometry &g, int y) { return g.bottom <= y; });
    for (auto it = first; it != m_geometry.cend() && it->top < viewBottom; ++it) {
        const int section = int(it - m_geometry.cbegin());
        if (m_metrics.headingHeight > 0 && m_headingFactory) {
            const QRect r(0, it->top, std::max(1, viewport()->width() - m_metrics.rightFree), m_metrics.headingHeight);
            if (r.bottom() >= viewTop && r.top() < viewBottom)
                headings.append({keyOf(section, 0), r});
        }
        const int stride = it->tileHeight + m_metrics.rowGap;
        if (it->rows == 0 || stride <= 0)
            continue;
        // With gridTop 40, tiles 200 high and a row gap of 10, a view from 500 to 900 covers rows
        // 460 / 210 = 2 to 860 / 210 = 4. The clamp handles views that start above the grid or end
        // below it.
        const int firstRow = std::clamp((viewTop - it->gridTop) / stride, 0, it->rows - 1);
        const int lastRow = std::clamp((viewBottom - it->gridTop) / stride, 0, it->rows - 1);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < it->columns; ++column) {
                const int index = row * it->columns + column;
                if (index >= m_sections[section].count)
                    break;
                const QRect r = tileRect(section, index);
                // The clamped rows can still lie outside the view, for instance when it shows only
                // the heading or starts in a row gap, so each rectangle is tested as well.
                if (r.bottom() >= viewTop && r.top() < viewBottom)
                    tiles.append({keyOf(section, index), r});
            }
        }
    }

    const auto place = [&](QList<Slot> &slots, QHash<qint64, int> &byKey,
                           const QList<std::pair<qint64, QRect>> &wanted, const Factory &factory, bool heading) {
        QSet<qint64> keep;
        for (const auto &w : wanted)
            keep.insert(w.first);
        // Hiding comes before acquiring, so widgets that have just left the view can serve the
        // items coming in and the pool stays small.
        for (Slot &s : slots) {
            if (s.shown && !keep.contains(s.key)) {
                s.widget->hide();
                s.shown = false;
            }
        }
        for (const auto &w : wanted) {
            bool rebind = false;
            Slot &s = acquire(slots, byKey, w.first, factory, rebind);
            // Undoes keyOf: the high 32 bits are the section, the low 32 bits the index.
            const int section = int(w.first >> 32);
            const int index = int(w.first & 0xffffffff);
            if (rebind) {
                if (heading)
                    m_bindHeading(s.widget, m_sections[section].heading);
                else
                    m_bindTile(s.widget, section, index);
            }
            // Rectangles are in content coordinates; subtracting the offset moves them into the
            // viewport. This is done for reused slots too, since their position changes with every
            // scroll.
            s.widget->setGeometry(w.second.translated(0, -offset));
            s.lastUsed = m_clock;
            if (!s.shown) {
                s.widget->show();
                s.shown = true;
            }
        }
    };
    place(m_headings, m_headingByKey, headings, m_headingFactory, true);
    place(m_tiles, m_tileByKey, tiles, m_tileFactory, false);

    m_fade->setGeometry(viewport()->rect());
    // Widgets made during this pass are stacked above their older siblings, so the overlay has to
    // be raised again.
    m_fade->raise();
    updateFade();
}

void TileGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Columns depend on the width only, so a change in height just updates the scroll range.
    // m_layoutWidth starts at -1, which makes the first resize lay out.
    if (viewport()->width() != m_layoutWidth)
        relayout();
    else
        updateScrollRange();
    placeVisible();
}

// The deltas are not needed, because placeVisible works out every position from the absolute
// offset.
void TileGridView::scrollContentsBy(int, int)
{
    placeVisible();
}

} // namespace velmo
