#pragma once

#include "models/department.h"
#include "state/controller.h"
#include "state/rx.h"
#include "store/change_event.h"

#include <QCoroTask>

#include <QDateTime>

#include <functional>
#include <memory>

namespace velmo {

class DepartmentController : public Controller, public std::enable_shared_from_this<DepartmentController> {
    Q_OBJECT
public:
    DepartmentController();

    static constexpr int kDefaultIconCode = 57763;

    // The open department, as last read by getDepartmentInfo or opened.
    const Rx<Department> &currentDepartment() const { return m_currentDepartment; }
    // The icon the create-department popup gives the next department.
    const Rx<int> &departmentIconCode() const { return m_departmentIconCode; }
    // The departments screen's search text and the departments it matches.
    const Rx<QString> &departmentSearchText() const { return m_departmentSearchText; }
    const RxList<Department> &searchedDepartments() const { return m_searchedDepartments; }

    // Makes an already read department the open one.
    void openDepartment(Department department);
    // The icon chosen in the create-department popup.
    void selectDepartmentIcon(int iconCode);
    // The departments screen's search field changed: keeps the text and, when there is
    // one, matches the departments against it.
    void searchDepartments(QString text);

    // ----- department operations -----

    // Recomputes searchedDepartments: the profile's departments whose title contains
    // departmentSearchText, case-insensitively, in their listed order.
    void getSearchedDepartments();
    // Creates a department in users/{uid}/departments with departmentIconCode as its
    // icon, writes its id back and appends it to the profile's departments.
    // onCreated runs once the document exists (the popup closes then). Reports by snack bar.
    QCoro::Task<> newDepartment(QDateTime createdAt, QString title, QString uid,
                                std::function<void()> onCreated = {});
    // Reads users/{uid}/departments/{departmentId} into currentDepartment; a failed read
    // keeps the former value. A department the tree does not hold (the creator's
    // department of a project shared with the user) reads as "Shared with me".
    QCoro::Task<> getDepartmentInfo(QString uid, QString departmentId);

    // Applies a change made elsewhere to one of the signed-in user's departments:
    // the open department's heading follows it, and the search matches again
    // (after the profile's list has taken the change).
    void applyChange(const ChangeEvent &event);

private:
    Rx<Department> m_currentDepartment;
    Rx<int> m_departmentIconCode{kDefaultIconCode};
    Rx<QString> m_departmentSearchText{QString()};
    RxList<Department> m_searchedDepartments;
};

} // namespace velmo
