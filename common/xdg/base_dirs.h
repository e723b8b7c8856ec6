#pragma once
// The user's base folders by the XDG rules: an unset, empty or relative XDG_CONFIG_HOME or
// XDG_DATA_HOME is ignored, and a relative HOME gives way to the password database, as an
// unset one does (either would put the user's files under whatever folder the program
// started in). No Qt.

#include <filesystem>
#include <optional>

namespace xdg {

std::optional<std::filesystem::path> homeFolder();  // nothing when the user has none
std::optional<std::filesystem::path> configHome();  // ${XDG_CONFIG_HOME:-~/.config}
std::optional<std::filesystem::path> dataHome();    // ${XDG_DATA_HOME:-~/.local/share}

}  // namespace xdg
