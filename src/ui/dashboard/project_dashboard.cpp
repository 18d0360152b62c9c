/*
 * Shows one project as a screen that switches between a busy page and a frame of title bar, icon
 * column, assets, main section and notes. The constructor builds both pages, subscribes to the
 * shared controllers and only then asks for the project. Controller changes run redraw(), which
 * picks the page and renews the title bar, while size changes run placeColumns(), which shows or
 * hides the side columns. Drawer requests from the icon column arrive through a shared key that
 * this screen attaches to when built and shown, and leaves when destroyed.
 */
#include "dashboard/project_dashboard.h"

#include "assets/assets_section.h"
#include "constants/colors.h"
#include "constants/sizes.h"
#include "constants/tile_grids.h"
#include "controllers/assets_controller.h"
#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "dashboard/custom_appbar.h"
#include "dashboard/dashboard_main_section.h"
#include "dashboard/dashboard_side_section.h"
#include "dashboard/left_side_icons.h"
#include "dashboard/scaffold_assets_drawer_key.h"
#include "kit/current_theme.h"
#include "kit/loading_indicator.h"
#include "notes/notes_section.h"
#include "services/snack_bars.h"
#include "shell/end_drawer_hook.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmo {

using namespace gridlook;

namespace {

// Gives an empty string when there is no auth controller or nobody is signed in.
QString signedInUid()
{
    const auto auth = AuthController::instance();
    if (!auth || !auth->user()())
        return {};
    return auth->user()()->uid;
}

// Each call builds a new widget over the one registered controller, so the column and the drawer
// work on the same data. The same holds for notesSection().
QWidget *assetsSection(QWidget *parent)
{
    return new AssetsSection(ServiceLocator::instance().findOrCreate<AssetsController>(), parent);
}

NotesSection *notesSection(const std::shared_ptr<ProfileController> &profile, QWidget *parent)
{
    return new NotesSection(ServiceLocator::instance().findOrCreate<NotesController>(), profile, parent);
}

} // namespace

bool ProjectDashboard::showsAssetsColumn(int bodyWidth)
{
    return bodyWidth > sizes::assetsInRowFrom;
}

// The limit itself counts as wide enough. LeftSideIcons hides its notes icon from the same width
// on, so notes are reachable either as a column or through the icon.
bool ProjectDashboard::showsNotesColumn(int bodyWidth)
{
    return bodyWidth >= sizes::notesInRowFrom;
}

ProjectDashboard::ProjectDashboard(const QString &projectId, const QString &departmentId, QWidget *parent)
    : QWidget(parent), m_profile(ServiceLocator::instance().findOrCreate<ProfileController>()),
      m_departments(ServiceLocator::instance().findOrCreate<DepartmentController>()),
      m_projects(ServiceLocator::instance().findOrCreate<ProjectController>()), m_projectId(projectId),
      m_uid(signedInUid())
{
    setObjectName(QStringLiteral("projectDashboard"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto *loadingPage = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    m_loading = new LoadingIndicator(std::nullopt, loadingPage);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    // The first page added to a QStackedLayout becomes the current one, so the screen starts as
    // loading.
    m_stack->addWidget(loadingPage);

    m_frame = new QWidget(this);
    m_frameLayout = new QVBoxLayout(m_frame);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_frameLayout->setSpacing(0);
    m_titleBar = customAppBar({.isNeedAppbar = true, .pageName = QStringLiteral(" - "), .title = nullptr}, m_frame);
    // Must equal the name just given to the bar, because redraw() builds a new bar only when the
    // name differs from m_pageName. Two missing titles also give " - ", which leaves this first
    // bar in place.
    m_pageName = QStringLiteral(" - ");
    m_frameLayout->addWidget(m_titleBar);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_navigation = leftSideIcons(m_frame, {.isMainProjectsScreen = true, .isProjectsScreen = false});
    row->addWidget(m_navigation);
    m_assets = assetsSection(m_frame);
    m_assets->setFixedWidth(assetsColumnWidth);
    row->addWidget(m_assets);
    m_main = new DashboardMainSection(m_frame);
    row->addWidget(m_main, mainSectionShares);
    m_notes = notesSection(m_profile, m_frame);
    row->addWidget(m_notes, notesSectionShares);
    m_frameLayout->addLayout(row, 1);
    m_stack->addWidget(m_frame);

    const auto redrawNow = [this] { redraw(); };
    connect(m_projects.get(), &Controller::observersNotified, this, redrawNow);
    connect(m_departments.get(), &Controller::observersNotified, this, redrawNow);
    m_projects->currentProject().observe(this, redrawNow);
    // A project that cannot be read (the server cannot be reached, or the copy is
    // gone) leaves no spinner without a way out: back, with the usual message.
    connect(m_projects.get(), &ProjectController::projectOpenFailed, this, [this] {
        // A failure while a project is already on show leaves the frame as it is.
        if (!isLoading())
            return;
        showErrorSnackBar(kSomethingWentWrong);
        // back() returning false means there was no screen to return to, so the departments screen
        // replaces everything.
        if (!Navigator::instance().back())
            Navigator::instance().replaceAll(routes::departments);
    });
    m_departments->currentDepartment().observe(this, redrawNow);
    observeTheme(this, [this] { update(); });

    attachKey();
    // Opening: the project copy under the given (or the open) department of the signed-in user.
    const QString department
        = departmentId.isEmpty() ? m_departments->currentDepartment()().departmentId.value_or(QString()) : departmentId;
    // Comes after the connections above, so that no change or failure it reports is missed.
    m_projects->updateProject(department, projectId, m_uid);
    placeColumns();
    redraw();
}

ProjectDashboard::~ProjectDashboard()
{
    // The functions attached to the key capture this, so they must not outlive the screen.
    scaffoldAssetsDrawerKey().detach(this);
}

void ProjectDashboard::registerRoute(Navigator &navigator)
{
    // A missing argument turns into an empty string; for departmentId that makes the constructor
    // use the open department.
    navigator.registerRoute(routes::dashboard, [](const QVariantMap &args) -> QWidget * {
        return new ProjectDashboard(args.value(QStringLiteral("projectId")).toString(),
                                    args.value(QStringLiteral("departmentId")).toString());
    });
}

// Asks the stack which page is current, so the answer is only as fresh as the last redraw().
bool ProjectDashboard::isLoading() const
{
    return m_stack->currentWidget() != m_frame;
}

void ProjectDashboard::attachKey()
{
    scaffoldAssetsDrawerKey().attach(
        this, [this] { openAssetsDrawer(); }, [this] { openEndDrawer(); });
}

void ProjectDashboard::openAssetsDrawer()
{
    // Opens a separate section built without a parent; the column in the frame stays where it is.
    OverlayHost::instance().openDrawer(Qt::LeftEdge, assetsSection(nullptr), assetsDrawerWidth);
}

void ProjectDashboard::openEndDrawer()
{
    if (m_profile->endDrawerShowsNotes()())
        OverlayHost::instance().openDrawer(Qt::RightEdge, notesSection(m_profile, nullptr), notesDrawerWidth);
    else
        EndDrawerHook::open();
}

// Safe to run on every notification, since the bar is replaced only for a changed name. A
// department "Design" with a project "Poster" gives "Design - Poster"; a missing title leaves its
// side empty.
void ProjectDashboard::redraw()
{
    m_stack->setCurrentWidget(m_projects->projectRead ? m_frame : static_cast<QWidget *>(m_loading->parentWidget()));
    const QString name = m_departments->currentDepartment()().title.value_or(QString()) + QStringLiteral(" - ")
        + m_projects->currentProject()().title.value_or(QString());
    if (name != m_pageName) {
        m_pageName = name;
        // The bar draws its page name from its options: a new bar for a new name.
        TitleBar *bar = customAppBar({.isNeedAppbar = true, .pageName = name, .title = nullptr}, m_frame);
        // replaceWidget() puts the new bar in the old one's place and returns the old layout item,
        // which the caller must delete. That does not delete the old bar itself, hence the second
        // delete.
        delete m_frameLayout->replaceWidget(m_titleBar, bar);
        delete m_titleBar;
        m_titleBar = bar;
    }
}

void ProjectDashboard::placeColumns()
{
    const int body = width();
    m_assets->setVisible(showsAssetsColumn(body));
    m_notes->setVisible(showsNotesColumn(body));
    // Exactly at the threshold the column has the drawer panel's width; wider, two shares.
    m_notes->setMinimumWidth(body == sizes::notesInRowFrom ? notesDrawerWidth : 0);
    // Equal limits pin the width. Both are written on every call, so going from 1500 to 1501 frees
    // the column again and the stretch shares decide.
    m_notes->setMaximumWidth(body == sizes::notesInRowFrom ? notesDrawerWidth : QWIDGETSIZE_MAX);
    m_navigation->setScreenWidth(body);
    // Passes the same width that chose the columns, so the board layout and the icons follow one
    // number.
    static_cast<DashboardMainSection *>(m_main)->setBodyWidth(body);
}

void ProjectDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeColumns();
}

void ProjectDashboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back on top of the stack: the navigation column opens this frame's drawers again.
    attachKey();
}

void ProjectDashboard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), scaffoldColor(isDarkTheme()));
}

} // namespace velmo
