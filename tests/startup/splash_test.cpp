/*
 * Drives the splash form and its drawing helpers against a fake shell whose clock, running
 * programs and message boxes the tests control. Load is followed from registration through the
 * progress bar to the callback that shows the records window. Pause is checked by counting clock
 * readings and waits, with lengths chosen around midnight and around the spacing of float values,
 * which grows with the hour. The drawing tests then examine single pixels of the bar, its label
 * and the tint.
 */
#include "startup/form5.h"
#include "startup/splash_effects.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_dir.h"

#include <QLabel>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using testing_support::FakeShell;
using testing_support::TempDir;

namespace {

const std::string kReminderKey = "SOFTWARE\\ODBC\\ODBC.INI\\reminder";

struct Splash {
    TempDir dir;
    FakeShell shell;
    int recordsShown = 0;
    // Declared last and so destroyed first, while the shell, the folder and the counter are still
    // alive. The callback holds this fixture's address, so the fixture must stay where it was
    // made.
    std::unique_ptr<startup::Form5> form;

    explicit Splash(const std::filesystem::path& folder = "/opt/quillory") { make(folder); }
    // Called again, this replaces the form but keeps the registry file, which amounts to a second
    // start of the program from another folder.
    void make(const std::filesystem::path& folder) {
        form = std::make_unique<startup::Form5>(folder, registry::Registry(dir / "registry.reg"), [this] {
            ++recordsShown;
            return true;
        });
    }
    registry::Registry store() const { return registry::Registry(dir / "registry.reg"); }
};

QRgb pixel(toolkit::Surface& box, int x, int y) { return box.image().pixel(x, y); }

}  // namespace

TEST(Splash, SecondCopyIsRefusedAfterRegisteringAndShowsNoRecordsWindow) {
    Splash s;
    s.shell.running.insert("Quillory");
    EXPECT_FALSE(s.form->Load());
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.shell.boxes[0].text, "Application is Already Running !");
    EXPECT_EQ(s.shell.boxes[0].title, "Error !");
    EXPECT_EQ(s.shell.boxes[0].icon, toolkit::Icon::Critical);
    EXPECT_EQ(s.recordsShown, 0);
    EXPECT_FALSE(s.form->isVisible());
    // The data source is there although the start was refused, so registration has to come before
    // the check for a running copy.
    EXPECT_EQ(s.store().readText(kReminderKey, "DBQ"), "/opt/quillory/address.mdb");
}

TEST(Splash, StartUpRegistersRunsTheBarAndShowsTheRecordsWindow) {
    Splash s;
    EXPECT_TRUE(s.form->Load());
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_EQ(s.recordsShown, 1);
    EXPECT_FALSE(s.form->isVisible()) << "the splash unloads itself";
    EXPECT_EQ(s.form->Label1->text(), "/usr/lib");
    EXPECT_EQ(s.store().readText(kReminderKey, "Driver"), "/usr/lib/odbcjt32.dll");
    const QRgb right = pixel(*s.form->Picture1, s.form->Picture1->width() - 2, 1);
    // The complement flips the alpha bits as well, so they are set again to compare opaque
    // colours. The pixel lies near the right edge, which the bar covers only when it is nearly
    // full.
    EXPECT_EQ(QColor(right), QColor(~s.form->Picture1->background().rgb() | 0xFF000000)) << "100 %: all inverted";
}

// A clock that looks at the splash's bar each time it is read.
struct WatchingShell : FakeShell {
    std::function<void()> onRead;
    float secondsSinceMidnight() override {
        // Calling an empty std::function throws, and the hook is set only after the form has been
        // built.
        if (onRead) onRead();
        return FakeShell::secondsSinceMidnight();
    }
};

TEST(Splash, EveryValueOfTheBarStaysUpWhileTheClockMoves) {
    TempDir dir;
    WatchingShell shell;
    startup::Form5 form("/opt/quillory", registry::Registry(dir / "registry.reg"), [] { return true; });
    std::vector<QImage> seen;  // the bar at each reading, repeats dropped
    shell.onRead = [&] {
        const QImage& bar = form.Picture1->image();
        // A deep copy is kept because the form goes on drawing into the same image. Several
        // readings during one bar value add a single entry.
        if (seen.empty() || seen.back() != bar) seen.push_back(bar.copy());
    };
    ASSERT_TRUE(form.Load());
    ASSERT_EQ(seen.size(), 101u) << "each of 0 to 100 is drawn, then read against the clock";
    EXPECT_EQ(seen.back(), form.Picture1->image());
}

TEST(Splash, DataSourcesFollowAMovedProgramFolder) {
    Splash s("/first/place");
    s.form->Load();
    s.make("/second/place");
    s.form->Load();
    EXPECT_EQ(s.store().readText(kReminderKey, "DBQ"), "/second/place/address.mdb");
    EXPECT_EQ(s.store().readText("SOFTWARE\\ODBC\\ODBC.INI\\personal", "DBQ"), "/second/place/address.mdb");
}

TEST(Splash, PauseWaitsForTheClockToMove) {
    Splash s;
    s.shell.clockReadings = {100.0f, 100.0f, 100.0f, 100.0039f, 200.0f};
    // The first 100 is the start and the next two show no progress. 100.0039 is far enough on, so
    // 200 must still be unread.
    s.form->Pause(0.00001);
    EXPECT_EQ(s.shell.secondsSinceMidnight(), 200.0f) << "returned at the first reading that moved on";
}

TEST(Splash, PauseEndsAcrossMidnight) {
    Splash s;
    s.shell.clockReadings = {86399.99f, 86399.995f, 0.01f, 5.0f};
    // Floats near 86400 lie 2^-7 s apart, so the first two readings are both held as
    // 86399.9921875. The reading 0.01 then counts as about 0.0178 s later, which is more than
    // 0.015.
    s.form->Pause(0.015);
    EXPECT_EQ(s.shell.secondsSinceMidnight(), 5.0f);
}

// The smallest float above the reading, and so the earliest time at which the clock can show a
// different value.
float nextStep(float reading) { return std::nextafter(reading, std::numeric_limits<float>::infinity()); }

// The pause ends at the same reading whatever it does between readings, and between two
// readings it waits for the step after the one just read.
TEST(Splash, PauseEndsAtTheFirstReadingFarEnoughOnAndWaitsForEachNextStep) {
    struct Case {
        const char* what;
        std::vector<float> readings;
        double seconds;
        int readsTaken;
    };
    const Case cases[] = {
        {"the clock stands, then moves", {100.0f, 100.0f, 100.0f, 100.0039f, 200.0f}, 0.00001, 4},
        {"a zero pause ends at its first look", {7.0f, 7.0f, 99.0f}, 0.0, 2},
        {"just short, then exactly the length", {10.0f, 10.5f, 11.0f, 99.0f}, 1.0, 3},
        {"midnight passed", {86399.99f, 86399.995f, 0.01f, 5.0f}, 0.015, 3},
        {"not yet far enough past midnight", {86399.99f, 0.001f, 0.02f, 5.0f}, 0.015, 3},
        {"a clock set back counts as midnight passed", {50.0f, 49.0f, 99.0f}, 1.0, 2},
    };
    for (const Case& c : cases) {
        Splash s;
        s.shell.clockReadings = c.readings;
        s.form->Pause(c.seconds);
        EXPECT_EQ(s.shell.clockReads, c.readsTaken) << c.what;
        std::vector<float> expectedWaits;  // after each look that did not end it
        // The first reading is the start and the last one ends the pause, so only those between
        // lead to a wait. Four readings give two waits, two give none.
        for (int i = 1; i + 1 < c.readsTaken; ++i) expectedWaits.push_back(nextStep(c.readings[i]));
        EXPECT_EQ(s.shell.pauseClockWaits, expectedWaits) << c.what;
    }
}

// A clock that moves only while the pause waits, to the reading waited for (past the day's
// end, from midnight on); read too often without a wait, it moves one step on its own, so
// that a pause that spins ends, with too many readings.
struct WaitedClockShell : FakeShell {
    static constexpr int kReadsBeforeMovingAlone = 1000;
    float clock = 0;
    int readsSinceWait = 0;
    float secondsSinceMidnight() override {
        ++clockReads;
        // Reached only when a pause keeps reading without waiting. The single step lets such a
        // pause end, and the count of readings then fails the test.
        if (++readsSinceWait > kReadsBeforeMovingAlone) {
            clock = nextStep(clock);
            readsSinceWait = 0;
        }
        return clock;
    }
    void waitForPauseClock(float reading) override {
        FakeShell::waitForPauseClock(reading);
        // Exactly 86400 is left as it is. The next float, 86400.0078125, becomes 0.0078125 of the
        // new day.
        clock = reading > 86400.0f ? reading - 86400.0f : reading;
        readsSinceWait = 0;
    }
};

TEST(Splash, PauseLooksAtTheClockOncePerStepAtEveryHour) {
    struct Case {
        const char* what;
        float start;
        double seconds;
        int steps;  // of the float clock from start until the pause may end
    };
    // The steps are the length divided by the float spacing, rounded up. Just after 1 s, 0.00001 /
    // 2^-23 is 83.9, giving 84; at noon, 0.1 / 2^-8 is 25.6, giving 26. Across midnight, one step
    // reaches 0.0078 s, which is too short, and the second 0.0156 s.
    const Case cases[] = {
        {"the splash's pause just after midnight", 1.0f, 0.00001, 84},  // steps of 2^-23 s
        {"the splash's pause at noon", 43200.0f, 0.00001, 1},
        {"the splash's pause in the evening", 80000.0f, 0.00001, 1},
        {"a tenth of a second at noon", 43200.0f, 0.1, 26},  // steps of 2^-8 s
        {"across midnight", 86399.99f, 0.015, 2},
    };
    for (const Case& c : cases) {
        WaitedClockShell shell;
        TempDir dir;
        startup::Form5 form("/opt/quillory", registry::Registry(dir / "registry.reg"), [] { return true; });
        shell.clock = c.start;
        form.Pause(c.seconds);
        EXPECT_EQ(shell.pauseClockWaits.size(), static_cast<std::size_t>(c.steps)) << c.what;
        // There is also a look before the first wait: 26 waits make 28 readings, namely the start,
        // that look and one after each wait.
        EXPECT_EQ(shell.clockReads, c.steps + 2) << c.what << ": the start, then one look per step";
    }
}

TEST(SplashEffects, ProgressBarAtZeroAndAtHundred) {
    toolkit::Surface box;
    box.resize(217, 17);
    box.setBackground(Qt::white);
    box.setForeground(Qt::black);
    box.setFont(toolkit::font("Verdana", 9, true));

    startup::DrawProgressBar(box, 0);
    // The sampled pixels lie one or two in from the edges, clear of the label in the middle.
    EXPECT_EQ(QColor(pixel(box, 1, 1)), QColor(Qt::white)) << "nothing inverted at 0";
    EXPECT_EQ(QColor(pixel(box, 215, 1)), QColor(Qt::white));
    const QImage zero = box.image().copy();

    startup::DrawProgressBar(box, 100);
    EXPECT_EQ(QColor(pixel(box, 1, 1)), QColor(Qt::black)) << "everything inverted at 100";
    EXPECT_EQ(QColor(pixel(box, 215, 15)), QColor(Qt::black));
    EXPECT_NE(box.image(), zero);

    startup::DrawProgressBar(box, 50);  // drawn from scratch: the bar can shrink
    EXPECT_EQ(QColor(pixel(box, 1, 1)), QColor(Qt::black));
    EXPECT_EQ(QColor(pixel(box, 215, 1)), QColor(Qt::white));
}

TEST(SplashEffects, ProgressBarLabelText) {
    // Zero shows no digit, only the sign.
    const std::pair<double, const char*> cases[] = {{0, "%"}, {1, "1%"}, {7, "7%"}, {50, "50%"}, {100, "100%"}};
    for (const auto& [value, label] : cases) EXPECT_EQ(startup::percentLabel(value), label) << value;
}

TEST(SplashEffects, ProgressBarLabelIsCentredAndInvertedUnderTheBar) {
    toolkit::Surface box;
    box.resize(217, 17);
    box.setBackground(Qt::white);
    box.setForeground(Qt::black);
    auto darkPixels = [&box] {
        int dark = 0;
        for (int x = 0; x < box.image().width(); ++x)
            for (int y = 0; y < box.image().height(); ++y) dark += qGray(box.image().pixel(x, y)) < 128;
        return dark;
    };
    startup::DrawProgressBar(box, 0);
    // At 0 nothing is inverted, so the dark pixels are the label's own ink.
    const int percentSign = darkPixels();
    EXPECT_GT(percentSign, 0) << "0 shows the per-cent sign alone";
    startup::DrawProgressBar(box, 100);
    const int inverted = darkPixels();
    const int all = box.image().width() * box.image().height();
    EXPECT_LT(inverted, all) << "the label shows light on the bar";
    // At 100 the colours are swapped and the ink is what is not dark. More of it than the lone
    // sign had means that the digits were drawn too.
    EXPECT_GT(all - inverted, percentSign) << "\"100%\" has more ink than \"%\"";
}

TEST(SplashEffects, MaskPenTint) {
    QImage image(4, 1, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 250));
    // Both images share their pixels until one is changed. The comparison below needs image still
    // untinted, so the white pen comes first.
    QImage untouched = image;
    startup::tintWithMaskPen(untouched, 0xFFFFFF);
    EXPECT_EQ(untouched, image) << "white keeps the screen as it is";
    startup::tintWithMaskPen(image, 0);  // the default tint keeps only blue 200's bits
    // Red and green have no bits in common with the tint. For blue, 250 is 11111010 and 200 is
    // 11001000, so 200 remains.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0, 0, 250 & 200));
}
