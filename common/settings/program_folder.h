#pragma once
// Which folder's quillory.conf and address.mdb the programs use: one rule, here.
//
//   The program's own folder, when it holds a quillory.conf: a build's bin folder, or a
//   folder laid out with "quillory-db create". Otherwise the program is an installed copy,
//   whose folder holds only programs, and its files are the user's own, in
//   ${XDG_DATA_HOME:-~/.local/share}/quillory/, laid out at the first start of Quillory.
//
// The file decides, not write permission, which root has everywhere.

#include <filesystem>
#include <optional>
#include <string>

namespace settings {

// For the program in `programFolder`. Nothing for an installed copy of a user without a
// home folder.
std::optional<std::filesystem::path> dataFolderOf(const std::filesystem::path& programFolder);
// For the running program.
std::optional<std::filesystem::path> dataFolder();

bool isInstalledCopy(const std::filesystem::path& programFolder);

// Why the user's own folder of an installed copy is not to be used, in words that name it:
// the folder (or the folder a link there leads to) belongs to someone else, or others may
// write into it. Nothing when it is the user's own, or not there yet.
std::optional<std::string> whyNotOwnFolder(const std::filesystem::path& folder);

// The settings file delivered with the program: beside it in a program folder, else in
// the installed share/quillory/ beside bin/.
std::filesystem::path deliveredSettingsFile(const std::filesystem::path& programFolder);

}  // namespace settings
