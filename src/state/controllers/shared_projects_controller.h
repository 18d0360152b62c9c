#pragma once

#include "models/project.h"
#include "state/controller.h"
#include "state/rx.h"
#include "store/change_event.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <memory>

namespace velmo {

// A project copy in the signed-in user's tree that lies under a department of
// another user (the project's creator): the user was added to it as a member.
struct SharedProject {
    QString departmentId;
    Project project;
    bool operator==(const SharedProject &) const = default;
};

// The projects shared with the signed-in user: every project copy in their tree
// whose department document is missing from it. Nothing is written anywhere.
class SharedProjectsController : public Controller, public std::enable_shared_from_this<SharedProjectsController> {
    Q_OBJECT
public:
    // The title of the tile and screen that gather these projects.
    static const QString kTitle;

    SharedProjectsController();

    // In ascending order of "lastOpened" (as the projects of a department are read).
    const RxList<SharedProject> &sharedProjects() const { return m_sharedProjects; }
    // True while getSharedProjects runs.
    const Rx<bool> &sharedLoading() const { return m_sharedLoading; }

    // Reloads sharedProjects for the user with this uid. A failed read leaves the list empty.
    QCoro::Task<> getSharedProjects(QString uid);

    // Applies a change made elsewhere to the tree last read: a project copy
    // written under a department the user does not hold joins the list in its
    // order (or is replaced there); a removed one leaves it.
    void applyChange(const ChangeEvent &event);

private:
    RxList<SharedProject> m_sharedProjects;
    QString m_uid;
    QSet<QString> m_ownDepartments;
    Rx<bool> m_sharedLoading{false};
};

} // namespace velmo
