// seed-contacts DB TABLE COUNT [FIRST [DOB]]: stores COUNT made-up contacts in TABLE of the
// database file DB, numbered from FIRST (1), in one transaction; with DOB (YYYY-MM-DD) all of
// them were born that day. For end-to-end tests and benchmarks; it writes straight to the
// file, as another tool would.

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Only the shape is checked: ten characters, dashes at indexes 4 and 7, digits elsewhere.
// "1985-11-07" passes and "1985-11-7" fails on its length, but a month of 13 would pass.
bool isIsoDateShape(const std::string& text) {
    if (text.size() != 10) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: seed-contacts DB TABLE COUNT [FIRST [DOB]]\n");
        return 2;
    }
    const std::string table = argv[2];
    // The name is pasted into the SQL text, because a parameter can stand for a value but not for
    // a table, so just these two words get through.
    if (table != "reminder" && table != "personal") {
        std::fprintf(stderr, "seed-contacts: TABLE is reminder or personal\n");
        return 2;
    }
    const long count = std::atol(argv[3]);
    const long first = argc > 4 ? std::atol(argv[4]) : 1;
    const std::string bornOn = argc > 5 ? argv[5] : "";
    if (argc > 5 && !isIsoDateShape(bornOn)) {
        std::fprintf(stderr, "seed-contacts: DOB is YYYY-MM-DD\n");
        return 2;
    }

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "seed-contacts: cannot open %s\n", argv[1]);
        sqlite3_close(db);
        return 1;
    }
    // With no column list, the 13 values go in by the table's own column order.
    const std::string sql = "INSERT INTO \"" + table + "\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sqlite3_stmt* insert = nullptr;
    // IMMEDIATE takes the write lock now, so a database another writer holds fails here and not
    // halfway through the rows.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
    for (long i = 0; rc == SQLITE_OK && i < count; ++i) {
        const long n = first + i;
        char dob[16];
        // For n = 61 this gives 1941-02-06, and the third text below is 85. Days stop at 28, so
        // the date exists in each month.
        std::snprintf(dob, sizeof dob, "%04ld-%02ld-%02ld", 1940 + n % 60, 1 + n % 12, 1 + n % 28);
        const std::string dateOfBirth = bornOn.empty() ? std::string(dob) : bornOn;
        const std::string texts[] = {"PERSON " + std::to_string(n), dateOfBirth, std::to_string(86 - n % 60),
                                     n % 2 ? "MALE" : "FEMALE", "020-" + std::to_string(n), "9" + std::to_string(n),
                                     std::to_string(n) + " HIGH STREET", "PUNE", "INDIA",
                                     "person" + std::to_string(n) + "@example.com", "No Webpage",
                                     n % 2 ? "Mr." : "Ms."};
        sqlite3_bind_int64(insert, 1, n);
        // Parameter 1 is the number, so texts[0] goes to 2 and texts[11] to 13. SQLITE_TRANSIENT
        // makes SQLite copy each text, as the array ends with this pass.
        for (int c = 0; c < 12; ++c) sqlite3_bind_text(insert, c + 2, texts[c].c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_reset(insert);
    }
    // Finalizing a null statement does nothing, so a failed BEGIN may come through here too.
    sqlite3_finalize(insert);
    // After a failed row there is no COMMIT, and closing the database rolls the earlier rows back.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) std::fprintf(stderr, "seed-contacts: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
