/*
 * Shows the signed-in user's departments as tiles and reacts to search, scrolling and taps.
 * Changes in the observed controllers queue a redraw through GridScreenFrame; redraw() then picks
 * the loading, empty or grid body, copies the wanted list into m_shown and gives the grid its tile
 * count. The grid calls back through bindTile, which reads m_shown by index, so the list and the
 * count must change together. One more tile, for shared projects, may follow the departments.
 */
#include "departments/departments_grid.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "controllers/shared_projects_controller.h"
#include "departments/create_department_popup.h"
#include "departments/department_box.h"
#include "kit/auto_size_text.h"
#include "kit/grid_area.h"
#include "kit/grid_search_row.h"
#include "kit/txt.h"
#include "members/shared_with_me_tile.h"
#include "shell/navigator.h"
#include "state/service_locator.h"

#include <QLineEdit>
#include <QTimer>

namespace velmo {

using namespace gridlook;

namespace {

// Empty when there is no auth controller or nobody is signed in. The screen takes this value once,
// when it is constructed.
QString signedInUid()
{
    const auto auth = AuthController::instance();
    if (!auth || !auth->user()())
        return {};
    return auth->user()()->uid;
}

TileGridView::Metrics departmentMetrics()
{
    TileGridView::Metrics m;
    m.maxTileWidth = departmentTileMaxWidth;
    m.tileHeight = departmentTileHeight;
    m.columnGap = departmentTileColumnGap;
    m.rowGap = departmentTileRowGap;
    return m;
}

} // namespace

// The callbacks given to the base use m_uid and m_shown, which are initialised only after the base
// constructor returns. The base may store them but must not call them during its own construction.
DepartmentsGrid::DepartmentsGrid(QWidget *parent)
    : GridScreenFrame(
        Setup{
            .pageName = QStringLiteral("HOME"),
            .emptyText = QStringLiteral("Click below to make your first department for the projects with velmo"),
            .plusName = QStringLiteral("Create department"),
            .onPlus = [this] { createDepartmentPopUp(this, m_uid); },
            .gridWidthShare = departmentsAreaWidthShare,
            .metrics = departmentMetrics(),
            .tileFactory = [](QWidget *viewport) -> QWidget * { return new DepartmentBox(viewport); },
            .bindTile =
                [this](QWidget *tile, int, int index) {
                    // The cast holds because tileFactory creates nothing but DepartmentBox.
                    auto *box = static_cast<DepartmentBox *>(tile);
                    // The index after the last department is the shared tile: with 3 departments,
                    // 0 to 2 are theirs and 3 is the shared one.
                    if (index >= m_shown.size()) {
                        bindSharedWithMeTile(box);
                        return;
                    }
                    const Department &d = m_shown.at(index);
                    box->setContent(d.iconCode, d.title.value_or(QString()));
                    // Both branches set an action, because a reused tile would otherwise keep the
                    // tap of the department it showed before.
                    if (d.departmentId && !d.departmentId->isEmpty())
                        box->setAction([this, index] { openDepartment(index); });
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
    setObjectName(QStringLiteral("departmentsGrid"));
    TxtOptions headingStyle;
    headingStyle.fontColor = colors::white;
    headingStyle.letterSpacing = headingLetterSpacing;
    headingStyle.maxLines = 1;
    headingStyle.textAlign = Qt::AlignHCenter;
    m_heading = txt(headingWideSize, QStringLiteral("HOME"), headingStyle, this);
    setHeading(m_heading);

    // The search field starts from the text kept in the controller.
    searchRow()->field()->setText(m_departments->departmentSearchText()());
    // Connected after the kept text is restored, so filling the field does not start a search.
    connect(searchRow(), &GridSearchRow::textChanged, this, &DepartmentsGrid::onSearchTextChanged);
    grid()->setAccessibleName(QStringLiteral("Departments"));
    // Only offset 0 counts as the top; an offset of 1 is already scrolled.
    connect(grid(), &TileGridView::scrolled, this, [this](int offset) { gridArea()->setAtTop(offset == 0); });

    const auto redrawSoon = [this] { scheduleRedraw(); };
    connect(m_profile.get(), &Controller::observersNotified, this, redrawSoon);
    connect(m_departments.get(), &Controller::observersNotified, this, redrawSoon);
    m_profile->departments().observe(this, redrawSoon);
    m_profile->departmentsLoading().observe(this, redrawSoon);
    m_departments->departmentSearchText().observe(this, redrawSoon);
    m_departments->searchedDepartments().observe(this, redrawSoon);
    m_shared->sharedProjects().observe(this, redrawSoon);

    // After the first frame: the user document, then the departments, without waiting.
    const QString uid = m_uid;
    // The timer's lambda holds its own copies of the uid and the shared pointers and does not
    // touch the screen. With this as the context object, it is dropped if the screen is deleted
    // first.
    const auto profile = m_profile;
    const auto shared = m_shared;
    QTimer::singleShot(0, this, [uid, profile, shared] {
        profile->updateUserData(uid);
        profile->getDepartments();
        shared->getSharedProjects(uid);
    });
    // The first draw starts here, once the members that redraw() reads are in place.
    flushRedraw();
}

void DepartmentsGrid::registerRoute(Navigator &navigator)
{
    navigator.registerRoute(routes::departments, [](const QVariantMap &) -> QWidget * { return new DepartmentsGrid; });
}

void DepartmentsGrid::onSearchTextChanged(const QString &text)
{
    m_departments->searchDepartments(text);
}

void DepartmentsGrid::openDepartment(int index)
{
    // The index was fixed when the tile was bound but is looked up at the tap, so it is checked
    // against the list as it is now.
    if (index < 0 || index >= m_shown.size())
        return;
    const QString id = m_shown.at(index).departmentId.value_or(QString());
    if (id.isEmpty())
        return;
    Navigator::instance().push(routes::projects, {{QStringLiteral("departmentId"), id}});
}

void DepartmentsGrid::resizeEvent(QResizeEvent *event)
{
    GridScreenFrame::resizeEvent(event);
    AutoSizeTextStyle style = m_heading->style();
    // The style is set only when the size really changes, so most steps of a window drag leave the
    // heading alone. Equal normal and minimum sizes keep it from shrinking.
    if (style.fontSize != headingSize()) {
        style.fontSize = headingSize();
        style.minFontSize = headingSize();
        m_heading->setStyle(style);
    }
}

void DepartmentsGrid::redraw()
{
    const bool hasDepartments = !m_profile->departments().isEmpty();
    searchRow()->setVisible(hasDepartments && !m_profile->departmentsLoading()());

    // Loading comes first and returns before m_shown is touched, so the grid keeps its last list
    // until loading ends.
    if (m_profile->departmentsLoading()()) {
        setBody(Body::Loading);
        return;
    }
    const bool sharedTile = showsSharedWithMeTile(*m_shared, m_departments->departmentSearchText()());
    // This looks at the user's whole list, not at the search result: a search without hits still
    // shows the grid, with no department tiles in it.
    if (!hasDepartments && !sharedTile) {
        setBody(Body::Empty);
        return;
    }
    const QList<Department> &wanted = m_departments->departmentSearchText()().isEmpty()
        ? m_profile->departments()()
        : m_departments->searchedDepartments()();
    setBody(Body::Grid);
    // A redraw with nothing new leaves the grid as it is. The test for missing sections lets the
    // first fill through even when both lists are empty, as with a kept search text that finds
    // nothing.
    if (wanted != m_shown || sharedTile != m_sharedTileShown || grid()->sections().isEmpty()) {
        m_shown = wanted;
        m_sharedTileShown = sharedTile;
        QStringList titles;
        titles.reserve(m_shown.size() + 1);
        for (const Department &d : std::as_const(m_shown))
            titles.append(d.title.value_or(QString()));
        if (sharedTile)
            titles.append(SharedProjectsController::kTitle);
        // The shared tile's title is measured too, so the width suits it as well as the
        // departments.
        grid()->setMinTileWidth(DepartmentBox::neededWidth(titles));
        // Comes after m_shown is replaced, since binding reads it. 3 departments and the shared
        // tile make a count of 4.
        grid()->setSections({TileGridView::Section{QString(), int(m_shown.size()) + (sharedTile ? 1 : 0)}});
    }
}

} // namespace velmo
