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

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

bool InstallSettings::writeDeliveredIfMissing(const std::filesystem::path& folder,
                                              const std::filesystem::path& delivered) {
    const std::optional<std::string> text = readRegularFile(delivered);
    if (!text) return false;
    const std::filesystem::path file = folder / kSettingsFileName;
    // An unnamed file, named only once it is complete: a copy cut short leaves nothing, and
    // whatever has the name already (a changed setting, a link, a FIFO) keeps it. Where the
    // file system has no unnamed files, the name is taken at once (O_EXCL).
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The umask could only have taken bits away; make it exactly owner read-write.
    bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, *text) && ::fsync(fd) == 0;
    if (written && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        written = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    ::close(fd);
    if (!written && !unnamed) ::unlink(file.c_str());
    return written;
}

std::string InstallSettings::connectionString(std::string_view dataSource) const {
    return "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + data::connectionStringValue(dataSource) +
           ";password=" + data::connectionStringValue(password_) + ";";
}

}  // namespace settings
