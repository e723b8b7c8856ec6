#include "common/settings/program_folder.h"

#include "common/settings/install_settings.h"
#include "common/xdg/base_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace settings {

bool isInstalledCopy(const std::filesystem::path& programFolder) {
    std::error_code ec;
    // Any entry of that name counts: a broken one is the folder owner's to mend, not a
    // reason to write elsewhere.
    return !std::filesystem::exists(std::filesystem::symlink_status(programFolder / kSettingsFileName, ec));
}

std::optional<std::filesystem::path> dataFolderOf(const std::filesystem::path& programFolder) {
    if (!isInstalledCopy(programFolder)) return programFolder;
    const std::optional<std::filesystem::path> data = xdg::dataHome();
    if (!data) return std::nullopt;
    return *data / "quillory";
}

std::optional<std::filesystem::path> dataFolder() { return dataFolderOf(programFolder()); }

std::optional<std::string> whyNotOwnFolder(const std::filesystem::path& folder) {
    struct stat st {};
    // stat, not lstat: a link there is judged by the folder it leads to.
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    if (st.st_uid != ::geteuid()) return folder.string() + " belongs to someone else; it is not used";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return folder.string() + ": others can write into it; it is not used";
    return std::nullopt;
}

std::filesystem::path deliveredSettingsFile(const std::filesystem::path& programFolder) {
    if (!isInstalledCopy(programFolder)) return programFolder / kSettingsFileName;
    return programFolder.parent_path() / "share" / "quillory" / kSettingsFileName;
}

}  // namespace settings
