// A child process for the store-fault tests: opens the SQLite database given as
// the first argument, takes its write lock (BEGIN EXCLUSIVE), prints "locked"
// and keeps the lock until a line arrives on standard input (or the input ends).
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "store locker: %s\n", db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close_v2(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "store locker: %s\n", error ? error : "cannot lock");
        sqlite3_free(error);
        sqlite3_close_v2(db);
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return 0;
}
