/*
 * Prints contacts as tab-separated lines, either one line per contact or one line per e-mail
 * address. Both entry points go through run, which parses the arguments, has the chosen command
 * fetch its contacts through found, and turns exceptions into a message on stderr and an exit
 * code. Results go to stdout only, so a reader of the output never gets error text mixed in.
 */
#include "tools/find_command.h"

#include "common/data/contact_finder.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "tools/exchange_command.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {
namespace {

// Stays within a signed 64-bit integer: the maximum of a 64-bit size_t would become -1 if
// converted to one.
constexpr std::size_t kEveryMatch = std::numeric_limits<std::int64_t>::max();

struct Request {
    ModeArguments arguments;
    // Unset means no text operand was given; an empty operand still sets it, so found then
    // searches instead of taking all contacts.
    std::optional<std::string> text;
};

// list takes the text or not; query needs it.
Request parse(int argc, char** argv, bool textNeeded) {
    const std::string missing = textNeeded ? "a program folder and a text are needed" : "a program folder is needed";
    Request request;
    try {
        // Two operands are tried first even for list. If that fails, list parses again asking for
        // one, and an error that has nothing to do with the count, such as an unknown option, is
        // thrown again by the second pass.
        request.arguments = parseModeArguments(argc, argv, 2, missing);
    } catch (const UsageError&) {
        if (textNeeded) throw;
        request.arguments = parseModeArguments(argc, argv, 1, missing);
    }
    if (request.arguments.operands.size() == 2) request.text = request.arguments.operands[1];
    return request;
}

// A tab or a line break in a field would split its line where the reader splits fields.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

// The addresses of an e-mail field that holds several, however they are set apart.
std::vector<std::string> addressesOf(std::string_view email) {
    std::vector<std::string> out;
    std::string address;
    for (const char c : email) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!address.empty()) out.push_back(std::move(address));
            address.clear();
        } else {
            address += c;
        }
    }
    // The last address has no separator after it, so it is added here.
    if (!address.empty()) out.push_back(std::move(address));
    return out;
}

std::vector<data::FoundContact> found(const Request& request) {
    const data::Connection connection =
        openContacts(request.arguments.operands[0], request.arguments.personal, request.arguments.passwordFile);
    const data::ContactFinder finder(connection, modes::tableOf(request.arguments.personal ? modes::Mode::Personal
                                                                                           : modes::Mode::Public));
    return request.text ? finder.find(*request.text, kEveryMatch) : finder.all();
}

int list(const Request& request) {
    for (const data::FoundContact& c : found(request))
        std::cout << c.recNo << '\t' << field(c.name) << '\t' << field(c.phone) << '\t' << field(c.mobile) << '\t'
                  << field(c.email) << '\n';
    return 0;
}

// The first line is for the reader to show; each line after it an address, a name, and
// what else tells the contact apart.
int query(const Request& request) {
    // Lines are gathered before printing because the count comes first; it counts addresses, so a
    // contact with two adds two and one without e-mail adds none.
    std::vector<std::string> lines;
    for (const data::FoundContact& c : found(request)) {
        const std::string other = field(c.phone.empty() ? c.mobile : c.phone);
        // The address needs no field(), as addressesOf already splits at tabs and line breaks.
        for (const std::string& address : addressesOf(c.email)) lines.push_back(address + '\t' + field(c.name) + '\t' + other);
    }
    if (lines.empty()) {
        std::cout << "no address found\n";
        return 1;
    }
    std::cout << lines.size() << (lines.size() == 1 ? " address" : " addresses") << " found\n";
    for (const std::string& line : lines) std::cout << line << '\n';
    return 0;
}

int run(int argc, char** argv, bool querying) {
    try {
        const Request request = parse(argc, argv, querying);
        return querying ? query(request) : list(request);
    } catch (const UsageError& e) {
        std::cerr << "quillory-db: " << e.what << "\nusage:\n" << kFindUsage;
        return 2;
    } catch (const OpenFailure& e) {
        // This handler and the next fall through to the final return 1, which for query is also
        // the code for no address found.
        std::cerr << "quillory-db: " << e.what << "\n";
    } catch (const data::Error& e) {
        if (e.number() == data::kCurrentlyLocked) {
            std::cerr << "quillory-db: the register is busy (a sync, an import or a save holds it); try again\n";
        } else {
            std::cerr << "quillory-db: the contacts could not be read: " << e.what() << "\n";
        }
    }
    return 1;
}

}  // namespace

int listCommand(int argc, char** argv) { return run(argc, argv, false); }
int queryCommand(int argc, char** argv) { return run(argc, argv, true); }

}  // namespace tools
