#pragma once
// A connection to address.mdb through a named data source.
//
// The connection string names the data source ("Data Source=reminder") and carries the
// database password ("password=..."). The data source is looked up in the per-user registry
// (SOFTWARE\ODBC\ODBC.INI\<name>: DBQ is the file, Driver must be named). Every failure to
// reach the file (data source not registered, no driver, file missing, not a regular file,
// read-only, not a database, wrong password) is kCannotOpen.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace data {

class Database;  // the open SQLite file, shared by a connection and its cursors

class Connection {
public:
    Connection();  // looks data sources up in registry::Registry::currentUserFile()
    explicit Connection(std::filesystem::path registryFile);
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The user name and password arguments are always empty: the password travels inside
    // the connection string.
    void open(std::string_view connectionString, std::string_view user = "",
              std::string_view password = "");
    void close();  // cursors opened on it keep the file open until they close
    bool isOpen() const { return db_ != nullptr; }
    // The file itself, without a data source: for the delivery tool, which works on a
    // program folder. The same checks as open().
    void openFile(const std::filesystem::path& file, std::string_view databasePassword);
    std::filesystem::path file() const;  // absolute; kBadArgument when closed

    // For a write that replaces a secret: from now on, content that a write frees is
    // overwritten with zeros in the file, not left behind in its free space.
    void eraseFreedContent();
    // Folds the journal into the file and empties it, so the only copy of a page is the
    // one in the file. A connection reading at that moment leaves it undone: kCurrentlyLocked.
    void checkpoint();

private:
    friend class Recordset;
    friend class ContactTable;
    friend class DeletedRecords;
    friend class ContactFinder;
    friend bool findIndexInStep(const Connection&, std::string_view);
    friend bool findIndexToMake(const Connection&, std::string_view);
    friend void makeFindIndex(const Connection&, std::string_view, const std::function<void(std::int64_t, std::int64_t)>&);
    std::shared_ptr<Database> database() const;  // kBadArgument when closed

    std::filesystem::path registryFile_;
    std::shared_ptr<Database> db_;
};

}  // namespace data
