// run-sql DB SQL: runs SQL straight on a file, for set-ups the programs never make.
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: run-sql DB SQL\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "run-sql: cannot open %s\n", argv[1]);
        sqlite3_close(db);
        return 1;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, argv[2], nullptr, nullptr, &error);
    if (rc != SQLITE_OK) std::fprintf(stderr, "run-sql: %s\n", error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
