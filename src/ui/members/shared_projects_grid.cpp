/*
 * Shows the projects shared with the signed-in user as tiles grouped by category, with a title
 * search. Search text, scrolling, the shared list and its loading flag each schedule a redraw,
 * which picks the loading, empty or grid body and rebuilds the sections when the list or the
 * search has changed. Tiles are bound by section and index into m_shown, so m_shown must match the
 * sections given to the grid. The same rebuild fills m_departmentOf, from which openProject learns
 * the department a project lies under.
 */
#include "members/shared_projects_grid.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "board/plus_icon_widget.h"
#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "controllers/title_search.h"
#include "kit/auto_size_text.h"
#include "kit/grid_area.h"
#include "kit/grid_search_row.h"
#include "kit/txt.h"
#include "projects/project_box.h"
#include "shell/navigator.h"
#include "state/service_locator.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTimer>

namespace velmo {

using namespace gridlook;
using namespace Qt::StringLiterals;

const QString SharedProjectsGrid::kRoute = u"sharedProjects"_s;

namespace {

// Empty when there is no auth controller or nobody is signed in. The grid reads it once, at
// construction, and keeps that uid for its lifetime.
QString signedInUid()
{
    const auto auth = AuthController::instance();
    if (!auth || !auth->user()())
        return {};
    return auth->user()()->uid;
}

TileGridView::Metrics sharedMetrics()
{
    TileGridView::Metrics m;
    m.maxTileWidth = projectTileMaxWidth;
    m.tileHeight = 0; // square
    m.columnGap = projectTileGap;
    m.rowGap = projectTileGap;
    m.headingHeight = sectionHeadingHeight;
    m.headingGap = sectionHeadingGap;
    m.sectionGap = sectionSpacing;
    m.sectionBottom = sectionBottomFree;
    m.rightFree = sectionRightFree;
    return m;
}

} // namespace

QList<ProjectSection> searchedSections(const QList<Project> &projects, const QString &search)
{
    // Lower-cased once for the whole list, as titleMatches is given a needle already in lower
    // case.
    const QString needle = search.toLower();
    QList<ProjectSection> sections;
    for (const Project &p : projects) {
        if (!titleMatches(p.title, needle))
            continue;
        // Projects without a category and those with an empty one share a single section with an
        // empty name.
        const QString category = p.category.value_or(QString());
        // A linear search over a list keeps the sections in order of first occurrence. With the
        // projects Alpha in X, Beta in Y and Alps in X, the search AL skips Beta and gives one
        // section X holding Alpha, then Alps.
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&category](const ProjectSection &s) { return s.category == category; });
        if (it == sections.end())
            sections.append(ProjectSection{category, {p}});
        else
            it->projects.append(p);
    }
    return sections;
}

SharedProjectsGrid::SharedProjectsGrid(QWidget *parent)
    : GridScreenFrame(
        Setup{
            .pageName = SharedProjectsController::kTitle,
            .emptyText = u"Projects that other members share with you will be listed here"_s,
            .plusName = QString(),
            .onPlus = {},
            .gridWidthShare = projectsAreaWidthShare,
            .metrics = sharedMetrics(),
            .tileFactory = [](QWidget *viewport) -> QWidget * { return new ProjectBox(viewport); },
            .bindTile =
                [this](QWidget *tile, int section, int index) {
                    // The cast holds because tileFactory above creates nothing but ProjectBox.
                    auto *box = static_cast<ProjectBox *>(tile);
                    const Project &p = m_shown.at(section).projects.at(index);
                    box->setContent(p.lastOpened, p.title.value_or(QString()));
                    // The project is captured by value: p refers into m_shown, which a redraw can
                    // replace before the tap comes. Without an id the action is cleared, since a
                    // reused tile could still carry the one of its former project.
                    if (p.projectId && !p.projectId->isEmpty())
                        box->setAction([this, p] { openProject(p); });
                    else
                        box->setAction({});
                },
        },
        parent),
      m_profile(ServiceLocator::instance().findOrCreate<ProfileController>()),
      m_departments(ServiceLocator::instance().findOrCreate<DepartmentController>()),
      m_projects(ServiceLocator::instance().findOrCreate<ProjectController>()),
      m_shared(ServiceLocator::instance().findOrCreate<SharedProjectsController>()), m_uid(signedInUid())
{
    setObjectName(u"sharedProjectsGrid"_s);
    // Nothing is created here: projects reach this screen when others add the user.
    plusIcon()->hide();
    grid()->setHeadingDelegate(
        [](QWidget *viewport) -> QWidget * {
            auto *heading = txt(sectionHeadingSize, QString(),
                                {.fontColor = colors::white, .maxLines = 1, .minFontSize = sectionHeadingSize},
                                viewport);
            // Mouse events over a heading go to the widget beneath it.
            heading->setAttribute(Qt::WA_TransparentForMouseEvents);
            return heading;
        },
        [](QWidget *heading, const QString &text) {
            // Cut before upper-casing, so a very long category name does not reach the label in
            // full.
            static_cast<AutoSizeText *>(heading)->setText(text.left(tileTitleMeasureLimit).toUpper());
        });
    m_heading = txt(headingWideSize, SharedProjectsController::kTitle.toUpper(),
                    {.fontColor = colors::white,
                     .letterSpacing = headingLetterSpacing,
                     .maxLines = 1,
                     .textAlign = Qt::AlignHCenter},
                    this);
    setHeading(m_heading);

    connect(searchRow(), &GridSearchRow::textChanged, this, [this](const QString &text) {
        m_search = text;
        scheduleRedraw();
    });
    connect(grid(), &TileGridView::scrolled, this, [this](int offset) {
        // Just the offset 0 counts as the top; redraw passes the flag on to the grid area.
        m_atTop = offset == 0;
        scheduleRedraw();
    });
    const auto redrawSoon = [this] { scheduleRedraw(); };
    m_shared->sharedProjects().observe(this, redrawSoon);
    m_shared->sharedLoading().observe(this, redrawSoon);

    // After the first frame: the shared projects and every user (for the member pickers).
    const QString uid = m_uid;
    const auto shared = m_shared;
    const auto projects = m_projects;
    // The lambda holds copies of the uid and the controllers and does not touch the screen's
    // members. With this as context, the call is dropped if the screen is deleted before the event
    // loop gets to it.
    QTimer::singleShot(0, this, [uid, shared, projects] {
        shared->getSharedProjects(uid);
        projects->getUsers();
    });
    // Comes last because redraw reads m_heading, which must exist by then.
    flushRedraw();
}

void SharedProjectsGrid::registerRoute(Navigator &navigator)
{
    navigator.registerRoute(kRoute, [](const QVariantMap &) -> QWidget * { return new SharedProjectsGrid; });
}

void SharedProjectsGrid::openProject(const Project &project)
{
    const QString projectId = project.projectId.value_or(QString());
    // An id missing from the last build gives an empty department, and the check below then
    // ignores the tap.
    const QString departmentId = m_departmentOf.value(projectId);
    if (projectId.isEmpty() || departmentId.isEmpty())
        return;
    // As from a department's screen, with the department the copy lies under.
    m_departments->getDepartmentInfo(m_uid, departmentId);
    m_profile->updateLastOpenedProject(projectId, departmentId);
    m_projects->updateProjectLastOpenedParameter(departmentId, QDateTime::currentDateTime(), projectId, m_uid);
}

void SharedProjectsGrid::redraw()
{
    AutoSizeTextStyle style = m_heading->style();
    // The style is set again just when the size differs, as redraw also runs for each scroll step.
    // Equal normal and minimum sizes leave the heading no room to shrink.
    if (style.fontSize != headingSize()) {
        style.fontSize = headingSize();
        style.minFontSize = headingSize();
        m_heading->setStyle(style);
    }
    const QList<SharedProject> &shared = m_shared->sharedProjects()();
    // Depends on the shared list and not on the matches: a search that finds nothing keeps its
    // row, so the text can still be changed.
    searchRow()->setVisible(!shared.isEmpty() && !m_shared->sharedLoading()());
    gridArea()->setAtTop(m_atTop);
    if (m_shared->sharedLoading()()) {
        setBody(Body::Loading);
        return;
    }
    if (shared.isEmpty()) {
        setBody(Body::Empty);
        return;
    }
    setBody(Body::Grid);
    // Scrolling redraws too, so an unchanged list and search end here without a rebuild. While the
    // grid has no sections, as after a search without matches, the rebuild runs each time.
    if (shared == m_builtFrom && m_search == m_builtForSearch && !grid()->sections().isEmpty())
        return;
    m_builtFrom = shared;
    m_builtForSearch = m_search;
    QList<Project> projects;
    projects.reserve(shared.size());
    m_departmentOf.clear();
    for (const SharedProject &s : shared) {
        projects.append(s.project);
        // If an id occurs twice, the later entry's department wins. Projects without an id share
        // the empty key, which openProject refuses.
        m_departmentOf.insert(s.project.projectId.value_or(QString()), s.departmentId);
    }
    m_shown = m_search.isEmpty() ? projectSections(projects) : searchedSections(projects, m_search);
    QList<TileGridView::Section> sections;
    sections.reserve(m_shown.size());
    for (const ProjectSection &s : std::as_const(m_shown))
        sections.append({s.category, int(s.projects.size())});
    // The width is worked out from the titles about to be shown and set before the sections.
    // m_shown is already replaced here, because binding a tile reads it.
    grid()->setMinTileWidth(ProjectBox::neededWidth(sectionTitles(m_shown)));
    grid()->setSections(sections);
}

} // namespace velmo
