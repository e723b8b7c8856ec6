#pragma once
// The splash window, and with its Load the whole start-up of the program:
//
//   1. the system folder into Label1          4. centre on the screen
//   2. register the two data sources          5. backdrop from the screen behind
//   3. refuse a second copy of the program    6. the progress bar, 0 to 100 per cent
//                                             7. show the records window, 8. unload
//
// The records window is shown through `showRecords`, which returns false when its Load
// ended the program.

#include "common/registry/registry.h"
#include "common/toolkit/surface.h"

#include <filesystem>
#include <functional>
#include <optional>

class QLabel;

namespace startup {

class Form5 : public toolkit::Surface {
public:
    // registry: none when the user has no home folder; the start goes on unregistered.
    Form5(std::filesystem::path programFolder, std::optional<registry::Registry> registry, std::function<bool()> showRecords);

    // Returns true when the records window was shown.
    bool Load();
    // Waits `seconds` by the pause clock, letting events run and sleeping between its steps.
    void Pause(double seconds);

    toolkit::Surface* Picture1;
    QLabel* Label6;
    QLabel* Label1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:

    std::filesystem::path programFolder_;  // the bytes the system gave
    std::optional<registry::Registry> registry_;
    std::function<bool()> showRecords_;
};

}  // namespace startup
