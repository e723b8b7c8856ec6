/*
 * Stores a callback that makes and loads a form6 at each call and hands its ownership to the
 * caller.
 */
#include "search/search_window.h"

#include "search/form6.h"

#include <memory>

namespace search {

void addSearchWindow(records::Windows& windows, const settings::InstallSettings& settings) {
    // settings is held by reference, so it must outlive the callback.
    windows.search = [&settings](records::form1& records) -> QWidget* {
        if (!form6::hasRecordsToSearch(records)) {
            form6::search1(records);
            return nullptr;
        }
        auto window = std::make_unique<form6>(records, settings);
        window->Load();
        return window.release();
    };
}

}  // namespace search
