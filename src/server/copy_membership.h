#pragma once

#include "access_rules.h"

#include <map>
#include <set>

namespace velmo::server {

class PgConnection;

// The committed membership of project copies as one caller's requests see it:
// which copies list the caller, and which new members' copies the caller may
// build (see access_rules.h). Each copy is looked up once; a batch reads every
// copy it touches in one statement before any of its operations runs, so that
// nothing the batch itself writes grants it a right.
class CopyMembership {
public:
    CopyMembership(PgConnection &db, QString caller) : m_db(db), m_caller(std::move(caller)) {}

    // The name of the advisory lock that guards a copy's member list: a batch
    // that changes the list (the project document or a member entry) holds it
    // exclusively, a batch whose rights depend on it holds it shared.
    static QString lockName(const access::ProjectCopy &copy);

    // Reads the state of these copies (held by others) in one statement.
    void load(const std::set<access::ProjectCopy> &copies);
    // What the caller may do in another user's copy; looks it up when not loaded.
    access::CopyRight rightIn(const access::ProjectCopy &copy);
    access::RightIn lookup()
    {
        return [this](const access::ProjectCopy &copy) { return rightIn(copy); };
    }

private:
    struct State {
        bool listsCaller = false;
        bool listsAnyone = false;
    };

    bool mayBuild(const access::ProjectCopy &copy);

    PgConnection &m_db;
    const QString m_caller;
    std::map<access::ProjectCopy, State> m_states;
    std::map<access::ProjectCopy, access::CopyRight> m_rights;
};

} // namespace velmo::server
