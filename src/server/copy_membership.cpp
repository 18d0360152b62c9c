/*
 * Answers what one caller may do in a project copy, from the member lists stored in the database.
 * load fills m_states for many copies with one query; rightIn turns a state into a right and keeps
 * it in m_rights. Both caches last as long as the object, so the locks named by lockName must be
 * held before the first lookup if the answers are to stay true.
 */
#include "copy_membership.h"

#include "pg_connection.h"
#include "pg_text_array.h"

namespace velmo::server {

namespace {

using access::CopyRight;
using access::ProjectCopy;

// For each copy path: whether its member list names the caller, and whether it names anyone.
const char *const kMemberLists =
    "SELECT k.c, "
    "EXISTS (SELECT 1 FROM documents d WHERE d.collection = (k.c || '/members') COLLATE \"C\" AND d.id = $2), "
    "EXISTS (SELECT 1 FROM documents d WHERE d.collection = (k.c || '/members') COLLATE \"C\") "
    "FROM unnest($1::text[]) AS k(c)";

// Whether the caller's own copy ($1: its projects collection, $2: the project)
// exists and lists both the caller ($3) and the new member ($4), an account.
const char *const kMayBuild =
    "SELECT EXISTS (SELECT 1 FROM documents WHERE collection = $1 AND id = $2) "
    "AND EXISTS (SELECT 1 FROM documents WHERE collection = $1 || '/' || $2 || '/members' AND id = $3) "
    "AND EXISTS (SELECT 1 FROM documents WHERE collection = $1 || '/' || $2 || '/members' AND id = $4) "
    "AND EXISTS (SELECT 1 FROM accounts WHERE uid = $4)";

} // namespace

QString CopyMembership::lockName(const ProjectCopy &copy)
{
    return QStringLiteral("members of ") + copy.path();
}

void CopyMembership::load(const std::set<ProjectCopy> &copies)
{
    QStringList paths;
    std::map<QString, ProjectCopy> byPath;
    for (const ProjectCopy &copy : copies) {
        // A known state is kept, not refreshed, so a later load cannot change an earlier answer.
        if (m_states.count(copy))
            continue;
        paths.append(copy.path());
        byPath.emplace(copy.path(), copy);
    }
    if (paths.isEmpty())
        return;
    const PgResult rows = m_db.exec(kMemberLists, PgParams().text(pgTextArray(paths)).text(m_caller));
    // unnest gives a row for each path, even one with no members, so at() in rightIn finds the
    // copy it asked for. Rows are matched by path, not by order.
    for (int r = 0; r < rows.rows(); ++r)
        m_states[byPath.at(rows.text(r, 0))] = State{rows.boolean(r, 1), rows.boolean(r, 2)};
}

bool CopyMembership::mayBuild(const ProjectCopy &copy)
{
    const ProjectCopy own = copy.heldBy(m_caller);
    // The two-argument arg fills both places in one pass, so a % sequence inside the holder is not
    // expanded.
    const QString projects = QStringLiteral("users/%1/departments/%2/projects").arg(own.holder, own.department);
    const PgResult row = m_db.exec(
        kMayBuild, PgParams().text(projects).text(own.project).text(m_caller).text(copy.holder));
    return row.rows() > 0 && row.boolean(0, 0);
}

CopyRight CopyMembership::rightIn(const ProjectCopy &copy)
{
    if (const auto known = m_rights.find(copy); known != m_rights.end())
        return known->second;
    load({copy});
    const State state = m_states.at(copy);
    CopyRight right = CopyRight::None;
    // NewCopy needs an empty list: once anyone is listed, a caller who is not gets None. mayBuild
    // costs a query, so it is asked last.
    if (state.listsCaller)
        right = CopyRight::Member;
    else if (!state.listsAnyone && copy.holder != m_caller && mayBuild(copy))
        right = CopyRight::NewCopy;
    m_rights.emplace(copy, right);
    return right;
}

} // namespace velmo::server
