/*
 * Passes feed events to whichever controllers are registered; one that find() does not return is
 * skipped. A change goes through apply(), which also handles removal from the open project, and a
 * reset goes through reload(), which fetches lists afresh instead of patching them.
 */
#include "controllers/live_changes.h"

#include "controllers/assets_controller.h"
#include "controllers/change_place.h"
#include "controllers/department_controller.h"
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "controllers/shared_projects_controller.h"
#include "services/navigation.h"
#include "services/snack_bars.h"
#include "state/service_locator.h"
#include "store/change_feed.h"

namespace velmo {

LiveChanges::LiveChanges(ChangeFeed *feed, QObject *parent) : QObject(parent), m_feed(feed)
{
    Q_ASSERT(feed);
    connect(feed, &ChangeFeed::changed, this, &LiveChanges::apply);
    connect(feed, &ChangeFeed::reset, this, &LiveChanges::reload);
}

bool LiveChanges::projectScreenOpen() const
{
    // Without a navigation object no screen counts as open, so a removal is then handled as an
    // ordinary change.
    const Navigation *screens = navigation();
    return screens
           && (screens->shows(routes::dashboard) || screens->shows(routes::timeline)
               || screens->shows(routes::members));
}

void LiveChanges::apply(const ChangeEvent &event)
{
    // The profile's lists first: the department search reads them.
    if (auto profile = find<ProfileController>())
        profile->applyChange(event);
    if (auto departments = find<DepartmentController>())
        departments->applyChange(event);
    if (auto shared = find<SharedProjectsController>())
        shared->applyChange(event);

    const auto project = find<ProjectController>();
    const ChangePlace place = ChangePlace::of(event.path);
    // All conditions must hold: the project document itself was removed, it is the open project,
    // and one of its screens is showing. Otherwise, for example when the departments screen is up,
    // the event goes to the project controller like any other.
    if (project && place.level == ChangePlace::Level::Project && event.kind == ChangeEvent::Kind::Removed
        && place.inProject(project->ownerUid()(), project->departmentId()(), project->projectId()())
        && projectScreenOpen()) {
        showErrorSnackBar(kNoLongerMember);
        if (Navigation *screens = navigation())
            screens->replaceAll(routes::departments);
    } else if (project) {
        // Notes and assets get the event only after the project controller has, and not at all
        // when none is registered or the user is being sent away.
        project->applyChange(event);
        if (auto notes = find<NotesController>())
            notes->applyChange(event);
        if (auto assets = find<AssetsController>())
            assets->applyChange(event);
    }
    // Stored before the signal, so a slot that reads lastApplied() sees this event's number.
    m_lastApplied = event.seq;
    Q_EMIT applied(event.seq);
}

void LiveChanges::reload()
{
    // Changes were missed: everything shown is read again.
    if (auto profile = find<ProfileController>(); profile && !profile->profileUid()().isEmpty()) {
        // Both reads depend on a profile uid; while it is empty, neither is started.
        profile->getDepartments();
        if (auto shared = find<SharedProjectsController>())
            shared->getSharedProjects(profile->profileUid()());
    }
    if (auto project = find<ProjectController>(); project && projectScreenOpen())
        project->getProjectData(); // its lists, notes and assets follow
}

} // namespace velmo
