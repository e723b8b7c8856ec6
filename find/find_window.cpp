#include "find/find_window.h"

#include "find/find_records_window.h"

#include <memory>

namespace find {

void addFindWindow(records::Windows& windows, const settings::InstallSettings& settings) {
    windows.find = [&settings](records::form1& records) -> QWidget* {
        auto window = std::make_unique<FindWindow>(records, settings);
        if (!window->Load()) return nullptr;  // it said why, or the user cancelled
        return window.release();
    };
}

}  // namespace find
