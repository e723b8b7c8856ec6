#include "common/settings/program_folder.h"

#include "common/settings/install_settings.h"
#include "common/xdg/base_dirs.h"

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

std::filesystem::path deliveredSettingsFile(const std::filesystem::path& programFolder) {
    if (!isInstalledCopy(programFolder)) return programFolder / kSettingsFileName;
    return programFolder.parent_path() / "share" / "quillory" / kSettingsFileName;
}

}  // namespace settings
