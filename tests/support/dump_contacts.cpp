// dump-contacts DB TABLE: prints each row of TABLE in stored order, its columns joined by
// "|" and line breaks inside them as "\n". For end-to-end tests: it reads the file straight,
// as another tool would.

#include <sqlite3.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dump-contacts DB TABLE\n");
        return 2;
    }
    const std::string table = argv[2];
    if (table != "reminder" && table != "personal") {
        std::fprintf(stderr, "dump-contacts: TABLE is reminder or personal\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "dump-contacts: cannot open %s\n", argv[1]);
        sqlite3_close(db);
        return 1;
    }
    // The program under test may be writing as the script looks: wait for it, as it would.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &select, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(select) == SQLITE_ROW) {
        std::string line;
        for (int c = 0; c < sqlite3_column_count(select); ++c) {
            if (c > 0) line += '|';
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
            for (const char* p = text ? text : "NULL"; *p; ++p) line += *p == '\n' ? std::string("\\n") : std::string(1, *p);
        }
        std::printf("%s\n", line.c_str());
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_OK) std::fprintf(stderr, "dump-contacts: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
