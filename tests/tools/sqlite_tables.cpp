// sqlite-tables DB [SQL]: runs SQL on DB (making DB when SQL is given), then prints DB's
// table names, one a line, by name. The delivery tool's tests look at its files through
// this, beside the data layer rather than through it.

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sqlite-tables DB [SQL]\n");
        return 2;
    }
    // Read-write even to look: only a read-write connection removes the -wal and -shm
    // files it made when it closes.
    const int flags = SQLITE_OPEN_READWRITE | (argc == 3 ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(argv[1], &db, flags, nullptr);
    if (rc == SQLITE_OK && argc == 3) rc = sqlite3_exec(db, argv[2], nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &query,
                                nullptr);
    }
    while (rc == SQLITE_OK && (rc = sqlite3_step(query)) == SQLITE_ROW) {
        std::printf("%s\n", reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) std::fprintf(stderr, "sqlite-tables: %s: %s\n", argv[1], sqlite3_errstr(rc));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rc == SQLITE_DONE ? 0 : 1;
}
