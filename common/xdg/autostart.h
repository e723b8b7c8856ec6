#pragma once
// An XDG autostart entry: a desktop entry in ${XDG_CONFIG_HOME:-~/.config}/autostart/ that
// the desktop starts at the user's login. No Qt.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace xdg {

class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entry starts the program through a link of the same name in
// ${XDG_CONFIG_HOME:-~/.config}/quillory/: the desktop cannot start a program from a folder
// whose name holds a % or is not UTF-8, and the program's own folder may be so named.
class AutostartEntry {
public:
    // `id` names the file (id + ".desktop"); `program` is started with no arguments.
    AutostartEntry(std::string id, std::string name, std::filesystem::path program);

    bool isOn() const;  // the entry is there
    void turnOn();      // link and entry written, or AutostartError saying why not
    void turnOff();     // removed; AutostartError when it stays

    std::optional<std::filesystem::path> file() const;      // nothing without a home folder
    std::optional<std::filesystem::path> launcher() const;  // the link the entry starts
    std::string text() const;                               // the entry as written

private:
    std::string id_;
    std::string name_;
    std::filesystem::path program_;
};

// `argument` as one argument of an Exec line, quoted so that no character of it can change
// the command, then escaped as a desktop entry's string value.
std::string execArgument(const std::string& argument);

}  // namespace xdg
