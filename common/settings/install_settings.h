#pragma once
// The installation settings file in the program folder, read by both programs.
//
//   # Quillory installation settings
//   database_password=wexlunod4736
//
// It holds the database password that goes into both connection strings.

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

// The folder that holds the running program, as the bytes the system gave; empty when the
// system cannot say.
std::filesystem::path programFolder();

inline constexpr const char* kSettingsFileName = "quillory.conf";
inline constexpr const char* kDatabaseFileName = "address.mdb";
inline constexpr const char* kDeliveredDatabasePassword = "wexlunod4736";

class InstallSettings {
public:
    InstallSettings() = default;
    explicit InstallSettings(std::string databasePassword) : password_(std::move(databasePassword)) {}

    // Reads folder/quillory.conf; a missing or unreadable file gives an empty password,
    // so that every connection then fails like a missing database.
    static InstallSettings load(const std::filesystem::path& folder);
    // Writes folder/quillory.conf (mode 0600) with the delivered password unless it exists.
    // Returns false when the file was already there.
    static bool writeDeliveredIfMissing(const std::filesystem::path& folder);

    const std::string& databasePassword() const { return password_; }

    // "Provider=MSDASQL.1;Persist Security Info=False;Data Source=<name>;password=<pw>;"
    std::string connectionString(std::string_view dataSource) const;

private:
    std::string password_;
};

}  // namespace settings
