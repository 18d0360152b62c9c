#include "timeline/timeline.h"

#include "constants/colors.h"
#include "constants/gantt_chart_style.h"
#include "controllers/project_controller.h"
#include "dashboard/custom_appbar.h"
#include "kit/auto_size_text.h"
#include "kit/fonts.h"
#include "kit/txt.h"
#include "shell/navigator.h"
#include "state/service_locator.h"
#include "timeline/chart_date_range.h"
#include "timeline/gantt_chart.h"
#include "timeline/gantt_chart_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kEmptyText =
    u"There is currently no timeline view for the tasks,\n Please make new tasks to see thier chart view"_s;
// A load empties the task lists before it fills them: an empty moment is not
// taken for a project without tasks until it has lasted this long.
constexpr int kEmptyPatienceMs = 2000;
constexpr int kFollowRetryMs = 100;

using IssueKey = std::tuple<QDate, QDate, int, QString, QString>;

// What the bars show, independent of their order.
QList<IssueKey> contentOf(const IssueList &issues)
{
    QList<IssueKey> keys;
    keys.reserve(issues.size());
    for (const IssueRef &issue : issues)
        keys.append({issue->startTime, issue->endTime, issue->number, issue->id, issue->title});
    std::sort(keys.begin(), keys.end());
    return keys;
}

QList<Task> entries(const RxList<Task> &list)
{
    return list.value();
}

} // namespace

Timeline::Timeline(QWidget *parent)
    : QWidget(parent), m_projects(ServiceLocator::instance().find<ProjectController>())
{
    setObjectName(u"timeline"_s);
    setFocusPolicy(Qt::StrongFocus);
    auto &gantt = GanttChartController::instance();
    gantt.initialize();
    gantt.dateRange = std::make_shared<ChartDateRange>();
    // Bars whenever any of the three lists holds a task.
    if (m_projects
        && (!m_projects->todoTasks().isEmpty() || !m_projects->inProgressTasks().isEmpty()
            || !m_projects->completedTasks().isEmpty()))
        tasks();
    else
        gantt.issues.clear();
    attachContext();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = txt(20, u"Timeline view"_s, {.fontColor = colors::white, .fontWeight = 700, .maxLines = 1});
    title->setMinimumWidth(200);
    m_titleBar = customAppBar({.title = title}, this);
    layout->addWidget(m_titleBar);

    auto *heading = new QHBoxLayout();
    heading->setContentsMargins(30, 16, 30, 16);
    auto *gantLabel = txt(gantt::ganttHeadingSize, u"GANTT"_s,
                          {.comfortaa = true, .fontColor = gantt::screenText, .fontWeight = 700, .maxLines = 1});
    gantLabel->setMinimumWidth(200);
    heading->addWidget(gantLabel, 1);
    m_projectTitle = txt(gantt::projectHeadingSize, QString(),
                         {.comfortaa = true, .fontColor = gantt::screenText, .fontWeight = 700, .maxLines = 1,
                          .textAlign = Qt::AlignRight | Qt::AlignVCenter});
    m_projectSubtitle = txt(gantt::projectHeadingSize, QString(),
                            {.comfortaa = true, .fontColor = gantt::screenText, .maxLines = 1,
                             .textAlign = Qt::AlignLeft | Qt::AlignVCenter});
    heading->addWidget(m_projectTitle, 1);
    heading->addSpacing(12);
    heading->addWidget(m_projectSubtitle, 1);
    layout->addLayout(heading);

    auto *bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_empty = new QLabel(kEmptyText, bodyHost);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(montserrat(gantt::emptyTextSize, 600));
    m_empty->setStyleSheet(u"color: white;"_s);
    m_body->addWidget(m_empty);
    layout->addWidget(bodyHost, 1);
    showIssues();

    if (m_projects) {
        m_projects->currentProject().observe(this, [this] { updateHeading(); });
        m_follow.setSingleShot(true);
        connect(&m_follow, &QTimer::timeout, this, &Timeline::followTaskLists);
        const auto listsChanged = [this] {
            m_emptyWaitMs = 0;
            m_follow.start(0);
        };
        m_projects->todoTasks().observe(this, listsChanged);
        m_projects->inProgressTasks().observe(this, listsChanged);
        m_projects->completedTasks().observe(this, listsChanged);
    }
    updateHeading();
    watchNavigation();
}

Timeline::~Timeline()
{
    auto &gantt = GanttChartController::instance();
    if (gantt.nodeAttachment == this || !gantt.nodeAttachment)
        gantt.disposeFocus();
}

void Timeline::registerRoute(Navigator &navigator)
{
    navigator.registerRoute(routes::timeline, [](const QVariantMap &) -> QWidget * { return new Timeline; });
}

IssueList &Timeline::tasks()
{
    auto &gantt = GanttChartController::instance();
    IssueList built;
    if (m_projects)
        built = issuesFromTasks(entries(m_projects->todoTasks()), entries(m_projects->inProgressTasks()),
                                entries(m_projects->completedTasks()));
    if (!gantt.dateRange)
        gantt.dateRange = std::make_shared<ChartDateRange>();
    gantt.dateRange->fitToIssues(built);
    return gantt.issues;
}

bool Timeline::showsChart() const
{
    return m_chart && m_body->currentWidget() == m_chart;
}

QString Timeline::headingTitle() const
{
    return m_projectTitle->text();
}

QString Timeline::headingSubtitle() const
{
    return m_projectSubtitle->text();
}

void Timeline::attachContext()
{
    auto &gantt = GanttChartController::instance();
    QWidget *host = Navigator::instance().stack() ? Navigator::instance().stack()->window() : nullptr;
    double windowWidth = host ? host->width() : 0;
    if (windowWidth <= 0 && QApplication::primaryScreen())
        windowWidth = QApplication::primaryScreen()->availableGeometry().width();
    if (!gantt.hasHadScreen())
        gantt.setContext(this, gantt::defaultListWidth);
    else if (windowWidth > 0 && windowWidth < gantt.issuesListWidth())
        gantt.setContext(this, windowWidth);
    else
        gantt.setContext(this, gantt.issuesListWidth());
}

void Timeline::showIssues()
{
    auto &gantt = GanttChartController::instance();
    if (gantt.issues.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    if (!m_chart) {
        m_chart = new GanttChart(gantt.issues, m_body->parentWidget());
        m_body->addWidget(m_chart);
    } else {
        m_chart->setIssues(gantt.issues);
    }
    m_body->setCurrentWidget(m_chart);
}

void Timeline::updateHeading()
{
    if (!m_projects)
        return;
    const Project &project = m_projects->currentProject()();
    m_projectTitle->setText(project.title.value_or(QString()) + u" 2022"_s);
    m_projectSubtitle->setText(u"-  "_s + project.subtitle.value_or(QString()) + u" "_s);
}

void Timeline::followTaskLists()
{
    auto &gantt = GanttChartController::instance();
    if (!m_projects)
        return;
    // Never under a bar that is being dragged or written.
    const bool busy = gantt.isPanActive()
                      || std::any_of(gantt.issues.begin(), gantt.issues.end(),
                                     [](const IssueRef &issue) { return issue->saving; });
    if (busy) {
        m_follow.start(kFollowRetryMs);
        return;
    }
    IssueList fresh = issuesFromTasks(entries(m_projects->todoTasks()), entries(m_projects->inProgressTasks()),
                                      entries(m_projects->completedTasks()));
    if (contentOf(fresh) == contentOf(gantt.issues))
        return;
    if (fresh.isEmpty() && m_emptyWaitMs < kEmptyPatienceMs) {
        m_emptyWaitMs += kFollowRetryMs;
        m_follow.start(kFollowRetryMs);
        return;
    }

    // Keep the selection (by task) and the day at the chart's left edge.
    QStringList selectedIds;
    for (const IssueRef &issue : std::as_const(gantt.selectedIssues))
        selectedIds.append(issue->id);
    const bool hadBars = !gantt.issues.isEmpty() && m_chart;
    const QDate leftDay = gantt.scale().dayAt(gantt.chartScrollController->offset());
    gantt.removeIssueSelection();

    gantt.dateRange->fitToIssues(fresh);
    for (const QString &id : std::as_const(selectedIds)) {
        for (const IssueRef &issue : std::as_const(gantt.issues)) {
            if (issue->id == id && !issue->selected) {
                issue->selected = true;
                gantt.selectedIssues.append(issue);
                break;
            }
        }
    }
    const bool hadChart = m_chart != nullptr;
    showIssues();
    if (!m_chart || gantt.issues.isEmpty())
        return;
    if (hadBars && leftDay.isValid())
        gantt.chartScrollController->jumpTo(gantt.scale().x(leftDay));
    else if (hadChart || isVisible())
        gantt.chartScrollController->jumpTo(gantt.scale().x(gantt.issues.first()->startTime));
}

void Timeline::watchNavigation()
{
    // Going back from the screen reloads the task lists for the screens below.
    connect(&Navigator::instance(), &Navigator::currentChanged, this, [this] {
        const bool current = Navigator::instance().currentPage() == this;
        if (current) {
            m_wasCurrent = true;
            return;
        }
        if (m_wasCurrent && !m_left) {
            m_left = true;
            GanttChartController::instance().disposeFocus();
            if (const auto projects = ServiceLocator::instance().find<ProjectController>())
                projects->getProjectTasks();
        }
    });
}

void Timeline::showEvent(QShowEvent *)
{
    if (Navigator::instance().currentPage() == this)
        m_wasCurrent = true;
    if (!m_shown) {
        m_shown = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void Timeline::resizeEvent(QResizeEvent *)
{
    // The task list is never wider than the window.
    auto &gantt = GanttChartController::instance();
    const double windowWidth = window()->width();
    if (windowWidth >= gantt.issuesListWidth())
        return;
    gantt.setContext(this, windowWidth);
    if (m_chart)
        m_chart->update();
}

void Timeline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), gantt::screenBackground);
}

} // namespace velmo
