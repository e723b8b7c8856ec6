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
    fs::path folder, vdir;
};

struct UsageError {
    std::string what;
};

Request parse(int argc, char** argv) {
    Request request;
    std::vector<std::string> operands;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--personal") {
            request.personal = true;
        } else if (arg == "--password-file") {
            if (i + 1 >= argc) throw UsageError{"--password-file needs a value"};
            request.passwordFile = fs::path(argv[++i]);
        } else if (arg.size() > 1 && arg.front() == '-') {
            throw UsageError{"no option " + std::string(arg)};
        } else {
            operands.emplace_back(arg);
        }
    }
    if (operands.size() != 2) throw UsageError{"a program folder and a vdir are needed"};
    if (request.passwordFile && !request.personal) throw UsageError{"--password-file goes with --personal"};
    request.folder = operands[0];
    request.vdir = operands[1];
    return request;
}

int currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

}  // namespace

int syncCommand(int argc, char** argv) {
    Request request;
    try {
        request = parse(argc, argv);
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
