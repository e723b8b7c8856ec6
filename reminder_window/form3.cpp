/*
 * Shows the shared birthday window for whichever table the records window is working with. Load
 * reads the mode from that window, sets title and colours to match, then has the base class fill
 * the list.
 */
#include "reminder_window/form3.h"

#include "common/data/modes.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/system_menu.h"
#include "records/form1.h"

#include <QLabel>

namespace reminder_window {
namespace {

constexpr toolkit::ColorRef kText = 0xC0FFC0;

// The text colour is the same as designed while the pointer is on the closing label, so at first
// only the inner frame marks it. The away colour appears once the pointer has crossed the
// background.
constexpr reminder::BirthdayWindowLook kLook{
    .width = 4695,
    .height = 2880,
    .dateText = kText,
    .captionText = kText,
    .outerFrame = 0x80FFFF,
    .innerFrame = 0x8080FF,
    .frameLeft = 1500,
    .frameTop = 2325,
    .closerName = "Label4",
    .closerTop = 2430,
    .closerText = kText,
    .closerTextOver = kText,
    .closerTextAway = 0xFFFFC0,
};

}  // namespace

Form3::Form3(const records::form1& records, const settings::InstallSettings& settings)
    : BirthdayWindow(kLook), records_(records), settings_(settings) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Public Quillory - Reminder !"));
    Label4 = closer();
    // Provisional, like the title: Load sets both again from the mode.
    setBackColor(records::kPublicColor);
    toolkit::fitCaptions(this);
}

bool Form3::Load() {
    // "10" means the public table; any other text counts as personal.
    toolkit::TrimSystemMenu(this, true, true);
    // The caption and colours first: they follow the mode, whatever the reading comes to.
    const bool isPublic = records_.Label45->text() == QLatin1String("10");
    setWindowTitle(isPublic ? QStringLiteral("Public Quillory - Reminder !")
                            : QStringLiteral("Personal Quillory - Reminder !"));
    setBackColor(isPublic ? records::kPublicColor : records::kPersonalColor);
    const modes::Mode mode = isPublic ? modes::Mode::Public : modes::Mode::Personal;
    // A stopped reading still opens the window.
    if (listTodaysBirthdays(settings_, modes::tableOf(mode)) == Reading::ProgramEnded) return false;
    toolkit::centreOnScreen(this);
    return true;
}

}  // namespace reminder_window
