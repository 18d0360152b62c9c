#pragma once

#include "controllers/gantt_chart_controller.h"
#include "timeline/bar_geometry.h"
#include "timeline/centred_labels.h"
#include "timeline/elided_titles.h"

#include <QBasicTimer>
#include <QDate>
#include <QHash>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include <memory>

namespace velmo {

// The bars list: one row per issue in the chart's order, over the grid of days.
// Bar shapes are laid out when the bars, the zoom or a drag offset change and
// are read by painting and by hit-testing alike; painting draws only the rows
// and columns that are visible.
class ChartBars : public QWidget {
    Q_OBJECT
public:
    ChartBars(const IssueList &issues, GanttChartController &controller, QWidget *parent = nullptr);

    // The bars (or their order) changed.
    void setIssues(const IssueList &issues);
    // The zoom, the range or the drag flags changed: lays out every bar again.
    void relayout();
    // One issue notified: lays out its bar again and redraws the old and new place.
    void issueChanged(const Issue *issue);

    // Shapes in chart coordinates, by row (for tests and the task list).
    const QVector<BarShape> &shapes() const { return m_shapes; }
    // The row and bar part under a point of this widget.
    struct Hit {
        int row = -1;
        std::optional<PanType> part;
    };
    Hit hitTest(const QPointF &widgetPos) const;
    // Where a point of the chart lies in this widget.
    QPointF toWidget(const QPointF &chartPos) const;

    // Records where the pointer was, in window coordinates, when a drag of a bar began.
    void _handleDrag(double windowX);

    int rowCount() const { return static_cast<int>(m_issues.size()); }
    const IssueRef &issueAt(int row) const { return m_issues.at(row); }
    // The row's bar in this widget, or the row itself where it has no bar.
    QRectF rowRectAt(int row) const;
    // Selects the row's bar as a click on it does.
    void selectRow(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Press { none, bar, empty };
    void updateExtents();
    void updateCursor(const QPointF &pos);
    void updateBusyTimer();
    QRectF widgetRect(const BarShape &shape) const;
    void paintBar(QPainter &p, int row, const Issue &issue, const BarShape &shape);

    GanttChartController &m_controller;
    std::shared_ptr<ScrollPosition> m_hScroll;
    std::shared_ptr<ScrollPosition> m_vScroll;
    IssueList m_issues;
    QVector<BarShape> m_shapes;
    QHash<const Issue *, int> m_rowOf;
    DayScale m_scale;
    QDate m_today;
    QFont m_font;
    ElidedTitles m_titles;
    CentredLabels m_labels;

    Press m_press = Press::none;
    IssueRef m_pressedIssue;
    PanType m_pressedPart = PanType::middle;
    QPointF m_pressPos;
    double m_pressWindowX = 0;
    double m_pressHOffset = 0;
    double m_pressVOffset = 0;
    bool m_dragging = false;

    double m_pinchScale = 1;
    QBasicTimer m_busyTimer;
    int m_busyPhase = 0;
};

} // namespace velmo
