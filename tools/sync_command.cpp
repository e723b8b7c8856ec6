/*
 * Runs one sync pass between a contact table and a vdir and prints its report. The command line
 * becomes a Request, which decides the database to open and the table to use; the sync itself is
 * left to exchange::syncVdir. Failures arrive as exceptions, and each kind gets its own message on
 * stderr.
 */
#include "tools/sync_command.h"

#include "common/data/contact_table.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "exchange/files.h"
#include "exchange/sync.h"
#include "tools/exchange_command.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {
namespace {

namespace fs = std::filesystem;

struct Request {
    bool personal = false;
    std::optional<fs::path> passwordFile;
    // parse fills this struct by position, so the order of the fields must match its braces.
    fs::path folder, vdir;
};

Request parse(int argc, char** argv) {
    ModeArguments arguments = parseModeArguments(argc, argv, 2, "a program folder and a vdir are needed");
    // Both operands can be indexed unchecked, since parseModeArguments throws UsageError when
    // fewer than two are given.
    return Request{arguments.personal, std::move(arguments.passwordFile), arguments.operands[0], arguments.operands[1]};
}

}  // namespace

int syncCommand(int argc, char** argv) {
    Request request;
    try {
        request = parse(argc, argv);
        // The connection is declared before the table built on it, so it is destroyed after it.
        const data::Connection connection = openContacts(request.folder, request.personal, request.passwordFile);
        data::ContactTable table(connection, modes::tableOf(request.personal ? modes::Mode::Personal
                                                                             : modes::Mode::Public));
        exchange::SyncOptions options;
        options.exchange.currentYear = currentYear();
        std::cout << exchange::syncReport(exchange::syncVdir(table, request.vdir, options));
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "quillory-db: " << e.what << "\nusage:\n" << kSyncUsage;
        return 2;
    } catch (const OpenFailure& e) {
        // Only a usage error returns 2; this and the handlers below end at the shared return 1.
        std::cerr << "quillory-db: " << e.what << "\n";
    } catch (const exchange::Error& e) {
        std::cerr << "quillory-db: " << e.what() << "; the register was not changed\n";
    } catch (const data::Error& e) {
        if (e.number() == data::kCurrentlyLocked) {
            std::cerr << "quillory-db: the register is busy (another sync, an import or a save holds it); nothing was "
                         "changed, try again\n";
        } else {
            std::cerr << "quillory-db: the table could not be synced: " << e.what() << "; the register was not changed\n";
        }
    }
    return 1;
}

}  // namespace tools
