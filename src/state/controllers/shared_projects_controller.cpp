#include "controllers/shared_projects_controller.h"

#include "models/field_reader.h"
#include "state/platform.h"
#include "store/value_order.h"
#include "values/paths.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace velmo {

using namespace Qt::StringLiterals;

const QString SharedProjectsController::kTitle = u"Shared with me"_s;

SharedProjectsController::SharedProjectsController() = default;

QCoro::Task<> SharedProjectsController::getSharedProjects(QString uid)
{
    auto self = shared_from_this();
    m_sharedLoading = true;
    m_sharedProjects.clear();
    QList<SharedProject> shared;
    try {
        auto store = platform().store;
        // Both reads side by side.
        QCoro::Task<LocatedDocumentList> projectsRead = store->listUserProjects(uid);
        QCoro::Task<DocumentList> departmentsRead = store->list(paths::departments(uid));
        const LocatedDocumentList projects = co_await std::move(projectsRead);
        const DocumentList departments = co_await std::move(departmentsRead);
        QSet<QString> own;
        for (const Document &doc : departments)
            own.insert(doc.id);
        for (const LocatedDocument &found : projects) {
            const QStringList &segments = found.path.segments();
            // users/{uid}/departments/{departmentId}/projects/{projectId}
            if (segments.size() != 6 || own.contains(segments.at(3)))
                continue;
            Project project = Project::fromSnap(found.document);
            if (project.projectId.value_or(QString()).isEmpty())
                project.projectId = found.document.id;
            shared.append(SharedProject{segments.at(3), std::move(project)});
        }
        std::stable_sort(shared.begin(), shared.end(), [](const SharedProject &a, const SharedProject &b) {
            return compareValues(fields::toVariant(a.project.lastOpened), fields::toVariant(b.project.lastOpened)) < 0;
        });
    } catch (const std::exception &) {
        shared.clear(); // Reported nowhere: the tile stays hidden.
    }
    m_sharedProjects.set(std::move(shared));
    m_sharedLoading = false;
}

} // namespace velmo
