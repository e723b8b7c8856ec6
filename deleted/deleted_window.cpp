/*
 * Installs a factory that builds the window and hands it over only once it has loaded.
 */
#include "deleted/deleted_window.h"

#include "deleted/deleted_records_window.h"

#include <memory>

namespace deleted {

void addDeletedRecordsWindow(records::Windows& windows, const settings::InstallSettings& settings) {
    // Holds settings by reference, so settings must outlive this factory.
    windows.deletedRecords = [&settings](records::form1& records) -> QWidget* {
        auto window = std::make_unique<DeletedRecordsWindow>(records, settings);
        if (!window->Load()) return nullptr;  // it said why
        return window.release();
    };
}

}  // namespace deleted
