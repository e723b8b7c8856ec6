/*
 * Lists the deleted records of one contact table, or brings one of them back by its id. The two
 * commands share one path: arguments, then the database with its password check, then the table's
 * deleted records; a flag chooses what is done at the end and how many operands are needed. The
 * ids that the listing prints first on each line are the ones the other command takes.
 */
#include "tools/deleted_command.h"

#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "tools/exchange_command.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {
namespace {

namespace fs = std::filesystem;

using Request = ModeArguments;

// One operand means listing and two mean restoring; the count also picks the message for a wrong
// number of them.
Request parse(int argc, char** argv, std::size_t operandCount) {
    return parseModeArguments(argc, argv, operandCount,
                              operandCount == 1 ? "a program folder is needed" : "a program folder and an id are needed");
}

// The whole text must be a number above zero: "12x" stops at the x and is refused, as are "0",
// "-3" and a number too large for 64 bits.
std::int64_t idOf(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) throw UsageError{"no id " + text};
    return id;
}

std::string shown(const data::Value& value) { return value.isNull() ? std::string() : value.text(); }

void list(data::DeletedRecords& deleted) {
    const std::vector<data::DeletedRecord> records = deleted.list();
    // Goes to standard error, so that a program reading the list gets no lines at all rather than
    // a sentence.
    if (records.empty()) std::cerr << "no deleted records\n";
    for (const data::DeletedRecord& r : records)
        std::cout << r.id << '\t' << shown(r.columns[0]) << '\t' << shown(r.columns[1]) << '\t' << r.deletedAt << '\n';
}

// The record may come back changed, and the line says how: under a new number if its old one is in
// use, and without its UID if another record has that now. A record that had no UID gets no remark
// about it.
void undelete(data::DeletedRecords& deleted, std::int64_t id) {
    const data::Restored back = deleted.restore(id);
    std::cout << "restored as record " << back.recNo;
    if (!back.sameRecNo) std::cout << " (its number was taken)";
    if (back.hadUid && !back.uidBack) std::cout << "; its UID is another record's now, so it has none";
    std::cout << '\n';
}

int run(int argc, char** argv, bool restoring) {
    try {
        const Request request = parse(argc, argv, restoring ? 2 : 1);
        // Read before the database is opened, so a bad id is a usage error before any password is
        // asked for. The 0 for a listing is not used.
        const std::int64_t id = restoring ? idOf(request.operands[1]) : 0;
        const data::Connection connection = openContacts(request.operands[0], request.personal, request.passwordFile);
        data::DeletedRecords deleted(connection, modes::tableOf(request.personal ? modes::Mode::Personal
                                                                                 : modes::Mode::Public));
        if (restoring) {
            undelete(deleted, id);
        } else {
            list(deleted);
        }
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "quillory-db: " << e.what << "\nusage:\n" << kDeletedUsage;
        return 2;
    } catch (const OpenFailure& e) {
        // This handler and the next print their message and fall through to the exit code 1 at the
        // end.
        std::cerr << "quillory-db: " << e.what << "\n";
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: " << e.what() << (restoring ? "; nothing was restored" : "") << "\n";
    }
    return 1;
}

}  // namespace

int deletedCommand(int argc, char** argv) { return run(argc, argv, false); }
int undeleteCommand(int argc, char** argv) { return run(argc, argv, true); }

}  // namespace tools
