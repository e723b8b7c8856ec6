#pragma once
// A program folder per table size, made once with the delivery tool and generate-contacts
// and kept under the build folder for later runs: address.mdb with N contacts in the
// public table, quillory.conf, and a registry of its own that names the file as both data
// sources (named again at every run, so that a folder copied from elsewhere is read here).

#include "common/data/connection.h"
#include "common/settings/install_settings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

namespace bench {

class ProgramFolder {
public:
    // The folder of `rows` contacts, made on first use.
    static const ProgramFolder& of(long rows);

    long rows() const { return rows_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path database() const { return folder_ / settings::kDatabaseFileName; }
    const settings::InstallSettings& settings() const { return settings_; }
    // A vCard file of every contact of the public table, made on first use.
    const std::filesystem::path& cards() const;
    // A connection to its address.mdb, with the database password of its settings.
    data::Connection connect() const;
    // Points the programs' registry lookups (XDG_CONFIG_HOME) at this folder's registry.
    void select() const;

private:
    explicit ProgramFolder(long rows);
    void make() const;
    void registerDataSources() const;

    long rows_;
    std::filesystem::path folder_;
    settings::InstallSettings settings_;
    mutable std::filesystem::path cards_;
};

// Times the import of the folder's cards into its personal table through `connection`,
// `empty` (untimed) emptying the table again after each run.
void importCardsIntoPersonal(benchmark::State& state, const ProgramFolder& folder, const data::Connection& connection,
                             const std::function<void()>& empty);

}  // namespace bench
