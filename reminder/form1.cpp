/*
 * Adds two contact rows to the shared birthday window and decides in Load whether the window is
 * worth showing. Load reads the table through the base class, then lets the outcome and the user's
 * answer settle its result. The homepage label is underlined while the pointer is on it, and the
 * handlers of the neighbouring areas take the underline away again.
 */
#include "reminder/form1.h"

#include "common/data/modes.h"
#include "common/toolkit/events.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/maker.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/system_menu.h"

#include <QLabel>
#include <QListWidget>

namespace reminder {
namespace {

constexpr toolkit::ColorRef kWindowBack = 0xFFC0C0;
constexpr toolkit::ColorRef kCaptionText = 0x000080;
constexpr toolkit::ColorRef kContactText = 0xC00000;

// The designed and the away colour are the same here, so leaving the closing label restores its
// first look.
constexpr BirthdayWindowLook kLook{
    .width = 4710,
    .height = 3540,
    .dateText = kCaptionText,
    .captionText = 0x0000C0,
    .outerFrame = 0x0000C0,
    .innerFrame = 0x800000,
    .frameLeft = 1380,
    .frameTop = 3045,
    .closerName = "Label8",
    .closerTop = 3150,
    .closerText = 0xC00000,
    .closerTextOver = 0x0000C0,
    .closerTextAway = 0xC00000,
};

QLabel* makeContactLabel(QWidget* window, const char* name, const QString& caption, toolkit::ColorRef text,
                         int left, int top, int width) {
    // The fixed height of 240 equals the distance between the two rows (2280 and 2520), so they
    // touch without overlapping.
    auto* label = new QLabel(caption, window);
    label->setObjectName(QLatin1String(name));
    label->setFont(toolkit::font(QStringLiteral("Verdana"), 9.75, true));
    toolkit::setForeColor(label, text);
    toolkit::place(label, left, top, width, 240);
    return label;
}

}  // namespace

// The settings are kept by reference and read later in Load, so the caller's object has to outlive
// the window.
Form1::Form1(const settings::InstallSettings& settings) : BirthdayWindow(kLook), settings_(settings) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Public Quillory - Reminder !"));

    Label4 = makeContactLabel(this, "Label4", QStringLiteral("Email Id      :"), kCaptionText, 120, 2280, 1320);
    Label6 = makeContactLabel(this, "Label6", QString::fromUtf8(maker::kEmail), kContactText, 1560, 2280, 2655);
    Label6->setToolTip(Label6->text());
    Label5 = makeContactLabel(this, "Label5", QStringLiteral("Homepage :"), kCaptionText, 120, 2520, 1320);
    Label7 = makeContactLabel(this, "Label7", QString::fromUtf8(maker::kHomepage), kContactText, 1560, 2520, 2595);
    Label7->setToolTip(QString::fromUtf8(maker::kHomepageToolTip));
    Label7->setCursor(toolkit::pointingHand(5, 0));
    // Another name for the base class's closing label, not a label of its own.
    Label8 = closer();
    // Each caption is its value's label, not a text of the window's own to speak with its title.
    Label4->setBuddy(Label6);
    Label5->setBuddy(Label7);
    // Has to follow the making of the contact labels, since it colours only labels already there.
    setBackColor(kWindowBack);

    toolkit::onMouseMove(Label6, [this] { Label6_MouseMove(); });
    toolkit::onMouseMove(Label7, [this] { Label7_MouseMove(); });
    toolkit::onClick(Label7, [this] { Label7_Click(); });
    toolkit::fitCaptions(this);
}

bool Form1::Load() {
    // A second copy ends silently, before it touches the database.
    if (toolkit::shell().previousInstance(QStringLiteral("reminder"))) return false;
    toolkit::TrimSystemMenu(this, true, true);
    const Reading reading = listTodaysBirthdays(settings_, modes::tableOf(modes::Mode::Public));
    // Tested first, because the next condition would let this outcome through to a shown window.
    if (reading == Reading::ProgramEnded) return false;
    // A reading that stopped short shows what it found, without the question.
    if (reading == Reading::Complete && !userWantsToSeeThem()) return false;
    toolkit::centreOnScreen(this);
    return true;
}

// None is said, and the run ends; some are offered.
bool Form1::userWantsToSeeThem() {
    // Relies on List1 as listTodaysBirthdays has just filled it, so it cannot be asked earlier.
    if (List1->count() == 0) {
        toolkit::shell().messageBox(QStringLiteral("None of The Persons Celebrating Their Birthday Today !"),
                                    QStringLiteral("No Record !"), toolkit::Icon::Information);
        return false;
    }
    // Any answer but Yes makes Load return false.
    return toolkit::shell().messageBox(QStringLiteral("Someone is Celebrating Their Birthday Today !"),
                                       QStringLiteral("Do You Like To See The Record ?"), toolkit::Icon::Information,
                                       toolkit::Buttons::YesNo) == toolkit::Answer::Yes;
}

void Form1::Form_MouseMove() {
    // The base class hides the inner frame and resets the closing label's colour; without this
    // call both would stay as they were under the pointer.
    BirthdayWindow::Form_MouseMove();
    underlineHomepage(false);
}

// Label6 lies directly above the homepage label, so the pointer can pass between them without
// touching the background that would otherwise clear the underline.
void Form1::Label6_MouseMove() { underlineHomepage(false); }

void Form1::Label7_MouseMove() { underlineHomepage(true); }

// The browser gets the address as one argument; the window stays open.
void Form1::Label7_Click() { toolkit::shell().startCommand(QString::fromUtf8(maker::kHomepageAddress)); }

void Form1::underlineHomepage(bool on) {
    // Works on a copy of the label's current font, so its face, size and weight are kept.
    QFont font = Label7->font();
    font.setUnderline(on);
    Label7->setFont(font);
}

}  // namespace reminder
