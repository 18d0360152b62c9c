/*
 * Decides when the tile for shared projects is shown, and sets up a department tile to stand for
 * it.
 */
#include "members/shared_with_me_tile.h"

#include "constants/members_style.h"
#include "controllers/shared_projects_controller.h"
#include "controllers/title_search.h"
#include "departments/department_box.h"
#include "members/shared_projects_grid.h"
#include "shell/navigator.h"

namespace velmo {

bool showsSharedWithMeTile(const SharedProjectsController &shared, const QString &searchText)
{
    return !shared.sharedProjects().isEmpty()
        && titleMatches(SharedProjectsController::kTitle, searchText.toLower());
}

void bindSharedWithMeTile(DepartmentBox *box)
{
    box->setContent(memberslook::sharedFolderIcon, SharedProjectsController::kTitle);
    // Captures nothing: the navigator is looked up at the tap, so the tile may be bound again at
    // will.
    box->setAction([] { Navigator::instance().push(SharedProjectsGrid::kRoute); });
}

} // namespace velmo
