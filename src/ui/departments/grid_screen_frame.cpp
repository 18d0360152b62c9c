/*
 * Builds the frame around a grid of tiles and decides when its content is brought up to date. The
 * constructor lays out the pieces from a Setup and starts in the loading state; a subclass adds
 * its heading and implements redraw(), which can switch the visible body through setBody. Sizes
 * that follow the window are set in relayout(), while scheduleRedraw() merges requests into one
 * later call. The base constructor does not call redraw(), which is pure virtual here, so the
 * subclass starts the first one itself.
 */
#include "departments/grid_screen_frame.h"

#include "board/plus_icon_widget.h"
#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/tile_grids.h"
#include "controllers/assets_controller.h"
#include "controllers/department_controller.h"
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "dashboard/custom_appbar.h"
#include "dashboard/left_side_icons.h"
#include "kit/auto_size_text.h"
#include "kit/current_theme.h"
#include "kit/grid_area.h"
#include "kit/grid_search_row.h"
#include "kit/loading_indicator.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace velmo {

using namespace gridlook;

namespace {

QColor screenBackground()
{
    return isDarkTheme() ? screenBackgroundDark : screenBackgroundLight;
}

// A fixed-size box centring one child.
QWidget *centredBox(QWidget *child, QWidget *parent)
{
    // The layout makes child a child of the box, so callers can create it without a parent. The
    // box gets its size later, in relayout().
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

GridScreenFrame::GridScreenFrame(const Setup &setup, QWidget *parent) : QWidget(parent), m_pageName(setup.pageName)
{
    // The signed-in screens' controllers exist before any piece that observes them is built.
    ServiceLocator::instance().findOrCreate<DepartmentController>();
    ServiceLocator::instance().findOrCreate<ProfileController>();
    ServiceLocator::instance().findOrCreate<ProjectController>();
    ServiceLocator::instance().findOrCreate<NotesController>();
    ServiceLocator::instance().findOrCreate<AssetsController>();
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_titleBar = customAppBar({.isNeedAppbar = true, .pageName = setup.pageName, .title = nullptr}, this);
    m_root->addWidget(m_titleBar);

    auto *body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_navigation = leftSideIcons(this, {.isMainProjectsScreen = false, .isProjectsScreen = true});
    body->addWidget(m_navigation);
    m_column = new QVBoxLayout();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    body->addLayout(m_column, 1);
    m_root->addLayout(body, 1);

    m_headingGap = new QWidget(this);
    m_searchRow = new GridSearchRow(this);
    m_searchGap = new QWidget(this);
    m_searchGap->setFixedHeight(gridBelowSearch);

    m_grid = new TileGridView(setup.metrics, setup.tileFactory, setup.bindTile);
    m_grid->setFadeColor(screenBackground());
    m_gridArea = new GridArea(m_grid, setup.gridWidthShare, areaHeightAtTopShare, areaHeightScrolledShare, this);

    m_loading = new LoadingIndicator(colors::white);
    m_loadingArea = centredBox(m_loading, this);
    TxtOptions emptyStyle;
    emptyStyle.fontColor = colors::white;
    emptyStyle.textAlign = Qt::AlignHCenter;
    emptyStyle.minFontSize = emptyTextSize;
    m_emptyText = txt(emptyTextSize, setup.emptyText, emptyStyle);
    m_emptyArea = centredBox(m_emptyText, this);

    PlusIconOptions plus;
    plus.color = colors::white;
    plus.ontap = setup.onPlus;
    plus.accessibleName = setup.plusName;
    m_plus = plusIconWidget(plus, this);
    m_bottomGap = new QWidget(this);

    m_column->addSpacing(8);
    m_column->addWidget(m_headingGap);
    m_column->addWidget(m_searchRow, 0, Qt::AlignHCenter);
    m_column->addWidget(m_searchGap);
    m_column->addWidget(m_gridArea, 0, Qt::AlignHCenter);
    m_column->addWidget(m_loadingArea, 0, Qt::AlignHCenter);
    m_column->addWidget(m_emptyArea, 0, Qt::AlignHCenter);
    m_column->addStretch(1);
    m_column->addWidget(m_plus);
    m_column->addWidget(m_bottomGap);

    // The grid was handed a colour value, so it needs the new one after a theme change; paintEvent
    // asks for the background afresh and only needs the repaint.
    observeTheme(this, [this] {
        m_grid->setFadeColor(screenBackground());
        update();
    });
    onScreenResize(this, [this] { relayout(); });
    relayout();
    setBody(Body::Loading);
}

void GridScreenFrame::setHeading(QWidget *heading)
{
    // Deleting the old heading also takes it out of the layout, so the position below is right
    // again for the new one.
    if (m_heading)
        delete m_heading;
    m_heading = heading;
    // Position 0 is the fixed spacing of 8, so 1 puts the heading after it and before
    // m_headingGap, which then separates the heading from the search row.
    m_column->insertWidget(1, heading, 0, Qt::AlignHCenter);
}

void GridScreenFrame::setPageName(const QString &pageName)
{
    if (pageName == m_pageName)
        return;
    m_pageName = pageName;
    // The bar draws its page name from its options: a new bar for a new name.
    TitleBar *bar = customAppBar({.isNeedAppbar = true, .pageName = pageName, .title = nullptr}, this);
    // replaceWidget returns the old layout item, which now belongs to the caller. Deleting the
    // item does not delete the bar, so that follows separately; pointers taken earlier from
    // titleBar() are invalid from then on.
    delete m_root->replaceWidget(m_titleBar, bar);
    delete m_titleBar;
    m_titleBar = bar;
}

void GridScreenFrame::setBody(Body body)
{
    m_body = body;
    // The three areas share one column and exactly one is visible; hidden widgets take no room in
    // the layout.
    m_gridArea->setVisible(body == Body::Grid);
    m_loadingArea->setVisible(body == Body::Loading);
    m_emptyArea->setVisible(body == Body::Empty);
}

void GridScreenFrame::scheduleRedraw()
{
    // Several changes in one turn of the event loop, say a list, its loading flag and the search
    // text, lead to a single queued call.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] { flushRedraw(); });
}

void GridScreenFrame::flushRedraw()
{
    // Cleared before redraw(), so a request made while it runs queues another pass and is not
    // lost. A direct call does not cancel a timer already queued, so redraw() must bear being run
    // twice.
    m_redrawPending = false;
    redraw();
}

int GridScreenFrame::headingSize() const
{
    // A width equal to the limit counts as wide.
    return width() >= sizes::narrowBelow ? headingWideSize : headingNarrowSize;
}

void GridScreenFrame::relayout()
{
    // Gaps and areas are shares of the window, not of this widget, which is why this runs on
    // window resizes and not from resizeEvent.
    const QSize window = screenSize(this);
    m_headingGap->setFixedHeight(qRound(window.height() * headingGapShare));
    m_bottomGap->setFixedHeight(qRound(window.height() * bottomGapShare));
    const QSize area(qRound(window.width() * emptyAreaWidthShare), qRound(window.height() * emptyAreaHeightShare));
    m_loadingArea->setFixedSize(area);
    m_emptyArea->setFixedSize(area);
    // The centring layout would otherwise give the text its own preferred width, so it is tied to
    // the width of the area.
    m_emptyText->setFixedWidth(area.width());
}

void GridScreenFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Queued, so that a subclass does not change its content in the middle of the resize.
    scheduleRedraw();
}

void GridScreenFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), screenBackground());
}

} // namespace velmo
