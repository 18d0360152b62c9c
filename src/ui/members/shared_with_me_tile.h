#pragma once

#include <QString>

namespace velmo {

class DepartmentBox;
class SharedProjectsController;

// The "Shared with me" tile of the departments screen: drawn like a department
// tile, after the user's own departments, while projects are shared with the
// user (and, during a search, while its title matches the search text).
bool showsSharedWithMeTile(const SharedProjectsController &shared, const QString &searchText);
// Shows the tile on a reused department tile; tapping it opens the shared projects.
void bindSharedWithMeTile(DepartmentBox *box);

} // namespace velmo
