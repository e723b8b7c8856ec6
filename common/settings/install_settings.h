#pragma once
// The installation settings file in the program folder, read by both programs.
//
//   # Quillory installation settings
//   database_password=<the database password>
//
// It holds the database password that goes into both connection strings. The delivered
// file is data of the source tree, laid out beside the programs by the build.

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

// The folder that holds the running program, as the bytes the system gave; empty when the
// system cannot say.
std::filesystem::path programFolder();

inline constexpr const char* kSettingsFileName = "quillory.conf";
inline constexpr const char* kDatabaseFileName = "address.mdb";

class InstallSettings {
public:
    InstallSettings() = default;
    explicit InstallSettings(std::string databasePassword) : password_(std::move(databasePassword)) {}

    // Reads folder/quillory.conf; a missing or unreadable file gives an empty password,
    // so that every connection then fails like a missing database.
    static InstallSettings load(const std::filesystem::path& folder);
    // Copies the settings file `delivered` to folder/quillory.conf (mode 0600) unless the
    // folder has one, which is never followed or replaced. A FIFO at either end does not
    // block it, and a copy cut short leaves nothing under the name. Returns false when nothing was copied:
    // the file was there already, `delivered` is not a readable regular file, or writing failed.
    [[nodiscard]] static bool writeDeliveredIfMissing(const std::filesystem::path& folder,
                                                      const std::filesystem::path& delivered);

    const std::string& databasePassword() const { return password_; }

    // "Provider=MSDASQL.1;Persist Security Info=False;Data Source=<name>;password=<pw>;"
    std::string connectionString(std::string_view dataSource) const;

private:
    std::string password_;
};

}  // namespace settings
