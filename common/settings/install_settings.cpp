#include "common/settings/install_settings.h"

#include "common/data/connection_string.h"
#include "common/files/atomic_file.h"
#include "common/files/regular_file.h"
#include "common/text/ascii.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace settings {
namespace {

constexpr std::string_view kPasswordKey = "database_password";

// The file's text; nothing when it is missing, unreadable or not a regular file (a FIFO put
// in its place cannot stall the start).
std::optional<std::string> readRegularFile(const std::filesystem::path& file) {
    try {
        return files::readRegularFile(file);
    } catch (const files::Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::filesystem::path programFolder() {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::filesystem::path() : program.parent_path();
}

InstallSettings InstallSettings::load(const std::filesystem::path& folder) {
    const std::optional<std::string> text = readRegularFile(folder / kSettingsFileName);
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    // An editor may put a byte-order mark first; it is no part of the first key.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view l = text::trim(rest.substr(0, end), text::kLineBlanks);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (l.empty() || l.front() == '#') continue;
        const auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (text::trim(l.substr(0, eq), text::kLineBlanks) == kPasswordKey)
            return InstallSettings(std::string(text::trim(l.substr(eq + 1), text::kLineBlanks)));
    }
    return InstallSettings();
}

bool InstallSettings::writeDeliveredIfMissing(const std::filesystem::path& folder,
                                              const std::filesystem::path& delivered) {
    const std::filesystem::path file = folder / kSettingsFileName;
    std::error_code failed;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, failed))) return false;  // the usual case
    const std::optional<std::string> text = readRegularFile(delivered);
    if (!text) return false;
    // Named only once it is complete: a copy cut short leaves nothing under the name (what a
    // killed one left beside it goes at the next), and whatever has the name already (a
    // changed setting, a link, a FIFO) keeps it.
    try {
        files::writeFileAtomically(file, *text, {.mode = 0600, .replace = files::Replace::Nothing});
        return true;
    } catch (const files::Error&) {
        return false;
    }
}

std::string InstallSettings::connectionString(std::string_view dataSource) const {
    return "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + data::connectionStringValue(dataSource) +
           ";password=" + data::connectionStringValue(password_) + ";";
}

}  // namespace settings
