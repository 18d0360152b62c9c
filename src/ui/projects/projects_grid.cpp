/*
 * Draws one department's projects as tiles in category sections, with a heading, a search field
 * and a plus button. The screen keeps no data of its own beyond the sections last built: three
 * shared controllers hold the state, and their notifications schedule a redraw. redraw() picks the
 * loading, empty or grid body and rebuilds the sections when their inputs have changed. Tiles are
 * then bound by section and index into m_shown, so that list and the sections handed to the grid
 * must always be set together.
 */
#include "projects/projects_grid.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "departments/department_icon.h"
#include "kit/auto_size_text.h"
#include "kit/grid_area.h"
#include "kit/grid_search_row.h"
#include "kit/txt.h"
#include "projects/create_project_popup.h"
#include "projects/project_box.h"
#include "shell/navigator.h"
#include "state/service_locator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace velmo {

using namespace gridlook;

// The department's icon beside the heading: a white-bordered 75 x 75 box.
class DepartmentHeadingIcon : public QWidget {
public:
    explicit DepartmentHeadingIcon(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(departmentHeadingBox, departmentHeadingBox);
    }
    void setIconCode(std::optional<qint64> code)
    {
        // redrawHeading() passes the code on every redraw, so an equal one returns here without a
        // repaint.
        if (code == m_code)
            return;
        m_code = code;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 on each side, because the pen is centred on the outline and half of it falls
        // outside: a 75 x 75 widget gets a 73 x 73 outline.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(colors::white, departmentIconBorder));
        p.drawRoundedRect(box, departmentIconRadius, departmentIconRadius);
        paintDepartmentIcon(p, box, m_code, departmentHeadingIcon, colors::white);
    }

private:
    std::optional<qint64> m_code;
};

namespace {

QString signedInUid()
{
    // Both the controller and its user may be absent; the result is then an empty string.
    const auto auth = AuthController::instance();
    if (!auth || !auth->user()())
        return {};
    return auth->user()()->uid;
}

TileGridView::Metrics projectMetrics()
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

ProjectsGrid::ProjectsGrid(const QString &departmentId, QWidget *parent)
    : GridScreenFrame(
        Setup{
            .pageName = QString(),
            .emptyText = QStringLiteral("Click below to make your first project in this department"),
            .plusName = QStringLiteral("Create project"),
            .onPlus = [this] { showPlusPopup(); },
            .gridWidthShare = projectsAreaWidthShare,
            .metrics = projectMetrics(),
            .tileFactory = [](QWidget *viewport) -> QWidget * { return new ProjectBox(viewport); },
            .bindTile =
                [this](QWidget *tile, int section, int index) {
                    // The cast relies on tileFactory creating nothing but ProjectBox, and the
                    // indexes on m_shown matching the grid's sections.
                    auto *box = static_cast<ProjectBox *>(tile);
                    const Project &p = m_shown.at(section).projects.at(index);
                    box->setContent(p.lastOpened, p.title.value_or(QString()));
                    // Both branches set the action, so a tile bound again does not keep the one of
                    // its former project. The lambda holds a copy of the project because m_shown
                    // is replaced when the sections are rebuilt.
                    if (p.projectId && !p.projectId->isEmpty())
                        box->setAction([this, p] { openProject(p); });
                    else
                        box->setAction({});
                },
        },
        parent),
      m_profile(ServiceLocator::instance().findOrCreate<ProfileController>()),
      m_departments(ServiceLocator::instance().findOrCreate<DepartmentController>()),
      m_projects(ServiceLocator::instance().findOrCreate<ProjectController>()), m_departmentId(departmentId),
      m_uid(signedInUid())
{
    setObjectName(QStringLiteral("projectsGrid"));
    grid()->setHeadingDelegate(
        [](QWidget *viewport) -> QWidget * {
            TxtOptions style;
            style.fontColor = colors::white;
            style.maxLines = 1;
            // The minimum equals the normal size, so a section heading does not shrink to fit.
            style.minFontSize = sectionHeadingSize;
            auto *heading = txt(sectionHeadingSize, QString(), style, viewport);
            heading->setAttribute(Qt::WA_TransparentForMouseEvents);
            return heading;
        },
        [](QWidget *heading, const QString &text) {
            // The cast depends on the creating lambda above returning the result of txt(). The
            // text is cut before it is upper-cased, which limits the work on a very long category.
            static_cast<AutoSizeText *>(heading)->setText(text.left(tileTitleMeasureLimit).toUpper());
        });

    m_headingRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_headingRow);
    // A long name keeps a margin from the window's edge.
    row->setContentsMargins(departmentHeadingGap, 0, departmentHeadingGap, 0);
    row->setSpacing(departmentHeadingGap);
    m_headingIcon = new DepartmentHeadingIcon(m_headingRow);
    row->addWidget(m_headingIcon, 0, Qt::AlignVCenter);
    TxtOptions headingStyle;
    headingStyle.fontColor = colors::white;
    headingStyle.letterSpacing = headingLetterSpacing;
    // A long department name shrinks to the narrow heading size, then takes a second line.
    headingStyle.maxLines = 2;
    headingStyle.minFontSize = headingNarrowSize;
    headingStyle.textAlign = Qt::AlignHCenter;
    AutoSizeTextStyle style = txtStyle(headingWideSize, headingStyle);
    style.fewestLines = true;
    m_headingText = new AutoSizeText(QString(), style, m_headingRow);
    row->addWidget(m_headingText, 1, Qt::AlignVCenter);
    setHeading(m_headingRow);

    // The controller may still hold a search from an earlier visit. The field is filled before
    // textChanged is connected, so restoring the text does not start a new search.
    searchRow()->field()->setText(m_projects->projectSearchText()());
    connect(searchRow(), &GridSearchRow::textChanged, this, &ProjectsGrid::onSearchTextChanged);
    grid()->setAccessibleName(QStringLiteral("Projects"));
    connect(grid(), &TileGridView::scrolled, this, [this](int offset) { gridArea()->setAtTop(offset == 0); });

    // One change can arrive by several of these routes, from a controller's own signal and from an
    // observed value. They share this lambda and do not call redraw() themselves.
    const auto redrawSoon = [this] { scheduleRedraw(); };
    connect(m_profile.get(), &Controller::observersNotified, this, redrawSoon);
    connect(m_departments.get(), &Controller::observersNotified, this, redrawSoon);
    connect(m_projects.get(), &Controller::observersNotified, this, redrawSoon);
    m_profile->departmentProjects().observe(this, redrawSoon);
    m_profile->projectsLoading().observe(this, redrawSoon);
    m_departments->currentDepartment().observe(this, redrawSoon);
    m_projects->projectSearchText().observe(this, redrawSoon);
    m_projects->projectCategories().observe(this, redrawSoon);

    // After the first frame, side by side: the projects, the department, every user.
    const QString uid = m_uid;
    const auto profile = m_profile;
    const auto departments = m_departments;
    const auto projects = m_projects;
    // With this as its context, the call is dropped if the screen is destroyed before the timer
    // fires. The lambda captures copies instead of the screen, and its shared pointers keep the
    // controllers alive through the three calls.
    QTimer::singleShot(0, this, [uid, departmentId, profile, departments, projects] {
        profile->getDepartmentProjects(departmentId);
        departments->getDepartmentInfo(uid, departmentId);
        projects->getUsers();
    });
    flushRedraw();
}

void ProjectsGrid::registerRoute(Navigator &navigator)
{
    navigator.registerRoute(routes::projects, [](const QVariantMap &args) -> QWidget * {
        return new ProjectsGrid(args.value(QStringLiteral("departmentId")).toString());
    });
}

void ProjectsGrid::onSearchTextChanged(const QString &text)
{
    // Nothing is redrawn here. The new search text and categories come back through the observers
    // set up in the constructor.
    m_projects->searchProjects(text);
}

void ProjectsGrid::showPlusPopup()
{
    // Selected before the dialog is created, so that its category field starts with this value and
    // not with one left from an earlier dialog.
    m_profile->selectProjectCategory(ProfileController::k3dDesign);
    // In the department this screen shows, whatever department was read last.
    createProjectPopUp(this, m_uid, m_departmentId);
}

void ProjectsGrid::openProject(const Project &project)
{
    // bindTile already gives no action to a project without an id, but this method is public and
    // checks for itself.
    const QString projectId = project.projectId.value_or(QString());
    if (projectId.isEmpty())
        return;
    // The department whose projects this screen shows (the same one currentDepartment
    // names once it has been read).
    m_profile->updateLastOpenedProject(projectId, m_departmentId);
    m_projects->updateProjectLastOpenedParameter(m_departmentId, QDateTime::currentDateTime(), projectId, m_uid);
}

void ProjectsGrid::redrawHeading()
{
    const Department &d = m_departments->currentDepartment()();
    // A department without an icon code, such as one not read yet, shows its title alone.
    m_headingIcon->setVisible(d.iconCode.has_value());
    m_headingIcon->setIconCode(d.iconCode);
    const QString title = d.title.value_or(QString());
    m_headingText->setText(title.left(tileTitleMeasureLimit).toUpper());
    AutoSizeTextStyle style = m_headingText->style();
    // headingSize() can change between redraws, so the size is compared each time and the style is
    // set again only when it differs.
    if (style.fontSize != headingSize()) {
        style.fontSize = headingSize();
        m_headingText->setStyle(style);
    }
    setPageName(title);
}

// Runs for each state of the controllers. Loading comes before the check for projects, so an empty
// list still being read shows the loading body and not the invitation to create a project.
void ProjectsGrid::redraw()
{
    redrawHeading();
    const bool hasProjects = !m_profile->departmentProjects().isEmpty();
    // The search field shows only beside a loaded, non-empty list. A search without matches keeps
    // it visible, since hasProjects looks at the unfiltered projects.
    searchRow()->setVisible(hasProjects && !m_profile->projectsLoading()());

    if (m_profile->projectsLoading()()) {
        setBody(Body::Loading);
        return;
    }
    if (!hasProjects) {
        setBody(Body::Empty);
        return;
    }
    setBody(Body::Grid);
    const QString search = m_projects->projectSearchText()();
    const QList<Project> &projects = m_profile->departmentProjects()();
    // Categories count only during a search. With an empty search, a change in projectCategories
    // alone leaves changed false and a filled grid untouched.
    const bool changed = projects != m_builtFrom || search != m_builtForSearch
        || (!search.isEmpty() && m_projects->projectCategories()() != m_builtForCategories);
    // A grid without sections is rebuilt even when nothing changed, which covers the first pass.
    if (!changed && !grid()->sections().isEmpty())
        return;
    // A search kept from another visit was matched against other projects: match it again.
    if (!search.isEmpty() && projects != m_builtFrom)
        m_projects->getSearchedProjectsCategories();
    // The inputs are recorded before the sections are built, so a later redraw with the same
    // values stops at the check above.
    m_builtFrom = projects;
    m_builtForSearch = search;
    // Read after the new match. The categories from before it would differ on the next redraw and
    // cause a needless rebuild.
    m_builtForCategories = m_projects->projectCategories()();
    m_shown = search.isEmpty() ? projectSections(projects) : searchedProjectSections(*m_projects);
    QList<TileGridView::Section> sections;
    sections.reserve(m_shown.size());
    for (const ProjectSection &s : m_shown)
        sections.append({s.category, int(s.projects.size())});
    // The tile width depends on the titles shown, so it is worked out anew for each set of
    // sections.
    grid()->setMinTileWidth(ProjectBox::neededWidth(sectionTitles(m_shown)));
    grid()->setSections(sections);
}

} // namespace velmo
