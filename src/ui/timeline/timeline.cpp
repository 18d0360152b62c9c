/*
 * Runs the timeline screen and keeps its bars in step with the open project's task lists. The
 * constructor restores zoom and list width, builds the bars, lays out the title, heading and body,
 * and then subscribes to the project controller, because the handlers use those widgets. Later
 * reloads pass through followTaskLists(), which compares contents before it rebuilds anything, and
 * showIssues() then picks the chart or the empty text. Key events become the modifier state held
 * by the chart's controller. Leaving the page starts a reload of the task lists, and the
 * destructor stores zoom and width for the next screen.
 */
#include "timeline/timeline.h"

#include "constants/colors.h"
#include "constants/gantt_chart_style.h"
#include "controllers/chart_date_range.h"
#include "controllers/gantt_chart_controller.h"
#include "controllers/project_controller.h"
#include "dashboard/custom_appbar.h"
#include "kit/auto_size_text.h"
#include "kit/fonts.h"
#include "kit/txt.h"
#include "shell/navigator.h"
#include "state/service_locator.h"
#include "timeline/gantt_chart.h"

#include <QApplication>
#include <QKeyEvent>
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
// What the user left on the last timeline screen, for the next one.
struct LastView {
    // Stays false until a first Timeline has been destroyed, which tells fitListWidth() to use the
    // default width instead of a stored one.
    bool seen = false;
    double listWidth = gantt::defaultListWidth;
    int viewRange = 22;
};

LastView &lastView()
{
    // Created on first use and kept until the program exits, so the values outlast each screen but
    // not the run.
    static LastView view;
    return view;
}

using IssueKey = std::tuple<QDate, QDate, int, QString, QString>;

// What the bars show, independent of their order.
QList<IssueKey> contentOf(const IssueList &issues)
{
    QList<IssueKey> keys;
    keys.reserve(issues.size());
    for (const IssueRef &issue : issues)
        keys.append({issue->startTime, issue->endTime, issue->number, issue->id, issue->title});
    // Sorted keys let followTaskLists() compare two lists with ==. Repeated keys stay in, so a
    // list holding a task twice differs from one holding it once. Fields outside the key, such as
    // the selected flag, do not count as a change.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The bars of the project's three task lists: the one place the timeline reads tasks.
IssueList issuesOfTaskLists(const ProjectController &projects)
{
    return issuesFromTasks(projects.todoTasks().value(), projects.inProgressTasks().value(),
                           projects.completedTasks().value());
}

} // namespace

// The locator may yield no ProjectController. The screen then opens with the empty text and a
// blank project heading, and follows no reloads.
Timeline::Timeline(QWidget *parent)
    : QWidget(parent), m_projects(ServiceLocator::instance().find<ProjectController>()),
      m_gantt(std::make_unique<GanttChartController>())
{
    setObjectName(u"timeline"_s);
    setFocusPolicy(Qt::StrongFocus);
    // The screen takes the focus first; a screen reader names it as the title bar does.
    setAccessibleName(u"Timeline view"_s);
    auto &gantt = *m_gantt;
    gantt.viewRange = lastView().viewRange;
    // Bars whenever any of the three lists holds a task.
    if (m_projects
        && (!m_projects->todoTasks().isEmpty() || !m_projects->inProgressTasks().isEmpty()
            || !m_projects->completedTasks().isEmpty()))
        tasks();
    else
        gantt.issues.clear();
    // Works on the controller alone, so the width is already settled when showIssues() creates the
    // chart.
    fitListWidth();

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
    // Shows one child at a time. The empty text is added here, the chart later by showIssues(),
    // once there are bars.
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
        connect(m_projects.get(), &ProjectController::taskListsReloaded, this, &Timeline::followTaskLists);
        connect(m_projects.get(), &ProjectController::taskListsChanged, this, &Timeline::followTaskLists);
        // Takes up a reload that was held back during a drag or date write. When none is waiting,
        // settling alone changes nothing.
        connect(m_gantt.get(), &GanttChartController::settled, this, [this] {
            if (m_followWhenSettled)
                followTaskLists();
        });
    }
    updateHeading();
    watchNavigation();
}

Timeline::~Timeline()
{
    // Read while the controller still exists. The true sets seen, so the next screen starts from
    // this width.
    lastView() = {true, m_gantt->issuesListWidth(), m_gantt->viewRange};
    // The chart's parts hold the controller: they go first.
    delete m_chart;
}

void Timeline::registerRoute(Navigator &navigator)
{
    navigator.registerRoute(routes::timeline, [](const QVariantMap &) -> QWidget * { return new Timeline; });
}

IssueList &Timeline::tasks()
{
    IssueList built;
    if (m_projects)
        built = issuesOfTaskLists(*m_projects);
    // The range is fitted to the new bars, and the caller then reads them from the controller's
    // own list, to which the returned reference points. Without a project controller an empty list
    // takes the same path.
    m_gantt->dateRange->fitToIssues(built);
    return m_gantt->issues;
}

bool Timeline::showsChart() const
{
    // The chart stays in the layout while the empty text is showing, so its existence alone does
    // not mean it is the page on view.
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

void Timeline::fitListWidth()
{
    const LastView &last = lastView();
    // The constructor calls this before the screen sits in a window, so the width comes from the
    // navigator's window or, if that gives none, from the primary screen. Zero stands for unknown.
    QWidget *host = Navigator::instance().stack() ? Navigator::instance().stack()->window() : nullptr;
    double windowWidth = host ? host->width() : 0;
    if (windowWidth <= 0 && QApplication::primaryScreen())
        windowWidth = QApplication::primaryScreen()->availableGeometry().width();
    // With a stored width of 600, a window of 480 gives 480 and a window of 1000 gives 600. The
    // default width of a first opening is not compared with the window here; resizeEvent() narrows
    // it if needed.
    if (!last.seen)
        m_gantt->fitIssuesListWidth(gantt::defaultListWidth);
    else if (windowWidth > 0 && windowWidth < last.listWidth)
        m_gantt->fitIssuesListWidth(windowWidth);
    else
        m_gantt->fitIssuesListWidth(last.listWidth);
}

void Timeline::showIssues()
{
    auto &gantt = *m_gantt;
    // An existing chart is kept behind the empty text and reused when bars come back.
    if (gantt.issues.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    if (!m_chart) {
        m_chart = new GanttChart(gantt, gantt.issues, m_body->parentWidget());
        m_body->addWidget(m_chart);
    } else {
        m_chart->setIssues(gantt.issues);
    }
    // Needed for a new chart too: adding a widget to a stacked layout that already has a current
    // one does not switch to it.
    m_body->setCurrentWidget(m_chart);
}

void Timeline::updateHeading()
{
    if (!m_projects)
        return;
    const Project &project = m_projects->currentProject()();
    // A project titled "Gears" reads "Gears 2022"; a missing title or subtitle counts as empty
    // text.
    m_projectTitle->setText(project.title.value_or(QString()) + u" 2022"_s);
    m_projectSubtitle->setText(u"-  "_s + project.subtitle.value_or(QString()) + u" "_s);
}

void Timeline::followTaskLists()
{
    auto &gantt = *m_gantt;
    // Never under a bar that is being dragged or written, nor from lists that
    // another load is emptying.
    m_followWhenSettled = !gantt.isSettled();
    // When a drag or write is in progress the flag stays true and the settled handler calls again.
    // A running load sets no flag; a later reload signal has to bring the call back here.
    if (!m_projects || m_followWhenSettled || m_projects->taskListsLoading())
        return;
    IssueList fresh = issuesOfTaskLists(*m_projects);
    // The same tasks in another order end here too, leaving bars, selection and scroll position
    // alone.
    if (contentOf(fresh) == contentOf(gantt.issues))
        return;

    // Keep the selection (by task) and the day at the chart's left edge.
    QStringList selectedIds;
    for (const IssueRef &issue : std::as_const(gantt.selectedIssues))
        selectedIds.append(issue->id);
    const bool hadBars = !gantt.issues.isEmpty() && m_chart;
    // Taken before fitToIssues() changes the range, after which the same pixel offset can stand
    // for another day. The day is turned back into an offset at the end.
    const QDate leftDay = gantt.scale().dayAt(gantt.chartScrollController->offset());
    // The selection refers to the old issue objects, so it is emptied before the new bars arrive;
    // the ids gathered above survive.
    gantt.removeIssueSelection();

    gantt.dateRange->fitToIssues(fresh);
    // Ids of tasks that have gone find no match and drop out. If two selected bars share an id,
    // the second pass skips the first bar, already marked, and takes the other.
    for (const QString &id : std::as_const(selectedIds)) {
        for (const IssueRef &issue : std::as_const(gantt.issues)) {
            if (issue->id == id && !issue->selected) {
                issue->selected = true;
                gantt.selectedIssues.append(issue);
                break;
            }
        }
    }
    // Remembered first, because showIssues() may create the chart.
    const bool hadChart = m_chart != nullptr;
    showIssues();
    if (!m_chart || gantt.issues.isEmpty())
        return;
    // Bars that were already on the chart keep their left day. Bars that appear after an empty
    // text, or on a visible screen, start at the opening day. A chart first made while the screen
    // is hidden is not scrolled here.
    if (hadBars && leftDay.isValid())
        gantt.chartScrollController->jumpTo(gantt.scale().x(leftDay));
    else if (hadChart || isVisible())
        gantt.chartScrollController->jumpTo(gantt.scale().x(ChartDateRange::openingDay(gantt.issues)));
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
        // m_wasCurrent ignores page changes from before this screen was current. m_left is not
        // reset, so one screen starts this reload at most once.
        if (m_wasCurrent && !m_left) {
            m_left = true;
            if (const auto projects = ServiceLocator::instance().find<ProjectController>())
                projects->getProjectTasks();
        }
    });
}

void Timeline::showEvent(QShowEvent *)
{
    // A second way to learn that the screen is current, besides the navigator's signal.
    if (Navigator::instance().currentPage() == this)
        m_wasCurrent = true;
    // Later shows leave the focus where the user put it.
    if (!m_shown) {
        m_shown = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void Timeline::resizeEvent(QResizeEvent *)
{
    // The task list is never wider than the window.
    const double windowWidth = window()->width();
    // The list is narrowed but not widened again: with a list of 900, a window of 800 asks for
    // 800, and growing the window to 1200 changes nothing.
    if (windowWidth >= m_gantt->issuesListWidth())
        return;
    m_gantt->fitIssuesListWidth(windowWidth);
    if (m_chart)
        m_chart->update();
}

bool Timeline::takeModifiers(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    bool alt = mods.testFlag(Qt::AltModifier);
    bool shift = mods.testFlag(Qt::ShiftModifier);
    bool control = mods.testFlag(Qt::ControlModifier);
    // The modifier key itself: pressed means held, released means let go,
    // whatever state the platform attached to the event.
    const bool pressed = event->type() == QEvent::KeyPress;
    bool modifierKey = true;
    // If Shift is released while the event still carries ShiftModifier, shift starts as true and
    // becomes false here.
    switch (event->key()) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        alt = pressed;
        break;
    case Qt::Key_Shift:
        shift = pressed;
        break;
    case Qt::Key_Control:
        control = pressed;
        break;
    default:
        modifierKey = false;
        break;
    }
    // Ordinary typing and key repeats leave the state as it was, so the controller is told of real
    // changes only.
    if (alt != m_gantt->altPressed || shift != m_gantt->shiftPressed || control != m_gantt->controlPressed)
        m_gantt->setModifierKeys(alt, shift, control);
    return modifierKey;
}

// Keys that no control inside the screen took arrive here. A modifier key ends
// here; every other key goes on to the usual handling.
void Timeline::keyPressEvent(QKeyEvent *event)
{
    if (takeModifiers(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void Timeline::keyReleaseEvent(QKeyEvent *event)
{
    if (takeModifiers(event))
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

bool Timeline::event(QEvent *event)
{
    // Keys released while another window had the keyboard never reach us.
    if (event->type() == QEvent::WindowDeactivate
        && (m_gantt->altPressed || m_gantt->shiftPressed || m_gantt->controlPressed))
        m_gantt->setModifierKeys(false, false, false);
    // Passed on in any case, since QWidget::event() is what calls the key, show, resize and paint
    // handlers.
    return QWidget::event(event);
}

void Timeline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), gantt::screenBackground);
}

} // namespace velmo
