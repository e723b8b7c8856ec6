#pragma once
// The program's saves, each from a fresh program folder brought up to the moment before
// it: what it stores, the save itself, and what the program then shows of it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace faults {

// What a look at the program found wrong, in words.
struct Problems {
    std::vector<std::string> found;
    void require(bool ok, std::string what) {
        if (!ok) found.push_back(std::move(what));
    }
};

class SavePath {
public:
    virtual ~SavePath() = default;

    // What the file holds of what the save touches, comparable from run to run: read by a
    // connection of its own.
    virtual std::string stored() const = 0;
    virtual void save() = 0;
    // Whether the program shows the save as done; anything it shows that fits neither a
    // save done nor one refused as designed goes into `problems`.
    virtual bool shownStored(Problems& problems) = 0;
    // Ready to save once more, as a user would after a refusal.
    virtual void again() = 0;
    // The program's windows and connections gone; the folder stays.
    virtual void close() = 0;
    virtual std::filesystem::path database() const = 0;
};

struct SavePathKind {
    const char* name;  // in the figure lines: "Add New saves"
    const char* note;  // what holds at every point, for the figure lines
    std::function<std::unique_ptr<SavePath>()> make;
};

// Add New + save, Modify + save, Delete, the change of the personal password, an import
// from the records window and one through the exchange library.
const std::vector<SavePathKind>& savePaths();

// The file as SQLite's own check finds it: "ok" when it is sound.
std::string integrityOf(const std::filesystem::path& database);
// Every table of the file, its schema and rows, as text: to compare one file with another.
std::string dumpOf(const std::filesystem::path& database);

}  // namespace faults
