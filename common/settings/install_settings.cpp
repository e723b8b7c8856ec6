#include "common/settings/install_settings.h"

#include "common/data/connection_string.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace settings {
namespace {

constexpr std::string_view kPasswordKey = "database_password";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The file's text; nothing when it is missing, unreadable or not a regular file. Opened
// without blocking, so that a FIFO put in its place cannot stall the start.
std::optional<std::string> readRegularFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.emplace();
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) text->append(buffer, static_cast<std::size_t>(n));
        }
        if (n < 0) text.reset();
    }
    ::close(fd);
    return text;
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
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view l = trimmed(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (l.empty() || l.front() == '#') continue;
        const auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (trimmed(l.substr(0, eq)) == kPasswordKey)
            return InstallSettings(std::string(trimmed(l.substr(eq + 1))));
    }
    return InstallSettings();
}

bool InstallSettings::writeDeliveredIfMissing(const std::filesystem::path& folder) {
    const std::string file = (folder / kSettingsFileName).string();
    // O_EXCL: never replace a setting the user has changed.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const std::string text = std::string("# Quillory installation settings\n") +
                             std::string(kPasswordKey) + "=" + kDeliveredDatabasePassword + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) std::filesystem::remove(file);
    return written;
}

std::string InstallSettings::connectionString(std::string_view dataSource) const {
    return "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + data::connectionStringValue(dataSource) +
           ";password=" + data::connectionStringValue(password_) + ";";
}

}  // namespace settings
