#pragma once

#include "kit/tile_grid_view.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velmo {

class AutoSizeText;
class GridArea;
class GridSearchRow;
class LeftSideIcons;
class LoadingIndicator;
class PlusIconWidget;
class TitleBar;

// What the departments and projects screens share: the title bar, the
// navigation column, and a centred column of heading, search row, body (busy
// indicator, grid or empty-state text) and the white plus icon, on the screens'
// own background. Redraws are gathered and run once at the next turn of the
// event loop.
class GridScreenFrame : public QWidget {
    Q_OBJECT
public:
    enum class Body { Loading, Grid, Empty };

    TitleBar *titleBar() const { return m_titleBar; }
    LeftSideIcons *navigation() const { return m_navigation; }
    GridSearchRow *searchRow() const { return m_searchRow; }
    TileGridView *grid() const { return m_grid; }
    GridArea *gridArea() const { return m_gridArea; }
    LoadingIndicator *loadingIndicator() const { return m_loading; }
    AutoSizeText *emptyText() const { return m_emptyText; }
    PlusIconWidget *plusIcon() const { return m_plus; }
    Body body() const { return m_body; }
    // Runs a pending redraw now (tests and the first frame).
    void flushRedraw();
    // A redraw has been queued and has not run yet.
    bool redrawPending() const { return m_redrawPending; }

protected:
    struct Setup {
        QString pageName;
        QString emptyText;
        QString plusName;
        std::function<void()> onPlus;
        qreal gridWidthShare = 0.7;
        TileGridView::Metrics metrics;
        TileGridView::Factory tileFactory;
        TileGridView::TileBinder bindTile;
    };
    GridScreenFrame(const Setup &setup, QWidget *parent);

    // Puts the heading (a row or a text) at the top of the column.
    void setHeading(QWidget *heading);
    void setPageName(const QString &pageName);
    void setBody(Body body);
    // Asks for redraw() at the next turn of the event loop.
    void scheduleRedraw();
    virtual void redraw() = 0;
    // Heading sizes by the width given to the screen's body.
    int headingSize() const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QString m_pageName;
    QVBoxLayout *m_root = nullptr;
    QVBoxLayout *m_column = nullptr;
    TitleBar *m_titleBar = nullptr;
    LeftSideIcons *m_navigation = nullptr;
    QWidget *m_heading = nullptr;
    QWidget *m_headingGap = nullptr;
    GridSearchRow *m_searchRow = nullptr;
    QWidget *m_searchGap = nullptr;
    TileGridView *m_grid = nullptr;
    GridArea *m_gridArea = nullptr;
    QWidget *m_loadingArea = nullptr;
    LoadingIndicator *m_loading = nullptr;
    QWidget *m_emptyArea = nullptr;
    AutoSizeText *m_emptyText = nullptr;
    PlusIconWidget *m_plus = nullptr;
    QWidget *m_bottomGap = nullptr;
    Body m_body = Body::Loading;
    bool m_redrawPending = false;
};

} // namespace velmo
