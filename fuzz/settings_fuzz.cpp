// libFuzzer target for the installation settings file, read as the programs read it, from a
// file. Besides crashes, it aborts when the password read has blanks or a line end at
// either end, or does not come back whole out of the connection string made with it.

#include "common/data/connection_string.h"
#include "common/settings/install_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "settings_fuzz: %s\n", what);
        std::abort();
    }
}

// A folder of this process's own, made once, for the one settings file rewritten each run.
const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        std::string name = (std::filesystem::temp_directory_path() / "settings_fuzz-XXXXXX").string();
        check(::mkdtemp(name.data()) != nullptr, "cannot make a folder");
        return std::filesystem::path(name);
    }();
    return made;
}

void writeSettings(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = folder() / settings::kSettingsFileName;
    // A new file each time: truncating one makes ext4 write it out on close, a hundred
    // times slower.
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    check(fd >= 0, "cannot write the settings file");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        check(n > 0, "cannot write the settings file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool isEdgeBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeSettings(data, size);
    const settings::InstallSettings s = settings::InstallSettings::load(folder());
    const std::string& password = s.databasePassword();
    check(password.find('\n') == std::string::npos, "a password with a line end");
    check(password.empty() || (!isEdgeBlank(password.front()) && !isEdgeBlank(password.back())),
          "a password with blanks at an end");
    const data::ConnectionString parsed = data::parseConnectionString(s.connectionString("reminder"));
    check(parsed.password == password, "the connection string changed the password");
    check(parsed.dataSource == "reminder", "the password changed the data source");
    return 0;
}
