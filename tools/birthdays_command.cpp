/*
 * Prints birthdays in a window of days, or one whole record, from a single contact table to
 * standard output. Both commands run inside the same wrapper, which turns exceptions into a
 * message on standard error and an exit code. Within it the arguments are parsed first, then the
 * database is opened (with the password asked for in personal mode), and only then is the table
 * read. The birthday list is gathered in one pass over the table and printed after it, since the
 * rows do not come in the order of the list.
 */
#include "tools/birthdays_command.h"

#include "common/birthdays/birthdays.h"
#include "common/data/contact_table.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "exchange/contact.h"
#include "exchange/csv_contacts.h"
#include "exchange/kept_card.h"
#include "exchange/vcard/vcard.h"
#include "tools/exchange_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {
namespace {

namespace chrono = std::chrono;

constexpr int kMostDays = 366;  // a year ahead at most: a longer window repeats itself

// A null column prints as empty text, so the tab-separated fields of a line keep their places.
std::string shown(const data::Value& value) { return value.isNull() ? std::string() : value.text(); }

std::string_view tableOf(const ModeArguments& request) {
    return modes::tableOf(request.personal ? modes::Mode::Personal : modes::Mode::Public);
}

// from_chars takes no leading blank or plus sign and stops at the first character that is not a
// digit, so the end is checked too: "7x" is refused, as are an empty text and a number too large
// for an int. "-1" does parse, and the range test refuses it.
int daysOf(const std::string& text) {
    int days = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (ec != std::errc() || end != text.data() + text.size() || days < 0 || days > kMostDays)
        throw UsageError{"--days takes a number of days from 0 to " + std::to_string(kMostDays)};
    return days;
}

data::Date dateOf(const std::string& text) {
    data::Date date;
    // Both tests must pass, because daysFrom counts on from this date without checking it again.
    if (!data::Date::parseIso(text, date) || !date.isValid()) throw UsageError{"--today takes a date as YYYY-MM-DD"};
    return date;
}

data::Date localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // localtime_r counts years from 1900 and months from 0: March 2024 comes as 124 and 2, and
    // leaves here as 2024 and 3.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The window's days, today first.
std::vector<birthdays::Day> daysFrom(const data::Date& today, int more) {
    // A count of days rather than a year, month and day, so that adding to it carries over month
    // ends and leap days: 2024-02-28 with two more days gives 28 February, 29 February and 1
    // March.
    const chrono::sys_days first{chrono::year{today.year} / today.month / today.day};
    std::vector<birthdays::Day> days;
    // Both ends are included: 0 gives today alone, 7 gives eight days.
    for (int i = 0; i <= more; ++i) {
        const chrono::year_month_day d{first + chrono::days{i}};
        days.emplace_back(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())));
    }
    return days;
}

// The age turned on `day`, when the birth year is known.
std::string ageTurned(const data::Value& dateOfBirth, const birthdays::Day& day) {
    const data::Date born = dateOfBirth.date();
    // A birth year after the year of the day would make the age negative, so it counts as not
    // known.
    if (!exchange::hasYear(born) || born.year > day.year) return {};
    // The plain difference of years is the exact age only because the caller has already found the
    // day to be the birthday: born in 1980, a day in 2024 gives 44.
    return std::to_string(day.year - born.year);
}

// The line is made while the row is at hand; the entry is kept beside it only to sort by and is
// not printed.
struct Found {
    std::string entry;  // the reminder's entry: the order within a day
    std::string line;
};

// Each row is tested against each day and filed under those that match, one list per day in the
// order of the window. A row can match twice: a window of 366 days from 2024-06-01 reaches
// 2025-06-01, so a birthday on 1 June is listed at both ends, with ages one year apart.
void listBirthdays(const data::ContactTable& table, const std::vector<birthdays::Day>& days) {
    std::vector<std::vector<Found>> byDay(days.size());
    table.forEachRow([&](std::int64_t, const std::vector<data::Value>& columns, const std::string&) {
        for (std::size_t i = 0; i < days.size(); ++i) {
            if (!birthdays::isBirthday(columns[2], days[i])) continue;
            // "dd/mm" and its end take six of these bytes; the remainders by 100 keep either
            // number to two digits, so the text fits.
            char date[8];
            std::snprintf(date, sizeof date, "%02d/%02d", days[i].day % 100, days[i].month % 100);
            byDay[i].push_back({birthdays::listEntry(columns[0], columns[1]),
                                std::string(date) + '\t' + shown(columns[0]) + '\t' + shown(columns[1]) + '\t' +
                                    ageTurned(columns[2], days[i])});
        }
    });
    for (std::vector<Found>& found : byDay) {
        // Stable, so contacts with equal entries stay in the order the table gave them.
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.entry < b.entry; });
        for (const Found& f : found) std::cout << f.line << '\n';
    }
}

// A value of several lines: the further ones indented, so that each field stays one entry.
std::string indented(std::string text) {
    // The search goes on three characters later, past the line break and the two blanks just put
    // in; starting at the same place would find the same break for ever. "a\nb" becomes "a\n  b"
    // and the search resumes at the b.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
        text.replace(at, 1, "\n  ");
    return text;
}

// The kept card's properties as the vCard writer writes them, without BEGIN, VERSION, END.
std::string keptLines(const vcard::Card& card) {
    std::ostringstream written;
    // A card marked 4.0 is written by the rules of that version, and one with another version or
    // none by those of version 3.
    vcard::Writer writer(written, card.version == "4.0" ? vcard::Version::V4 : vcard::Version::V3);
    writer.begin();
    for (const vcard::Property& p : card.properties)
        writer.property(p.group.empty() ? p.name : p.group + "." + p.name, p.parameters, p.value);
    writer.end();
    std::string out;
    // The card is written whole and read back line by line, so the escaping and folding are the
    // writer's own and only the frame is taken out here.
    std::istringstream lines(written.str());
    for (std::string line; std::getline(lines, line);) {
        // getline cuts at the line feed and leaves the carriage return of a CRLF line end, which
        // would spoil the comparisons below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "BEGIN:VCARD" || line.starts_with("VERSION:") || line == "END:VCARD") continue;
        out += line + '\n';
    }
    return out;
}

// A record number is tried before a UID. A number that no record has falls through, so a UID made
// of digits is still found, unless some record bears that number.
std::optional<std::int64_t> rowOf(const data::ContactTable& table, const std::string& which) {
    if (const std::optional<std::int64_t> recNo = exchange::parseRecordNumber(which))
        if (const std::optional<std::int64_t> id = table.rowOfRecNo(*recNo)) return id;
    return table.rowOfUid(which);
}

// False means there is no such record and nothing was printed; the caller says so and sets the
// exit code.
bool showRecord(const data::ContactTable& table, const std::string& which) {
    const std::optional<std::int64_t> id = rowOf(table, which);
    const std::optional<std::vector<data::Value>> columns = id ? table.row(*id) : std::nullopt;
    if (!columns) return false;
    const std::vector<std::string>& names = exchange::ourHeader();
    // Names and values are paired by position, and the loop ends with the shorter list.
    for (std::size_t i = 0; i < columns->size() && i < names.size(); ++i)
        std::cout << names[i] << ": " << indented(shown((*columns)[i])) << '\n';
    const std::string uid = table.uidOf(*id).value_or("");
    // Kept cards are looked up by UID, so a record without one has nothing more to show.
    if (uid.empty()) return true;
    std::cout << "UID: " << uid << '\n';
    if (const std::optional<std::string> kept = table.keptCard(uid))
        if (const std::optional<vcard::Card> card = exchange::keptCardOf(*kept)) std::cout << keptLines(*card);
    return true;
}

int failed(const char* what) {
    std::cerr << "quillory-db: " << what << "\n";
    return 1;
}

// The command's exit code, its failures said: 2 for a usage error, 1 when it could not run.
int reported(const std::function<int()>& command) {
    // The command runs inside the try block, parsing included, so a bad argument and a failed
    // opening both end here. A usage error also prints the usage and has its own code.
    try {
        return command();
    } catch (const UsageError& e) {
        std::cerr << "quillory-db: " << e.what << "\nusage:\n" << kBirthdaysUsage;
        return 2;
    } catch (const OpenFailure& e) {
        return failed(e.what.c_str());
    } catch (const data::Error& e) {
        return failed(e.what());
    }
}

}  // namespace

int birthdaysCommand(int argc, char** argv) {
    return reported([&] {
        int more = 0;
        // Left empty unless --today is given; the clock's date then stands in.
        std::optional<data::Date> today;
        const ModeArguments request =
            parseModeArguments(argc, argv, 1, "a program folder is needed", [&](std::string_view option, const OptionValue& value) {
                if (option == "--days") {
                    more = daysOf(value());
                } else if (option == "--today") {
                    today = dateOf(value());
                } else {
                    // False tells the parser that the option is not known here, and it then
                    // refuses it.
                    return false;
                }
                return true;
            });
        const data::Connection connection = openContacts(request.operands[0], request.personal, request.passwordFile);
        const data::ContactTable table(connection, tableOf(request));
        listBirthdays(table, daysFrom(today.value_or(localToday()), more));
        return 0;
    });
}

int showCommand(int argc, char** argv) {
    return reported([&] {
        const ModeArguments request = parseModeArguments(argc, argv, 2, "a program folder and a record are needed");
        const data::Connection connection = openContacts(request.operands[0], request.personal, request.passwordFile);
        const data::ContactTable table(connection, tableOf(request));
        if (showRecord(table, request.operands[1])) return 0;
        std::cerr << "quillory-db: no record " << request.operands[1] << "\n";
        return 1;
    });
}

}  // namespace tools
