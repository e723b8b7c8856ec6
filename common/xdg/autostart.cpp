#include "common/xdg/autostart.h"

#include "common/files/atomic_file.h"
#include "common/files/error.h"
#include "common/xdg/base_dirs.h"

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
           "Exec=" + execArgument(program_.string()) + "\n"
           "Icon=org.quillory.Quillory\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void AutostartEntry::turnOn() {
    const std::optional<std::filesystem::path> entry = file();
    if (!entry) throw AutostartError("there is no home folder for the autostart entry");
    std::error_code ec;
    std::filesystem::create_directories(entry->parent_path(), ec);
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
}

}  // namespace xdg
