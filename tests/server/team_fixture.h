#pragma once

#include "server_harness.h"

#include "auth/remote_auth_client.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/paths.h"

#include <map>

namespace velmo::test {

// A server on a database of its own with four signed-in desktops:
//  - alice created project "p" in her department "d" (and a second project "p2");
//  - bob is a member of "p": he holds his copy under alice's department id;
//  - dave was a member of "p" and was removed: his copy is gone;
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

private:
    static std::unique_ptr<TestDatabase> s_database;
    static std::unique_ptr<ServerProcess> s_server;
    static std::unique_ptr<std::map<std::string, std::unique_ptr<RemoteDesktop>>> s_desktops;
};

} // namespace velmo::test
