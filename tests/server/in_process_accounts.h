#pragma once

#include "server_harness.h"

#include "account_service.h"
#include "hashing_gate.h"
#include "pg_pool.h"
#include "schema.h"

#include <sodium.h>

namespace velmo::test {

// The account service of this test program over a database of its own, with
// no HTTP in between: for what no client can see (how many hashes ran, which
// rows a purge leaves).
struct InProcessAccounts {
    InProcessAccounts() : pool(database.connectionString().toStdString(), 2)
    {
        EXPECT_GE(sodium_init(), 0);
        server::migrate(pool);
        accounts = std::make_unique<server::AccountService>(pool, hashing, server::AccountService::Settings());
    }

    TestDatabase database;
    server::PgPool pool;
    server::HashingGate hashing;
    std::unique_ptr<server::AccountService> accounts;
};

} // namespace velmo::test
