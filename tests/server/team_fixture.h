#pragma once

#include "server_harness.h"

#include "auth/remote_auth_client.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/paths.h"

#include <map>

namespace velmo::test {

// A server on a database of its own with five signed-in desktops, and the
// copies of project "p" made as member management makes them (a copy lists
// every member, its holder included, in its "members" sub-collection):
//  - alice created project "p" in her department "d" (and a second project "p2",
//    hers alone);
//  - bob is a member of "p": alice built his copy under her department id;
//  - dave was a member of "p" and was removed: his copy is gone and no copy lists him;
//  - erin was just added: alice's and bob's copies list her, hers is not built yet;
//  - "ghost" is listed too but has no account;
//  - carol has nothing to do with either.
// Every project copy of "p" has a task "t1" and a note "n1".
class TeamFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static RemoteDesktop &desktop(const std::string &uid) { return *s_desktops->at(uid); }
    static const TestDatabase &database() { return *s_database; }
    static ServerProcess &server() { return *s_server; }

    static DocumentPath projectOf(const char *uid, const char *project = "p")
    {
        return paths::project(QString::fromUtf8(uid), QStringLiteral("d"), QString::fromUtf8(project));
    }
    // Every document as "path:md5" lines: what a refused write must leave as it was.
    static QString everything();

private:
    static std::unique_ptr<TestDatabase> s_database;
    static std::unique_ptr<ServerProcess> s_server;
    static std::unique_ptr<std::map<std::string, std::unique_ptr<RemoteDesktop>>> s_desktops;
};

} // namespace velmo::test
