/*
 * Draws the navigation icons at the left edge and carries out the jump to the last opened project.
 * LeftSideIcons builds the column and decides by width which drawer icons show. Each picture icon
 * observes the user document and the theme, and its refresh() derives both colour and tap action
 * from them. The last-project icons end in jumpToLastProject(), which first points the shared
 * controllers at the right department and then pushes a route. The drawer icons go through
 * scaffoldAssetsDrawerKey(), to which the dashboard attaches its own open functions.
 */
#include "dashboard/left_side_icons.h"

#include "constants/assets.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/sizes.h"
#include "constants/tile_grids.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "dashboard/scaffold_assets_drawer_key.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/screen_size.h"
#include "kit/svg_icon.h"
#include "shell/navigator.h"
#include "state/service_locator.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velmo {

using namespace gridlook;

namespace {

// Turns a picture's file name into the text that screen readers speak. A name without an entry
// here is spoken as it stands, so a new picture needs its own line.
QString accessibleNameFor(const QString &name)
{
    if (name == QStringLiteral("home_icon"))
        return QStringLiteral("Home");
    if (name == QStringLiteral("Group 13"))
        return QStringLiteral("Open last project");
    if (name == QStringLiteral("Group 12"))
        return QStringLiteral("Open last project's timeline");
    if (name == QStringLiteral("comment_icon"))
        return QStringLiteral("Open notes");
    return name;
}

// The floor of 16 keeps icons usable in low windows: with a share of 0.04, a height of 1000 gives
// 40, while 300 would give 12 and is raised to 16.
int iconHeight(const QWidget *context)
{
    return qMax(16, qRound(screenHeight(context) * navIconHeightShare));
}

// The folder icon: a Material glyph in the theme's icon colour.
class FolderIcon : public TapArea {
public:
    FolderIcon(std::function<void()> action, QWidget *parent)
        : TapArea(QStringLiteral("Open assets"), std::move(action), parent)
    {
        setFixedSize(navFolderIconSize + 2 * navIconMargin, navFolderIconSize + 2 * navIconMargin);
        observeTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setFont(materialIcons(navFolderIconSize));
        p.setPen(themeIconColor());
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(icons::folder));
        // Ends this painter before the base class paints, since a widget can have only one active
        // QPainter at a time. What the base draws lands on top of the glyph.
        p.end();
        TapArea::paintEvent(event);
    }
};

} // namespace

// ----- HomeScreenSvg -----

HomeScreenSvg::HomeScreenSvg(const QString &name, bool isProjectsScreen, bool opensTimeline, bool needsLastProject,
                             std::function<void()> ontap, QWidget *parent)
    : TapArea(accessibleNameFor(name), {}, parent), m_name(name), m_isProjectsScreen(isProjectsScreen),
      m_opensTimeline(opensTimeline), m_needsLastProject(needsLastProject), m_ontap(std::move(ontap))
{
    // The profile controller is looked up once for the subscriptions; if none is registered at
    // this moment, later user changes do not reach this icon. TapArea was given an empty action
    // above, and refresh() at the end of the constructor sets the real one.
    if (auto profile = velmo::find<ProfileController>()) {
        profile->currentUser().observe(this, [this] { refresh(); });
        QObject::connect(profile.get(), &Controller::observersNotified, this, [this] { refresh(); });
    }
    observeTheme(this, [this] { refresh(); });
    // The size hint depends on the window height, so the layout has to ask for it again; a repaint
    // alone would keep the old size.
    onScreenResize(this, [this] {
        updateGeometry();
        update();
    });
    refresh();
}

// Tells three states of the last project apart. With no value yet, the icon keeps its full colour
// but has no action; with "" it is also dimmed on the projects screens; with an id it is fully
// coloured and jumps. Icons that do not need a project keep the action they were built with.
void HomeScreenSvg::refresh()
{
    const auto profile = velmo::find<ProfileController>();
    // currentUser() hands out the observable, and the second pair of parentheses reads its present
    // value.
    const std::optional<QString> last = profile ? profile->currentUser()().lastOpenedProjectId : std::nullopt;

    QColor color;
    if (!m_isProjectsScreen)
        color = isDarkTheme() ? colors::white60 : colors::grey;
    else if (m_needsLastProject && last && last->isEmpty())
        color = colors::white50;
    else
        color = colors::white;

    std::function<void()> action = m_ontap;
    if (m_needsLastProject) {
        // Copied to a local so that the action captures a plain bool and does not depend on this
        // widget.
        const bool opensTimeline = m_opensTimeline;
        if (last && !last->isEmpty())
            action = [opensTimeline] { jumpToLastProject(opensTimeline); };
        else
            action = {};
    }
    setAction(std::move(action));
    // m_color starts as an invalid colour, so the first refresh() gives it a real one.
    if (color != m_color) {
        m_color = color;
        update();
    }
}

QSize HomeScreenSvg::sizeHint() const
{
    const QSize icon = svgSizeForHeight(assets::svg(m_name), iconHeight(this));
    return icon + QSize(2 * navIconMargin, 2 * navIconMargin);
}

void HomeScreenSvg::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Width and height are limited separately when the widget is smaller than its hint: with
    // margins of 24, a 40 x 40 icon in an 80 x 88 widget becomes 32 x 40.
    const QSize icon = svgSizeForHeight(assets::svg(m_name), iconHeight(this))
                           .boundedTo(size() - QSize(2 * navIconMargin, 2 * navIconMargin));
    const QPixmap pixmap = renderSvg(assets::svg(m_name), icon, m_color, devicePixelRatioF());
    // Centres with the logical icon size; the pixmap's own width and height may be in device
    // pixels and would shift the picture on scaled displays.
    const QPoint at((width() - icon.width()) / 2, (height() - icon.height()) / 2);
    p.drawPixmap(at, pixmap);
    p.end();
    TapArea::paintEvent(event);
}

// ----- LeftSideIcons -----

LeftSideIcons::LeftSideIcons(const LeftSideIconsOptions &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    setObjectName(QStringLiteral("leftSideIcons"));
    setFixedWidth(navColumnWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_home = homeScreenSvg(this, QStringLiteral("home_icon"), options.isProjectsScreen, false, false,
                           [] { Navigator::instance().replaceAll(routes::departments); });
    m_lastProject = homeScreenSvg(this, QStringLiteral("Group 13"), options.isProjectsScreen, false, true);
    m_timeline = homeScreenSvg(this, QStringLiteral("Group 12"), options.isProjectsScreen, true, true);
    column->addWidget(m_home, 0, Qt::AlignHCenter);
    column->addWidget(m_lastProject, 0, Qt::AlignHCenter);
    column->addWidget(m_timeline, 0, Qt::AlignHCenter);
    // Elsewhere m_folder and m_comment stay null, so folderIcon() and commentIcon() can return
    // null.
    if (options.isMainProjectsScreen) {
        m_folder = homeScreenIcon([] { scaffoldAssetsDrawerKey().openDrawer(); }, this);
        column->addWidget(m_folder, 0, Qt::AlignHCenter);
        m_comment = homeScreenSvg(this, QStringLiteral("comment_icon"), options.isProjectsScreen, false, false, [] {
            // The flag has to be set before the drawer opens, because the dashboard's
            // openEndDrawer() reads it to choose between the notes and the other end drawer.
            if (auto profile = velmo::find<ProfileController>()) {
                profile->showNotesInEndDrawer(true);
            }
            scaffoldAssetsDrawerKey().openEndDrawer();
        });
        column->addWidget(m_comment, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    observeTheme(this, [this] { update(); });
    onScreenResize(this, [this] { relayout(); });
    relayout();
}

void LeftSideIcons::setScreenWidth(int width)
{
    m_screenWidth = width;
    relayout();
}

// Uses the width given by setScreenWidth(), or the window's while that is still -1. With the
// limits 1800 and 1500, a width of 1600 shows only the folder icon and 1400 shows both. The early
// return also guards the two pointers, which are null outside the dashboard.
void LeftSideIcons::relayout()
{
    if (!m_options.isMainProjectsScreen)
        return;
    const int width = m_screenWidth >= 0 ? m_screenWidth : qRound(screenWidth(this));
    m_folder->setVisible(width < sizes::assetsInRowFrom);
    m_comment->setVisible(width < sizes::notesInRowFrom);
}

QSize LeftSideIcons::sizeHint() const
{
    return {navColumnWidth, QWidget::sizeHint().height()};
}

void LeftSideIcons::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_options.isProjectsScreen ? colors::darkAccent : drawerColor(isDarkTheme()));
}

// ----- building functions and the jump -----

LeftSideIcons *leftSideIcons(QWidget *context, const LeftSideIconsOptions &options)
{
    return new LeftSideIcons(options, context);
}

HomeScreenSvg *homeScreenSvg(QWidget *context, const QString &name, bool isProjectsScreen, bool opensTimeline,
                             bool needsLastProject, std::function<void()> ontap)
{
    return new HomeScreenSvg(name, isProjectsScreen, opensTimeline, needsLastProject, std::move(ontap), context);
}

TapArea *homeScreenIcon(std::function<void()> action, QWidget *parent)
{
    return new FolderIcon(std::move(action), parent);
}

// Does nothing unless all three controllers are registered and the project, department and user
// ids are known. The department id is taken from lastOpenedDocumentId, and the user id falls back
// to the profile's own when the user document has none.
void jumpToLastProject(bool opensTimeline)
{
    const auto profile = velmo::find<ProfileController>();
    const auto departments = velmo::find<DepartmentController>();
    const auto projects = velmo::find<ProjectController>();
    if (!profile || !departments || !projects)
        return;
    const User user = profile->currentUser()();
    const QString projectId = user.lastOpenedProjectId.value_or(QString());
    const QString departmentId = user.lastOpenedDocumentId.value_or(QString());
    const QString uid = user.uid.value_or(profile->profileUid()());
    if (projectId.isEmpty() || departmentId.isEmpty() || uid.isEmpty())
        return;

    bool found = false;
    for (const Department &d : profile->departments()()) {
        if (d.departmentId == departmentId) {
            departments->openDepartment(d);
            found = true;
        }
    }
    // Not among the departments read so far: read it, so the dashboard's title names it.
    if (!found)
        departments->getDepartmentInfo(uid, departmentId);
    // Changes department and user but hands back the project id already set. The switch to the new
    // project is left to updateProject(), called below for the timeline and in the dashboard's
    // constructor otherwise.
    projects->pointAt(departmentId, projects->projectId()(), uid);
    projects->notifyObservers();

    // The timeline route is pushed without arguments, so the project has to be set in the
    // controller first.
    if (opensTimeline) {
        projects->updateProject(departmentId, projectId, uid);
        if (Navigator::instance().hasRoute(routes::timeline))
            Navigator::instance().push(routes::timeline);
        return;
    }
    // The keys must match those that ProjectDashboard::registerRoute() reads.
    Navigator::instance().push(routes::dashboard, {{QStringLiteral("projectId"), projectId},
                                                   {QStringLiteral("departmentId"), departmentId}});
}

} // namespace velmo
