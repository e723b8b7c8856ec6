// A click on the web page hands the browser exactly one argument, "http://" and the caption
// as stored (a caption that already starts with http:// or https:// goes as it is), through
// the real desktop's launch, never a shell: the launcher found on the PATH is a recorder,
// and the only other program on that PATH is a recorder named sh.

#include "hostile_figures.h"
#include "tests/records/records_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace records_test;
namespace fs = std::filesystem;

namespace {

// The fake desktop, but with the real launch of the browser.
struct LaunchingShell : testing_support::FakeShell {
    toolkit::DesktopShell desktop;
    void startCommand(const QString& address) override {
        FakeShell::startCommand(address);
        desktop.startCommand(address);
    }
};

struct Launch {
    std::vector<std::string> argv;  // name first
    std::string file;
};

std::vector<Launch> launchesIn(const fs::path& folder) {
    std::vector<Launch> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".part") continue;
        const std::string bytes = testing_support::readFile(entry.path());
        Launch launch{{}, entry.path().filename().string()};
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            launch.argv.push_back(bytes.substr(start, end - start));
        out.push_back(launch);
    }
    return out;
}

// Waits for the first launch; a launcher that never comes fails the case, not the wait.
bool waitForLaunch(const fs::path& folder) {
    const QDeadlineTimer deadline(60'000);
    while (!deadline.hasExpired()) {
        if (!launchesIn(folder).empty()) return true;
        QTest::qWait(20);
    }
    return false;
}

// PATH holds only the recorders for the test's length.
class FakePath {
public:
    explicit FakePath(const fs::path& folder) : saved_(qgetenv("PATH")) {
        const fs::path recorder = qEnvironmentVariable("HOSTILE_RECORD_ARGV").toStdString();
        for (const char* name : {"xdg-open", "sh"}) fs::copy_file(recorder, folder / name);
        qputenv("PATH", QByteArray::fromStdString(folder.string()));
    }
    ~FakePath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

struct WebCase {
    const char* name;
    QString caption;
    QString url;  // what the browser must get; empty: nothing is started
};

}  // namespace

TEST(WebpageLaunch, OneArgumentAndNoShellWhateverTheCaption) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("HOSTILE_RECORD_ARGV"));
    testing_support::TempDir work;
    fs::create_directory(work / "bin");
    const FakePath path(work / "bin");
    const QString marker = QString::fromStdString((work / "pwned").string());
    const auto page = [](const QString& caption) { return QStringLiteral("http://") + caption; };
    const std::vector<WebCase> cases = {
        {"a command after a semicolon", ";rm -rf ~/.quillory-hostile-none", {}},
        {"touch after a semicolon", ";/usr/bin/touch " + marker + "1", {}},
        {"command substitution", "$(/usr/bin/touch " + marker + "2)", {}},
        {"backticks", "`/usr/bin/touch " + marker + "3`", {}},
        {"a pipe and a background", "| /usr/bin/touch " + marker + "4 &", {}},
        {"a redirection", "> " + marker + "5", {}},
        {"$(id)", "$(id)", {}},
        {"an option", "-x", {}},
        {"a long option", "--help", {}},
        {"a local file", "file:/etc/passwd", {}},
        {"a local file URL", "file:///etc/passwd", {}},
        {"a script URL", "javascript:alert(1)", {}},
        {"a line break", "one.example\ntwo.example", {}},
        {"a tab", "one\ttwo", {}},
        {"spaces", "  a b  c  ", {}},
        {"quotes", "it's \"quoted\"", {}},
        {"formats", "%s%n%x%%", {}},
        {"non-ASCII", QString::fromUtf8("bücher.例え.jp/😀"), {}},
        {"another scheme with http in it", "httpx://evil.example", {}},
        {"http://, capitals", "HTTP://Example.COM/a b", "HTTP://Example.COM/a b"},
        {"https:// with a substitution", "https://x.example/?q=$(id)", "https://x.example/?q=$(id)"},
        {"https://, mixed case", "hTTpS://x.example", "hTTpS://x.example"},
        {"No Webpage", "No Webpage", {}},
    };
    int failures = 0;
    int index = 0;
    for (const WebCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool none = c.caption == QLatin1String("No Webpage");
        const QString expected = c.url.isEmpty() ? page(c.caption) : c.url;
        const fs::path calls = work / ("calls" + std::to_string(index++));
        fs::create_directory(calls);
        qputenv("HOSTILE_CALLS", QByteArray::fromStdString(calls.string()));

        testing_support::DatabaseFixture db;
        LaunchingShell shell;
        Contact contact = asha();
        contact.webpage = c.caption.toStdString();
        db.addContact("reminder", contact);
        records::form1 window(db.settings());
        ASSERT_TRUE(window.showWindow());
        EXPECT_EQ(window.Label2->text(), c.caption);
        QTest::mouseClick(window.Label2, Qt::LeftButton);

        bool ok = true;
        if (none) {
            ok = shell.started.empty();
        } else {
            ok = shell.started == std::vector<QString>{expected} && waitForLaunch(calls);
        }
        EXPECT_TRUE(ok) << "started: " << shell.started.size();
        failures += ok ? 0 : 1;
    }
    // Every launch has had its time by now: each folder holds what its click started.
    index = 0;
    int extra = 0;
    for (const WebCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool none = c.caption == QLatin1String("No Webpage");
        const QString expected = c.url.isEmpty() ? page(c.caption) : c.url;
        const std::vector<Launch> launches = launchesIn(work / ("calls" + std::to_string(index++)));
        if (none) {
            EXPECT_TRUE(launches.empty());
            extra += static_cast<int>(launches.size());
            continue;
        }
        const std::vector<std::string> want = {"xdg-open", expected.toStdString()};
        const bool ok = launches.size() == 1 && launches[0].argv == want;
        EXPECT_TRUE(ok) << "launches: " << launches.size()
                        << (launches.empty() ? "" : " first: " + launches[0].file);
        extra += ok ? 0 : 1;
    }
    int shellsAndMarks = 0;
    for (int i = 1; i <= 5; ++i) shellsAndMarks += fs::exists(marker.toStdString() + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(shellsAndMarks, 0) << "a caption ran as a command";
    hostile::figure("web page captions clicked in the records window, the real launch, argv recorded",
                    static_cast<int>(cases.size()), failures + extra + shellsAndMarks,
                    "one argument each, http:// and the caption unchanged, no shell started");
}
