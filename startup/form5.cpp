/*
 * Shows a splash window while the program starts, then opens the records window. Load registers
 * the data sources if a registry was given, looks for a running instance, fills the progress bar
 * and calls showRecords_. Its result tells the caller whether the records window was shown, and
 * the splash is unloaded whichever way that went.
 */
#include "startup/form5.h"

#include "common/toolkit/shell.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"
#include "startup/registration.h"
#include "startup/splash_effects.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace startup {
namespace {

constexpr float kSecondsPerDay = 86400.0f;

// Frame lines, in twips; the window's edges clip them.
constexpr QLine kLines[] = {{240, 0, 240, 1680}, {3720, 0, 3720, 1680}, {0, 240, 4080, 240}, {0, 960, 4080, 960}};

}  // namespace

Form5::Form5(std::filesystem::path programFolder, std::optional<registry::Registry> registry, std::function<bool()> showRecords)
    : toolkit::Surface(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      programFolder_(std::move(programFolder)),
      registry_(std::move(registry)),
      showRecords_(std::move(showRecords)) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Loading..."));
    setFixedSize(toolkit::px(3990), toolkit::px(1245));
    setBackground(toolkit::systemColor(toolkit::COLOR_CAPTIONTEXT));

    Picture1 = new toolkit::Surface(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    toolkit::place(Picture1, 360, 480, 3255, 255);
    Picture1->setBackground(toolkit::systemColor(toolkit::COLOR_WINDOW));
    Picture1->setForeground(toolkit::systemColor(toolkit::COLOR_WINDOWTEXT));
    Picture1->setFont(toolkit::font(QStringLiteral("Verdana"), 9, true));

    Label6 = new QLabel(QStringLiteral("Loading..."), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(toolkit::font(QStringLiteral("Verdana"), 9.75, true));
    toolkit::setTransparent(Label6);
    toolkit::placeAutoSized(Label6, 1440, 240);

    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    toolkit::placeAutoSized(Label1, 0, 1920);  // below the client area: never seen
    toolkit::fitCaptions(this);
}

bool Form5::Load() {
    Label1->setText(toolkit::shell().systemDirectory());
    // Label1 serves as the store for the system directory, so it must be set before this call
    // reads it back.
    if (registry_) registerDataSources(*registry_, programFolder_.native(), Label1->text().toStdString());

    bool shown = false;
    if (toolkit::shell().previousInstance(QStringLiteral("Quillory"))) {
        toolkit::shell().messageBox(QStringLiteral("Application is Already Running !"), QStringLiteral("Error !"),
                                    toolkit::Icon::Critical);
    } else {
        toolkit::centreOnScreen(this);
        CaptureBackdrop(*this, 0xFFFFFF);
        // Both ends are drawn, so the bar takes 101 steps, from empty to full.
        for (int v = 0; v <= 100; ++v) {
            DrawProgressBar(*Picture1, v);
            Pause(0.00001);
        }
        shown = showRecords_();
    }
    toolkit::unload(this);
    return shown;
}

// Waits by comparing clock readings held as float. Late in the day neighbouring floats lie 1/128
// second apart, so a pause of 0.00001 seconds lasts until the reading next changes.
void Form5::Pause(double seconds) {
    const float start = toolkit::shell().secondsSinceMidnight();
    for (;;) {
        const float reading = toolkit::shell().secondsSinceMidnight();
        // now may be moved past midnight, while reading stays as the clock gave it for the wait
        // below. A start of 86399.5 and a reading of 0.5 make now 86400.5, one second later.
        float now = reading;
        if (now < start) now += kSecondsPerDay;  // midnight passed: keep counting forward
        if (now - start >= seconds) return;
        // Nothing can end the pause before the clock's next step: sleep until then.
        toolkit::shell().waitForPauseClock(std::nextafter(reading, 2 * kSecondsPerDay));
    }
}

void Form5::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that the frame lines lie on top of what it draws.
    toolkit::Surface::paintEvent(event);
    QPainter painter(this);
    painter.setPen(toolkit::systemColor(toolkit::COLOR_WINDOWTEXT));
    for (const QLine& line : kLines)
        painter.drawLine(toolkit::px(line.x1()), toolkit::px(line.y1()), toolkit::px(line.x2()), toolkit::px(line.y2()));
}

}  // namespace startup
