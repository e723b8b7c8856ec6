/*
 * Registers the function that creates a credits window for a given records window and loads it
 * before returning it.
 */
#include "credits/credits_window.h"

#include "credits/form4.h"
#include "records/form1.h"

namespace credits {

void addCreditsWindow(records::Windows& windows) {
    windows.credits = [](records::form1& records) -> QWidget* {
        auto* window = new form4(&records);
        window->Load();
        return window;
    };
}

}  // namespace credits
