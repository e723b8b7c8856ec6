/*
 * Moves contacts between a program folder's table and a file, a vdir folder or the standard
 * streams, and holds the argument parsing and database opening that other commands share. An
 * export or import parses its request, opens the database, checks the personal-mode password if
 * that mode is asked for, and only then makes the table and hands it to the exchange functions.
 * Failures travel as exceptions and become messages and exit codes in one place. Other commands
 * enter through the opening function, which takes the same steps but throws a type they can catch.
 */
#include "tools/exchange_command.h"

#include "access/password_rules.h"
#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "exchange/exchange.h"
#include "exchange/files.h"
#include "common/files/descriptor.h"
#include "common/files/error.h"
#include "common/files/regular_file.h"
#include "common/settings/install_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace tools {
namespace {

namespace fs = std::filesystem;

enum class Direction { Export, Import };

struct Request {
    Direction direction = Direction::Export;
    bool personal = false;
    std::optional<fs::path> passwordFile;
    // Empty unless --format is given; export then goes by the file name, and import by whether the
    // path is a folder.
    std::optional<exchange::Format> format;
    fs::path folder;
    std::string file;  // "-": standard input or output
};

// Thrown when the command cannot run: said, then exit code 1.
struct Failure {
    std::string what;
};

Request parse(Direction direction, int argc, char** argv) {
    Request request;
    request.direction = direction;
    // Handed to the shared parser for options it does not know itself; false means not known here
    // either. The value is fetched only after the name has matched, because fetching it uses up
    // the next argument.
    const auto format = [&](std::string_view option, const OptionValue& value) {
        if (option != "--format") return false;
        const std::string name = value();
        request.format = exchange::formatNamed(name);
        if (!request.format) throw UsageError{"no format named " + name};
        return true;
    };
    ModeArguments arguments = parseModeArguments(argc, argv, 2, "a program folder and a file are needed", format);
    request.personal = arguments.personal;
    request.passwordFile = std::move(arguments.passwordFile);
    request.folder = arguments.operands[0];
    request.file = arguments.operands[1];
    return request;
}

// Echo is off while the password is typed, and back on whatever happens.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) : fd_(fd) {
        // If the settings cannot be read there is nothing to put back, so quiet_ stays false and
        // the destructor leaves the terminal alone.
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also throws away input not yet read, so keys pressed before the prompt do not
        // become part of the password.
        quiet_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (quiet_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    // A copy would put the settings back a second time, perhaps while the password is still being
    // typed.
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool quiet_ = false;
};

std::string withoutLineEnd(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string passwordFromTerminal() {
    // The terminal is opened by name because standard input may be the contacts being imported,
    // and standard output the ones being exported.
    const files::Descriptor tty = files::openFile("/dev/tty", O_RDWR | O_NOCTTY);
    const int fd = tty.get();
    if (!tty) throw Failure{"there is no terminal to ask for the personal-mode password; use --password-file"};
    std::string typed;
    {
        // The inner block puts the echo back as soon as the line is read, while the descriptor is
        // still open. Echo goes off before the prompt is written, so nothing typed in answer to it
        // is shown.
        QuietTerminal quiet(fd);
        constexpr std::string_view kPrompt = "Personal mode password: ";
        if (::write(fd, kPrompt.data(), kPrompt.size()) < 0) { /* asked all the same */ }
        // One byte at a time up to the line feed, so nothing after the line is taken. The end of
        // input or a read error ends the loop too, and what was typed so far is then the password.
        char c = 0;
        while (tty.readSome(&c, 1) == 1 && c != '\n') typed += c;
        if (::write(fd, "\n", 1) < 0) { /* the new line the echo did not give */ }
    }
    return withoutLineEnd(std::move(typed));
}

// Larger than any password anyone types: whatever is bigger is not a password file.
constexpr std::size_t kLargestPasswordFile = 4096;

// Refused as a private key file is: a file someone else owns, or one that others may read
// or write.
void requirePrivateFile(const fs::path& file, const files::Descriptor& fd) {
    const std::string name = file.string();
    // The open descriptor is examined, not the path, so the owner and mode are those of the very
    // file that is read afterwards.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw Failure{"cannot read the password from " + name + ": " + files::systemError()};
    if (st.st_uid != ::geteuid()) throw Failure{name + " belongs to someone else; the password is not read from it"};
    // Any one of the four bits is enough to refuse: 0640 fails by the group's read bit, 0600
    // passes.
    if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0)
        throw Failure{name + ": others can read or write it; keep the password in a file only you can read (chmod 600)"};
}

// Only a small regular file: a FIFO or a device would block or never end.
std::string passwordFromFile(const fs::path& file) {
    try {
        const files::OpenedFile opened = files::openRegularFile(file);
        // Must come before the reading. Its Failure is not a files::Error, so it passes the
        // handler below with its own message.
        requirePrivateFile(file, opened.fd);
        std::string text = files::readAll(opened.fd, file, kLargestPasswordFile);
        // Only the first line counts. Without a line feed find gives npos, the largest value, and
        // min keeps the whole text; for "abc\nxyz" it gives 3 and leaves "abc".
        text.resize(std::min(text.size(), text.find('\n')));
        return withoutLineEnd(std::move(text));
    } catch (const files::Error& e) {
        const std::string name = file.string();
        switch (e.kind()) {
        case files::Error::Kind::NotRegular:
            throw Failure{name + " is not a regular file; the password is not read from it"};
        case files::Error::Kind::TooLarge:
            throw Failure{name + " is larger than " + std::to_string(kLargestPasswordFile) + " bytes: not a password file"};
        case files::Error::Kind::System:
            // Leaves the switch for the general message below, which adds the system's reason.
            break;
        }
        throw Failure{"cannot read the password from " + name + ": " + files::systemError(e.code())};
    }
}

// The personal-mode password as the login checks it: the stored value of the pass table.
void requirePersonalPassword(const data::Connection& connection, const Request& request) {
    data::Recordset pass;
    std::string stored;
    try {
        pass.open(modes::selectAllFrom("pass"), connection);
        stored = pass.field(0).text();
    } catch (const data::Error&) {
        // A record that cannot be read refuses the command; it is not taken for a password that
        // was never set.
        throw Failure{"the personal-mode password record cannot be read"};
    }
    if (personal::isNoPasswordMarker(stored)) return;  // no password set: the login admits anyone
    // A password file is used when one was named, and the terminal is not asked even if that file
    // turns out to be unusable.
    std::string typed = request.passwordFile ? passwordFromFile(*request.passwordFile) : passwordFromTerminal();
    // The answer is kept first, because the next line overwrites the typed text with zeros.
    const bool admitted = personal::admits(stored, typed);
    typed.assign(typed.size(), '\0');
    if (!admitted) throw Failure{"wrong personal-mode password; nothing was read or written"};
}

data::Connection openFolder(const fs::path& folder) {
    // The folder's settings come first, since they hold the password the database is opened with.
    const settings::InstallSettings installed = settings::InstallSettings::load(folder);
    data::Connection connection;
    const fs::path database = folder / settings::kDatabaseFileName;
    try {
        connection.openFile(database, installed.databasePassword());
    } catch (const data::Error& e) {
        // Turned into a Failure so that the message names the database file; left as a data::Error
        // it would be reported in run as a table that could not be read or written.
        throw Failure{"cannot open " + database.string() + ": " + e.what()};
    }
    return connection;
}

// "\r  1234 contacts  56%" on a terminal, at most a few times a second.
class ProgressLine {
public:
    // Progress goes to standard error, as standard output may carry the contacts, and is drawn
    // only if that is a terminal.
    ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() {
        // Erases the line only if one was drawn, so a redirected standard error gets no control
        // characters. When an exception leaves the try block in run, this happens before the
        // handler prints.
        if (drawn_) std::cerr << "\r\033[K" << std::flush;
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool operator()(const exchange::Progress& progress) {
        if (!shown_) return true;
        const auto now = std::chrono::steady_clock::now();
        // The first call draws at once; last_ has no meaning until drawn_ is set, so the order of
        // this test matters.
        if (drawn_ && now - last_ < std::chrono::milliseconds(200)) return true;
        last_ = now;
        drawn_ = true;
        std::cerr << "\r  " << progress.contacts << " contacts";
        // A negative fraction means no percentage is shown. The cast cuts rather than rounds:
        // 0.567 shows as 56%.
        if (progress.fraction >= 0) std::cerr << "  " << static_cast<int>(progress.fraction * 100) << "%";
        std::cerr << std::flush;
        return true;
    }

private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

// The option wins over the file name, standard output without an option gets vCard, and a name
// that tells nothing is a usage error rather than a guess.
exchange::Format exportFormat(const Request& r) {
    if (r.format) return *r.format;
    if (r.file == "-") return exchange::Format::VCard;
    if (const std::optional<exchange::Format> told = exchange::formatOfPath(r.file)) return *told;
    throw UsageError{"the name " + r.file + " does not say the format; give --format"};
}

exchange::Summary runExport(data::ContactTable& table, const Request& r, const exchange::Options& options) {
    const exchange::Format format = exportFormat(r);
    // Sorted out before the stream and file cases, because a vdir is written as a folder by a
    // function of its own.
    if (format == exchange::Format::Vdir) {
        if (r.file == "-") throw UsageError{"a vdir is a folder, not standard output"};
        return exchange::exportVdir(table, r.file, options);
    }
    if (r.file == "-") return exchange::exportContacts(table, std::cout, format, options);
    return exchange::exportFile(table, r.file, format, options);
}

exchange::Summary runImport(data::ContactTable& table, const Request& r, const exchange::Options& options) {
    std::optional<exchange::Format> format = r.format;
    // Without --format a folder is taken for a vdir; for anything else the format stays empty and
    // the exchange functions get it so. A path that cannot be looked at is simply no folder here,
    // and the import that follows deals with it.
    if (!format && r.file != "-") {
        std::error_code ec;
        if (fs::is_directory(r.file, ec)) format = exchange::Format::Vdir;
    }
    if (format == exchange::Format::Vdir) {
        if (r.file == "-") throw UsageError{"a vdir is a folder, not standard input"};
        return exchange::importVdir(table, r.file, options);
    }
    // Any vCard version is read; the format only says vCard or CSV.
    if (r.file == "-") return exchange::importContacts(table, std::cin, format, options);
    return exchange::importFile(table, r.file, format, options);
}

int run(Direction direction, int argc, char** argv) {
    // Outside the try block, because a handler below names the file.
    Request request;
    try {
        request = parse(direction, argc, argv);
        // Called only for its exception; runExport works the format out again. Without this line a
        // name that tells no format would be noticed only after the password had been asked for.
        if (direction == Direction::Export) exportFormat(request);  // a usage error before any work
        data::Connection connection = openFolder(request.folder);
        // Must stay ahead of the table: this is the only thing between --personal and the personal
        // records.
        if (request.personal) requirePersonalPassword(connection, request);
        data::ContactTable table(connection, modes::tableOf(request.personal ? modes::Mode::Personal
                                                                             : modes::Mode::Public));
        ProgressLine progress;
        // The lambda refers to the one progress line instead of holding it, since that class
        // cannot be copied and keeps the time of the last drawing. The line must therefore live as
        // long as the options.
        const exchange::Options options{currentYear(), [&](const exchange::Progress& p) { return progress(p); }};
        const exchange::Summary summary = direction == Direction::Export ? runExport(table, request, options)
                                                                         : runImport(table, request, options);
        // When the contacts themselves go to standard output, the report goes to standard error so
        // as not to end up among them.
        std::ostream& report = direction == Direction::Export && request.file == "-" ? std::cerr : std::cout;
        report << (direction == Direction::Export ? exchange::exportReport(summary) : exchange::importReport(summary));
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "quillory-db: " << e.what << "\nusage:\n" << kExchangeUsage;
        return 2;
    } catch (const Failure& e) {
        std::cerr << "quillory-db: " << e.what << "\n";
    } catch (const exchange::Error& e) {
        std::cerr << "quillory-db: " << request.file << ": " << e.what() << "; nothing was "
                  << (direction == Direction::Export ? "written" : "stored") << "\n";
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: the table could not be " << (direction == Direction::Export ? "read" : "written")
                  << ": " << e.what() << "; nothing was " << (direction == Direction::Export ? "written" : "stored")
                  << "\n";
    }
    // Reached from the three handlers above that do not return a code themselves.
    return 1;
}

}  // namespace

data::Connection openContacts(const fs::path& folder, bool personal, const std::optional<fs::path>& passwordFile) {
    try {
        // Only the two fields that the password check reads are filled in; the rest keep their
        // defaults.
        Request request;
        request.personal = personal;
        request.passwordFile = passwordFile;
        data::Connection connection = openFolder(folder);
        if (personal) requirePersonalPassword(connection, request);
        return connection;
    } catch (const Failure& e) {
        // Failure is known only inside this source file, so callers get the same text in a type
        // they can catch.
        throw OpenFailure{e.what};
    }
}

int exportCommand(int argc, char** argv) { return run(Direction::Export, argc, argv); }
int importCommand(int argc, char** argv) { return run(Direction::Import, argc, argv); }

// Options and operands may be mixed in any order. The two common options are tried first, then the
// caller's own through extra, so a command cannot give --personal another meaning.
ModeArguments parseModeArguments(int argc, char** argv, std::size_t needed, const std::string& missing,
                                 const ExtraOption& extra) {
    ModeArguments arguments;
    bool options = true;  // until "--": what follows it is operands, a text such as "-anna" too
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The first "--" only ends the options and is dropped; a second one is an operand like any
        // other text.
        if (!options || arg == "--") {
            if (options) {
                options = false;
            } else {
                arguments.operands.emplace_back(arg);
            }
            continue;
        }
        // Calling this moves i on to the value, so the loop does not meet it again as an argument.
        // An option must therefore call it exactly once. The next argument is taken whatever it
        // looks like: "--days -3" gives "-3".
        const OptionValue value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value"};
            return argv[++i];
        };
        if (arg == "--personal") {
            arguments.personal = true;
        } else if (arg == "--password-file") {
            arguments.passwordFile = std::filesystem::path(value());
        } else if (extra && extra(arg, value)) {
            continue;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" is not caught here and becomes an operand, which is how standard input or
            // output is named.
            throw UsageError{"no option " + std::string(arg)};
        } else {
            arguments.operands.emplace_back(arg);
        }
    }
    // Too many operands are refused with the same message as too few.
    if (arguments.operands.size() != needed) throw UsageError{missing};
    // Tested after the loop, since the two options may come in either order.
    if (arguments.passwordFile && !arguments.personal) throw UsageError{"--password-file goes with --personal"};
    return arguments;
}

int currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

}  // namespace tools
