#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace velmo {

// A scrolling list of sections, each an optional heading over a grid of tiles,
// that only holds widgets for what is on screen: tiles and headings come from a
// factory, are bound to their item when they scroll in, and are reused for other
// items once they scroll out. Tiles of a section share one size: as many columns
// as fit without a tile growing wider than maxTileWidth, but never so many that
// a tile is narrower than the minimum its content needs (setMinTileWidth).
//
// The vertical scroll bar is always shown; the edges fade into fadeColor where
// content is scrolled away.
class TileGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Metrics {
        int maxTileWidth = 200;
        int tileHeight = 0; // 0: square tiles
        int columnGap = 0;
        int rowGap = 0;
        int headingHeight = 0; // 0: sections without heading
        int headingGap = 0;    // between the heading and its tiles
        int sectionGap = 0;    // between sections
        int sectionBottom = 0; // free space under each section's tiles
        int rightFree = 0;     // free space right of every section
    };
    struct Section {
        QString heading;
        int count = 0;
    };
    // Makes a tile widget (a child of the given viewport).
    using Factory = std::function<QWidget *(QWidget *viewport)>;
    // Shows item index of section in the tile.
    using TileBinder = std::function<void(QWidget *tile, int section, int index)>;
    using HeadingBinder = std::function<void(QWidget *heading, const QString &text)>;

    TileGridView(const Metrics &metrics, Factory tileFactory, TileBinder bindTile, QWidget *parent = nullptr);

    void setHeadingDelegate(Factory headingFactory, HeadingBinder bindHeading);
    // Replaces the content; every visible tile is bound again.
    void setSections(const QList<Section> &sections);
    const QList<Section> &sections() const { return m_sections; }
    void setFadeColor(const QColor &color);
    // The narrowest a tile may be (what its content needs to read whole); at
    // most maxTileWidth counts. Fewer columns are used rather than narrower tiles.
    void setMinTileWidth(int width);
    int minTileWidth() const { return m_minTileWidth; }

    // Geometry in content coordinates (scroll offset 0), valid after a layout.
    QRect tileRect(int section, int index) const;
    int contentHeight() const { return m_contentHeight; }
    int columnCount(int section) const;
    QSize tileSize(int section) const;

    // The tile now showing the item, when it is on screen.
    QWidget *visibleTile(int section, int index) const;
    QList<QWidget *> visibleTiles() const;
    int createdTileCount() const { return int(m_tiles.size()); }
    int scrollOffset() const;
    // Scrolls so that the item's tile is in view.
    void ensureVisible(int section, int index);

Q_SIGNALS:
    // Every change of the scroll offset.
    void scrolled(int offset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct SectionGeometry {
        int top = 0;     // section start
        int gridTop = 0; // first row of tiles
        int bottom = 0;  // end of the section including its free space below
        int columns = 1;
        int rows = 0;
        int tileWidth = 0;
        int tileHeight = 0;
    };
    struct Slot {
        QWidget *widget = nullptr;
        qint64 key = -1; // the item bound, or -1
        bool shown = false;
        quint64 lastUsed = 0;
    };
    static qint64 keyOf(int section, int index) { return (qint64(section) << 32) | quint32(index); }

    void relayout();
    void placeVisible();
    void updateScrollRange();
    void updateFade();
    // A slot bound to key, reusing the one that had it, else the least recently used hidden one.
    Slot &acquire(QList<Slot> &slots, QHash<qint64, int> &byKey, qint64 key, const Factory &factory,
                  bool &rebind);

    Metrics m_metrics;
    int m_minTileWidth = 0;
    Factory m_tileFactory;
    TileBinder m_bindTile;
    Factory m_headingFactory;
    HeadingBinder m_bindHeading;
    QList<Section> m_sections;
    QList<SectionGeometry> m_geometry;
    int m_contentHeight = 0;
    int m_layoutWidth = -1;
    QList<Slot> m_tiles;
    QHash<qint64, int> m_tileByKey;
    QList<Slot> m_headings;
    QHash<qint64, int> m_headingByKey;
    quint64 m_clock = 0;
    QColor m_fadeColor;
    class FadeOverlay *m_fade = nullptr;
};

} // namespace velmo
