#pragma once
// A delivered database file in a temp folder, registered as data source "reminder" in a
// registry file of the folder's own, and a plain SQLite handle on the same file to set
// things up and look at them beside the layer.

#include "common/data/connection.h"
#include "common/data/error.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace data_tests {

inline constexpr const char* kPassword = "wexlunod4736";

// The error number a call fails with, or nothing when it succeeds.
std::optional<data::ErrorNumber> failureOf(const std::function<void()>& call);

// "Provider=MSDASQL.1;Persist Security Info=False;Data Source=<source>;password=<password>;"
std::string connectionString(const std::string& source = "reminder", const std::string& password = kPassword);

// A plain SQLite connection, no busy timeout: a lock left behind shows at once.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& file);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    int exec(const std::string& sql);  // the SQLite result code
    // Each row's columns as text joined by "|" (null as "NULL").
    std::vector<std::string> rows(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

class DataFolder {
public:
    DataFolder();  // a fresh copy of a delivered file, registered as "reminder"

    std::filesystem::path folder() const { return dir_.path(); }
    std::filesystem::path database() const { return dir_ / "address.mdb"; }
    std::filesystem::path registryFile() const { return dir_ / "registry.reg"; }

    // Registers `source`; with no driver, the Driver value is left out.
    void registerSource(const std::string& source, const std::filesystem::path& file,
                        const std::optional<std::string>& driver = "/usr/lib/odbcjt32.dll") const;
    data::Connection connect(const std::string& connection = connectionString()) const;

    // Rows of RecNo|Name in stored order, straight from the file.
    std::vector<std::string> contents(const std::string& table = "reminder") const;
    // Adds contacts with RecNo first..last and names "N<recno>" straight into the file.
    void seed(int first, int last, const std::string& table = "reminder") const;
    int exec(const std::string& sql) const;

private:
    testing_support::TempDir dir_;
};

}  // namespace data_tests
