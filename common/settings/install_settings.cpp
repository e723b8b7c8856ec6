#include "common/settings/install_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace settings {
namespace {

constexpr std::string_view kPasswordKey = "database_password";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

}  // namespace

InstallSettings InstallSettings::load(const std::filesystem::path& folder) {
    std::ifstream in(folder / kSettingsFileName);
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view l = trimmed(line);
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
    return "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + std::string(dataSource) +
           ";password=" + password_ + ";";
}

}  // namespace settings
