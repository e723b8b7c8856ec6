#pragma once
// A program folder in a temp folder: a delivered address.mdb, the settings file, and the
// two data sources registered in a registry file of its own (XDG_CONFIG_HOME points at it
// for the fixture's lifetime), so that the programs' default lookups find this database.

#include "common/data/connection.h"
#include "common/settings/install_settings.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace data {
class ContactTable;
}

namespace testing_support {

struct Contact {
    long long recNo;
    std::string name;
    std::string dob;  // "YYYY-MM-DD"
    std::string age = "30";
    std::string sex = "MALE";
    std::string phone = "0123-456";
    std::string mobile = "98765";
    std::string address = "1 MAIN STREET";
    std::string city = "PUNE";
    std::string country = "INDIA";
    std::string email = "someone@example.com";
    std::string webpage = "No Webpage";
    std::string category = "Mr.";
};

class DatabaseFixture {
public:
    DatabaseFixture();
    ~DatabaseFixture();

    const std::filesystem::path& folder() const { return dir_.path(); }
    std::filesystem::path database() const { return dir_ / "address.mdb"; }
    std::filesystem::path registryFile() const;
    const settings::InstallSettings& settings() const { return settings_; }

    void addContact(const std::string& table, const Contact& contact) const;
    // The row with `recNo` deleted as the records window deletes it: kept among the deleted
    // records.
    void deleteContact(const std::string& table, long long recNo) const;
    void runSql(const std::string& sql) const;  // straight on the file, for broken set-ups
    // The table's first page made unreadable: every read of it fails (not with one of the
    // four numbers), while the rest of the file opens.
    void breakTable(const std::string& table) const;
    // Every row of `table` in stored order, its thirteen columns as the data layer reads
    // them back as text (a null as "NULL").
    std::vector<std::vector<std::string>> rows(const std::string& table) const;

private:
    TempDir dir_;
    settings::InstallSettings settings_;
    std::optional<std::string> savedConfigHome_;
};

// Another program's write transaction on the file, until released.
class WriteLock {
public:
    explicit WriteLock(const DatabaseFixture& db);
    ~WriteLock();
    void release();

private:
    data::Connection connection_;
    std::unique_ptr<data::ContactTable> table_;
};

}  // namespace testing_support
