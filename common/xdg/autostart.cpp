#include "common/xdg/autostart.h"

#include "common/files/atomic_file.h"
#include "common/files/error.h"
#include "common/text/utf8.h"
#include "common/xdg/base_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace xdg {
namespace {

using files::systemError;

// Only line ends would break a desktop entry's line; the name is ours.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

// The desktop's launchers look the Exec line's program up before they undo the doubled %,
// and a desktop entry holds only UTF-8: the program is started through a link named so.
void requireLaunchable(const std::filesystem::path& link) {
    const std::string name = link.string();
    if (name.find('%') != std::string::npos || !text::isUtf8(name))
        throw AutostartError("the desktop cannot start a program from " + link.parent_path().string() +
                             ": its name holds a % or is not UTF-8");
}

// `folder` made with `mode` when missing, its parents as mkdir -p makes them.
void makeFolder(const std::filesystem::path& folder, mode_t mode) {
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (!ec && ::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) ec.assign(errno, std::generic_category());
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw AutostartError("cannot make " + folder.string() + ": " + ec.message());
}

// `link` made to lead to `program`, in place of whatever link was there.
void makeLink(const std::filesystem::path& program, const std::filesystem::path& link) {
    const std::string temporary = link.string() + ".tmp-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(program.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        const std::string why = systemError();
        ::unlink(temporary.c_str());
        throw AutostartError("cannot make the link " + link.string() + ": " + why);
    }
}

}  // namespace

std::string execArgument(const std::string& argument) {
    // Inside double quotes, the Exec rules reserve ", `, $ and \, each escaped by a backslash;
    // a literal % is written twice, anywhere, so that it is no field code.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    // Then the rules of any string value: a backslash is written twice, a line end as \n.
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\n') {
            value += "\\n";
        } else if (c == '\r') {
            value += "\\r";
        } else {
            value += c;
        }
    }
    return value;
}

AutostartEntry::AutostartEntry(std::string id, std::string name, std::filesystem::path program)
    : id_(std::move(id)), name_(std::move(name)), program_(std::move(program)) {}

std::optional<std::filesystem::path> AutostartEntry::launcher() const {
    const std::optional<std::filesystem::path> config = configHome();
    if (!config) return std::nullopt;
    return *config / "quillory" / program_.filename();
}

std::optional<std::filesystem::path> AutostartEntry::file() const {
    const std::optional<std::filesystem::path> config = configHome();
    if (!config) return std::nullopt;
    return *config / "autostart" / (id_ + ".desktop");
}

bool AutostartEntry::isOn() const {
    const std::optional<std::filesystem::path> entry = file();
    std::error_code ec;
    return entry && std::filesystem::is_regular_file(*entry, ec);
}

std::string AutostartEntry::text() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + oneLine(name_) + "\n"
           "Exec=" + execArgument(launcher().value_or(program_).string()) + "\n"
           "Icon=org.quillory.Quillory\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void AutostartEntry::turnOn() {
    const std::optional<std::filesystem::path> entry = file();
    if (!entry) throw AutostartError("there is no home folder for the autostart entry");
    const std::filesystem::path link = *launcher();
    requireLaunchable(link);
    makeFolder(entry->parent_path(), 0755);
    makeFolder(link.parent_path(), 0700);  // private, as the registry makes it
    makeLink(program_, link);
    try {
        // 0644 like any desktop entry; it holds nothing secret.
        files::writeFileAtomically(*entry, text(), {.mode = 0644, .replace = files::Replace::Anything});
    } catch (const files::Error& e) {
        throw AutostartError(e.what());
    }
}

void AutostartEntry::turnOff() {
    const std::optional<std::filesystem::path> entry = file();
    if (!entry) return;
    if (::unlink(entry->c_str()) != 0 && errno != ENOENT)
        throw AutostartError("cannot remove " + entry->string() + ": " + systemError());
    // Without its entry the link starts nothing: one left behind is no failure.
    if (const std::optional<std::filesystem::path> link = launcher()) ::unlink(link->c_str());
}

}  // namespace xdg
