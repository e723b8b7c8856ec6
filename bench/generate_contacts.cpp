// generate-contacts DB TABLE N [SEED]: fills TABLE of the database file DB (a program
// folder's address.mdb, made with `quillory-db create DIR`) with N plausible contacts,
// numbered 1..N, in one transaction straight through SQLite. The same seed gives the same
// contacts. Dates of birth spread evenly over the days of the year, so that about N/365
// people have their birthday on any one day.

#include "common/text/ascii.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>

namespace {

// Names are strung together from these, two or three to a word, so they repeat in a large table
// and common prefixes are plentiful.
constexpr std::array kSyllables = {"A",  "RA", "VI", "SHA", "MO", "HAN", "KU", "MAR", "LI", "NA", "DE", "VA",
                                   "SU", "NIL", "PRI", "YA", "GO", "PAL", "TA", "RUN", "ME", "ERA", "JO", "SE"};
constexpr std::array kStreets = {"MAIN STREET", "HIGH STREET", "STATION ROAD", "MG ROAD", "PARK LANE",
                                 "CHURCH ROAD", "MARKET ROAD", "LAKE VIEW",   "HILL ROAD", "RIVER SIDE"};
// Runs parallel to kCountries: one index picks from both, so the two lists must keep the same
// length and order. The first five cities go with the five entries of INDIA.
constexpr std::array kCities = {"PUNE",  "MUMBAI", "DELHI",   "CHENNAI", "KOLKATA",   "LONDON",
                                "PARIS", "BERLIN", "TORONTO", "SYDNEY",  "SINGAPORE", "NAIROBI"};
constexpr std::array kCountries = {"INDIA",  "INDIA",  "INDIA",  "INDIA",     "INDIA",     "UK",
                                   "FRANCE", "GERMANY", "CANADA", "AUSTRALIA", "SINGAPORE", "KENYA"};
constexpr std::array kDomains = {"example.com", "example.org", "mail.example.net", "post.example.in"};
// Adds up to 365, without a leap day; dateOfBirth relies on that sum to end its loop inside the
// year.
constexpr std::array kDaysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The deleters let unique_ptr close handles on every way out. A null handle never reaches them.
struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The local calendar year; tm_year counts from 1900, so 126 stands for 2026.
int currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Makes contacts from one stream of random numbers. What contact n looks like depends on the draws
// made before it, so calling make out of order, or adding a draw in the middle, changes the
// contacts that follow for the same seed.
class ContactMaker {
public:
    // The year is read once, so that a run across New Year still gives consistent ages.
    explicit ContactMaker(std::uint64_t seed) : random_(seed), year_(currentYear()) {}

    // The thirteen columns of contact n, in table order.
    std::array<std::string, 13> make(long n) {
        const bool male = pick(2) == 0;
        const std::string first = word(2 + pick(2));
        const std::string last = word(2 + pick(2));
        // Between 18 and 87 years back: in 2026 a draw of 0 gives 2008 and a draw of 69 gives
        // 1939.
        const int born = year_ - 18 - static_cast<int>(pick(70));
        std::array<std::string, 13> c;
        c[0] = std::to_string(n);
        c[1] = first + " " + last;
        c[2] = dateOfBirth(born, n);
        // The difference of the years alone, whether or not the birthday has passed.
        c[3] = std::to_string(year_ - born);
        c[4] = male ? "MALE" : "FEMALE";
        c[5] = "0" + digits(3) + "-" + digits(6);
        // Ten digits, the first of them 7, 8 or 9.
        c[6] = std::to_string(7 + pick(3)) + digits(9);
        c[7] = std::to_string(1 + pick(400)) + " " + kStreets[pick(kStreets.size())];
        // One draw serves city and country, so that PARIS always comes with FRANCE.
        const std::size_t place = pick(kCities.size());
        c[8] = kCities[place];
        c[9] = kCountries[place];
        // The record number keeps addresses apart when two people share a name.
        c[10] = text::lowered(first) + "." + text::lowered(last) + std::to_string(n) + "@" +
                kDomains[pick(kDomains.size())];
        // About one contact in three has a page; the others carry the fixed text.
        c[11] = pick(3) == 0 ? "www." + text::lowered(last) + std::to_string(n) + ".example.com" : "No Webpage";
        c[12] = male ? "Mr." : (pick(2) == 0 ? "Ms." : "Mrs.");
        return c;
    }

private:
    // The distribution includes both its ends, hence the minus one. The bound must be at least 1,
    // as 0 would wrap round to the largest value.
    std::size_t pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_); }

    std::string word(std::size_t syllables) {
        std::string w;
        for (std::size_t i = 0; i < syllables; ++i) w += kSyllables[pick(kSyllables.size())];
        return w;
    }

    std::string digits(int count) {
        std::string d;
        for (int i = 0; i < count; ++i) d += static_cast<char>('0' + pick(10));
        return d;
    }

    // Day of the year from the record number, so that every day gets its share.
    static std::string dateOfBirth(int year, long n) {
        // The remainder counts days from 0. Record 31 leaves 31, takes off January's 31 and
        // becomes 1 February; 364 ends on 31 December, and 365 starts again at 1 January.
        int day = static_cast<int>(n % 365);
        int month = 0;
        while (day >= kDaysInMonth[month]) day -= kDaysInMonth[month++];
        char text[40];  // room for any int, as the compiler counts
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month + 1, day + 1);
        return text;
    }

    // Seeded once; each pick advances it.
    std::mt19937_64 random_;
    int year_;
};

// Returns false at the first failure with the transaction still open; main then reads the error
// text and closes the database, which rolls everything back, so no partly filled table remains.
bool fill(sqlite3* db, const std::string& table, long count, std::uint64_t seed) {
    // A table name cannot be bound as a parameter, so it is put into the text; main has already
    // limited it to two names.
    const std::string sql = "INSERT INTO \"" + table + "\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return false;
    const Statement insert(raw);
    ContactMaker maker(seed);
    for (long n = 1; n <= count; ++n) {
        const std::array<std::string, 13> columns = maker.make(n);
        for (int c = 0; c < 13; ++c) {
            // SQLite is told not to copy the texts, which holds because columns outlives the step
            // below and the next round binds all thirteen again. Parameters count from 1, the
            // array from 0.
            sqlite3_bind_text(insert.get(), c + 1, columns[c].data(), static_cast<int>(columns[c].size()),
                              SQLITE_STATIC);
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE) return false;
        // Without the reset the statement could not take the next contact's values.
        sqlite3_reset(insert.get());
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    // The count includes the program's own name: 4 without a seed, 5 with one.
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: generate-contacts DB TABLE N [SEED]\n");
        return 2;
    }
    const std::string table = argv[2];
    // This check also guards the SQL text that fill builds from the name.
    if (table != "reminder" && table != "personal") {
        std::fprintf(stderr, "generate-contacts: TABLE is reminder or personal\n");
        return 2;
    }
    const long count = std::atol(argv[3]);
    const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;

    sqlite3* raw = nullptr;
    // Without the create flag, a path to no file is an error and not a new, empty database.
    const int rc = sqlite3_open_v2(argv[1], &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, because a failed open can still hand back a handle that
    // has to be closed.
    const Database db(raw);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "generate-contacts: cannot open %s\n", argv[1]);
        return 1;
    }
    if (!fill(db.get(), table, count, seed)) {
        std::fprintf(stderr, "generate-contacts: %s\n", sqlite3_errmsg(db.get()));
        return 1;
    }
    return 0;
}
