// A personal-mode password typed into the change-password window is found nowhere on disk:
// not in any file of the program folder or of the registry's folder, the database's WAL
// and shared-memory files included, before and after a checkpoint, in UTF-8, UTF-16 or
// base64. The pass table holds its Argon2id hash. The database password is in the
// settings file only, and no message or log line carries it.

#include "hostile_figures.h"
#include "tests/access/personal_fixture.h"

#include <QByteArray>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace personal_test;
namespace fs = std::filesystem;

namespace {

// The forms a program could have written the password in.
std::vector<std::pair<std::string, std::string>> formsOf(const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    QByteArray utf16le, utf16be;
    for (const QChar c : password) {
        utf16le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    // base64 of the whole, without the padding a longer text would not have
    QByteArray base64 = utf8.toBase64(QByteArray::OmitTrailingEquals);
    base64.chop(2);
    return {{"UTF-8", utf8.toStdString()}, {"UTF-16LE", utf16le.toStdString()}, {"UTF-16BE", utf16be.toStdString()},
            {"base64", base64.toStdString()}};
}

// Files (under `roots`) holding any form of `password`, with the form found.
std::vector<std::string> filesHolding(const std::vector<fs::path>& roots, const QString& password, int& files) {
    std::vector<std::string> found;
    for (const fs::path& root : roots) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string bytes = testing_support::readFile(entry.path());
            for (const auto& [form, needle] : formsOf(password))
                if (bytes.find(needle) != std::string::npos) found.push_back(entry.path().string() + " (" + form + ")");
        }
    }
    return found;
}

// Standard error of this process gathered into a file while it lives.
class CapturedErrors {
public:
    explicit CapturedErrors(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ::dup2(::fileno(out), 2);
        std::fclose(out);
    }
    ~CapturedErrors() { restore(); }
    std::string text() {
        restore();
        return testing_support::readFile(file_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

}  // namespace

TEST(PasswordOnDisk, TheTypedPasswordIsNowhereOnDisk) {
    const QString oldPassword = QString::fromUtf8("Old#pw-ünïque-1");
    const QString fresh = QString::fromUtf8("Zq7#päss'wörd\"9");
    testing_support::TempDir logs;
    CapturedErrors errors(logs / "stderr");
    int runs = 0, failures = 0, files = 0;
    std::vector<std::string> boxTexts;
    std::string databasePassword;
    {
        PersonalWindows p;
        p.storeHashOf(oldPassword.toStdString());
        p.start();
        ASSERT_TRUE(p.logIn(oldPassword));
        p.window->chpass->trigger();
        auto* form = p.shell.modals.isEmpty() ? nullptr : qobject_cast<personal::Form7*>(p.shell.modals.back().data());
        ASSERT_TRUE(form);
        QTest::keyClicks(form->Text1, oldPassword.left(3));  // the rest pasted: the window takes no accents typed
        form->Text1->insert(oldPassword.mid(3));
        form->Text2->insert(fresh);
        form->Text3->insert(fresh);
        form->Command1->click();
        const std::string stored = p.stored();
        EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
        EXPECT_TRUE(data::verifyPassword(stored, fresh.toStdString()));
        ++runs;
        failures += stored.rfind("$argon2id$", 0) == 0 ? 0 : 1;

        databasePassword = p.db.settings().databasePassword();
        const std::vector<fs::path> roots = {p.db.folder(), p.db.registryFile().parent_path()};
        // While the window is open: the WAL and its index hold the latest pages.
        EXPECT_TRUE(fs::exists(p.db.database().string() + "-wal"));
        for (const QString& password : {fresh, oldPassword}) {
            const std::vector<std::string> found = filesHolding(roots, password, files);
            EXPECT_TRUE(found.empty()) << found.front();
            ++runs;
            failures += found.empty() ? 0 : 1;
        }
        for (const auto& box : p.shell.boxes) boxTexts.push_back(box.text.toStdString());
        p.window.reset();  // every connection closed: the WAL checkpointed into the file
        p.db.runSql("PRAGMA wal_checkpoint(TRUNCATE)");
        for (const QString& password : {fresh, oldPassword}) {
            const std::vector<std::string> found = filesHolding(roots, password, files);
            EXPECT_TRUE(found.empty()) << found.front();
            ++runs;
            failures += found.empty() ? 0 : 1;
        }
        // The database password: in the settings file and nowhere else.
        std::vector<std::string> found = filesHolding(roots, QString::fromStdString(databasePassword), files);
        std::erase_if(found, [&](const std::string& f) { return f.rfind((p.db.folder() / "quillory.conf").string(), 0) == 0; });
        EXPECT_TRUE(found.empty()) << found.front();
        ++runs;
        failures += found.empty() ? 0 : 1;
    }
    // Nothing said or logged carries either password.
    const std::string logged = errors.text();
    for (const std::string& secret : {fresh.toStdString(), oldPassword.toStdString(), databasePassword}) {
        bool said = logged.find(secret) != std::string::npos;
        for (const std::string& text : boxTexts) said = said || text.find(secret) != std::string::npos;
        EXPECT_FALSE(said);
        ++runs;
        failures += said ? 1 : 0;
    }
    hostile::figure("a typed personal-mode password and the database password looked for on disk and in messages",
                    runs, failures,
                    std::to_string(files) + " file reads, UTF-8/UTF-16/base64, WAL before and after a checkpoint; "
                    "pass holds $argon2id$");
}

// A database made for another password: what the window says, and what it logs, carry
// neither password.
TEST(PasswordOnDisk, AFailedOpenDoesNotSayThePassword) {
    testing_support::TempDir logs;
    CapturedErrors errors(logs / "stderr");
    records_test::RecordsWindow r;
    const std::string databasePassword = r.db.settings().databasePassword();
    const std::string wrongPassword = "Wrong-Setting-77";
    const settings::InstallSettings wrong(wrongPassword);
    records::form1 window(wrong);
    window.showWindow();
    const std::string logged = errors.text();
    bool said = false;
    for (const std::string& secret : {databasePassword, wrongPassword}) {
        said = said || logged.find(secret) != std::string::npos;
        for (const auto& box : r.shell.boxes) said = said || box.text.toStdString().find(secret) != std::string::npos;
    }
    EXPECT_FALSE(r.shell.boxes.empty()) << "the failed open said nothing";
    EXPECT_FALSE(said);
    hostile::figure("an open with the wrong database password: messages and log", 1, said ? 1 : 0,
                    "neither password in what is said or logged");
}
