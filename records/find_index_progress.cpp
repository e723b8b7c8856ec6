/*
 * Brings a table's find index up to date, opening a progress dialog from the build's own callback
 * and turning the user's cancel, thrown out through that build, into a false result.
 */
#include "records/find_index_progress.h"

#include "common/data/contact_finder.h"
#include "common/toolkit/progress.h"
#include "common/toolkit/shell.h"

#include <QString>

#include <memory>

namespace records {
namespace {

// Thrown out of the progress callback to stop the making; its transaction is undone.
struct Cancelled {};

}  // namespace

bool makeFindIndexWithProgress(QWidget* parent, const data::Connection& connection, std::string_view table) {
    if (!data::findIndexToMake(connection, table)) return true;
    std::unique_ptr<toolkit::Progress> progress;
    try {
        data::makeFindIndex(connection, table, [&](std::int64_t done, std::int64_t total) {
            if (!progress && total > data::kFindIndexSliceRows)
                progress = toolkit::shell().progress(parent, QStringLiteral("Find !"),
                                                     QStringLiteral("Preparing The Records For Find..."));
            // Dividing as doubles keeps the fraction: 500 of 2000 rows gives 0.25, where integer
            // division would give 0 until the end.
            if (progress && !progress->step(static_cast<double>(done) / static_cast<double>(total))) throw Cancelled{};
        });
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}

}  // namespace records
