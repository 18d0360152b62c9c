/*
 * Points suites whose name begins with "Server/" at the shared server's store, cleared of
 * documents first; every other suite returns early and keeps the harness's embedded store.
 */
#include "store_test_fixture.h"

#include "server/server_harness.h"
#include "store/remote_document_store.h"

namespace velmo::test {

void StoreTest::SetUp()
{
    const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    if (suite.rfind("Server/", 0) != 0)
        return;
    VELMO_REQUIRE_POSTGRES();
    SharedServerBackend &backend = SharedServerBackend::instance();
    ASSERT_TRUE(backend.server->isListening()) << backend.server->output().toStdString();
    backend.clearDocuments();
    store = backend.desktop->store;
}

} // namespace velmo::test
