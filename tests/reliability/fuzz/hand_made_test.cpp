// Hand-made bad files in place of the registry store, the settings file and the files of an
// exchange: each gives its defined result, nothing hangs, and the bad file itself is never
// lost. The registry keeps what it cannot read aside before it writes afresh; the settings
// file is never rewritten; an import only ever reads its file.

#include "exchange/exchange.h"
#include "exchange/files.h"
#include "common/registry/registry.h"
#include "common/settings/install_settings.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::TempDir;

// A call that hangs ends the test program instead of the whole run's time.
class HangGuard {
public:
    // SIGALRM ends the process by default, so a stuck call can't hold on beyond 60 seconds. A
    // process has a single alarm: two guards alive together would share it, and the first one
    // destroyed would cancel it for both.
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
    // A copy's destructor would cancel the alarm while the guarded call still runs.
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// What lies under the file's name: bytes, a folder or a FIFO.
struct BadFile {
    // `bytes` counts only for the kind Bytes; for a folder or a FIFO the kind alone describes the
    // file.
    enum Kind { Bytes, Folder, Fifo } kind = Bytes;
    std::string bytes;

    // The parent comes first because the registry test puts its file in a subfolder that doesn't
    // exist yet. A failed ASSERT leaves only this function: the calling test is marked as failed
    // but goes on.
    void makeAt(const fs::path& path) const {
        fs::create_directories(path.parent_path());
        if (kind == Folder) {
            fs::create_directory(path);
        } else if (kind == Fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before the code under test opens the file.
            std::ofstream(path, std::ios::binary) << bytes;
        }
    }
    // Whether `path` holds this very file still.
    bool isAt(const fs::path& path) const {
        // The link itself is looked at, not its target, so a symlink put in the file's place
        // counts as a change. Asking for the type also opens nothing: opening a FIFO to read would
        // wait for a writer.
        const fs::file_type type = fs::symlink_status(path).type();
        if (kind == Folder) return type == fs::file_type::directory;
        if (kind == Fifo) return type == fs::file_type::fifo;
        // The type is tested first, so readFile runs only on a regular file.
        return type == fs::file_type::regular && readFile(path) == bytes;
    }
};

// A plain literal converts as a C string and ends at its first NUL. Cases with NUL bytes therefore
// need the s suffix, which keeps the full length: "p\0w"s is three bytes, "p\0w" would arrive as
// one.
BadFile bytes(std::string text) { return BadFile{BadFile::Bytes, std::move(text)}; }
const BadFile kFolder{BadFile::Folder, {}};
const BadFile kFifo{BadFile::Fifo, {}};

// 1 << 20 is 1,048,576 letters, all on one line wherever a case uses it.
const std::string kMegabyte(1 << 20, 'a');

// ---------------------------------------------------------------- the registry store

struct RegistryCase {
    // Becomes the last part of the test's name, so it has to be unique in its table and made of
    // letters, digits and underscores. The same holds for the other two case tables.
    const char* name;
    BadFile file;
    std::optional<std::string> x;  // what A\x reads as
    bool keptAside;                // unreadable: kept aside on the next change
};

// GoogleTest finds this by argument lookup and prints the name for a failing parameter instead of
// a dump of the struct's raw bytes. It must stay in the namespace of the struct.
void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.name; }

// Leaves section A open, so value lines appended by a case belong to A.
const std::string kHeader = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n";

// An unreadable store gives nothing at all, not the part before the damage: with the text cut off
// in "y", the complete "x"="1" ahead of it reads as absent too. Invalid UTF-8 is no damage, its
// bytes come back as they are. Value and section names match without regard to case and the later
// value wins, so "x"="1" followed by "X"="2" reads as "2".
std::vector<RegistryCase> registryCases() {
    return {
        {"empty", bytes(""), std::nullopt, false},
        {"crlf", bytes("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n"), "1", false},
        {"bom", bytes("\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n"), "1", false},
        {"unclosed_section", bytes("REGEDIT4\n\n[HKEY_CURRENT_USER\\A\n\"x\"=\"1\"\n"), std::nullopt, true},
        {"nul_bytes", bytes(kHeader + "\"x\"=\"1\"\n\0\0\0"s), std::nullopt, true},
        {"utf16_export", bytes("\xFF\xFEW\0i\0n\0d\0o\0w\0s\0\r\0\n\0"s), std::nullopt, true},
        {"invalid_utf8", bytes(kHeader + "\"x\"=\"\xFF\xFE\xC3(\"\n"), "\xFF\xFE\xC3(", false},
        {"megabyte_line", bytes(kHeader + "\"x\"=\"" + kMegabyte + "\"\n"), kMegabyte, false},
        {"folder", kFolder, std::nullopt, true},
        {"fifo", kFifo, std::nullopt, true},
        {"truncated_in_a_value", bytes(kHeader + "\"x\"=\"1\"\n\"y\"=\"unfini"), std::nullopt, true},
        {"truncated_in_a_hex_list", bytes(kHeader + "\"x\"=\"1\"\n\"b\"=hex:01,02,\\\n"), std::nullopt, true},
        {"duplicate_keys", bytes(kHeader + "\"x\"=\"1\"\n\"X\"=\"2\"\n[HKEY_CURRENT_USER\\a]\n\"y\"=\"3\"\n"), "2",
         false},
    };
}

// rfind with position 0 can match only at the start, so this tests for the prefix; whatever
// follows it in the name is left open.
std::vector<fs::path> keptAsideIn(const fs::path& folder) {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("registry.reg.corrupt-", 0) == 0) kept.push_back(entry.path());
    return kept;
}

class BadRegistryFile : public ::testing::TestWithParam<RegistryCase> {};

// Read first (nothing changes), then one value set: an unreadable store goes aside under a
// name of its own and the new store holds the value; a readable one keeps what it held.
TEST_P(BadRegistryFile, ReadsAsDefinedAndIsNeverLost) {
    const RegistryCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "quillory" / "registry.reg";
    c.file.makeAt(file);
    const registry::Registry reg(file);
    HangGuard guard;

    // Both sides are optional, so an absent value and one that is present but empty are told
    // apart.
    EXPECT_EQ(reg.readText("A", "x"), c.x);
    // Checked before the first write, so a change seen here can only come from opening or reading.
    EXPECT_TRUE(c.file.isAt(file)) << "a read changed the file";

    // The change goes to another key than A, so that x can be compared before and after it. This
    // first write is what makes the registry put an unreadable store aside.
    reg.createKey("B").setValue("v", registry::Value::dword(1));
    EXPECT_EQ(reg.openKey("B")->value("v"), registry::Value::dword(1));
    // Holds for the folder and FIFO cases too: the new store has taken over the name.
    EXPECT_TRUE(fs::is_regular_file(file));
    const std::vector<fs::path> kept = keptAsideIn(file.parent_path());
    if (c.keptAside) {
        // Fatal, because kept[0] is read next.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(c.file.isAt(kept[0])) << "the unreadable file was not kept aside whole";
        // The new store starts without anything from the unreadable one, so x must not turn up
        // now.
        EXPECT_EQ(reg.readText("A", "x"), std::nullopt);
    } else {
        EXPECT_TRUE(kept.empty());
        // The rewrite has to carry over the megabyte value and the invalid UTF-8 bytes unchanged
        // as well.
        EXPECT_EQ(reg.readText("A", "x"), c.x) << "a rewrite lost a value";
    }
}

// The prefix makes the suite's full name "Cases/BadRegistryFile", which the figure listener below
// compares with.
INSTANTIATE_TEST_SUITE_P(Cases, BadRegistryFile, ::testing::ValuesIn(registryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the settings file

struct SettingsCase {
    const char* name;
    BadFile file;
    std::string password;  // what load() gives
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

// With a key given twice the first line counts here, while in the registry store the later one
// does. A NUL stays part of the value, and a last line without a line end still counts. The byte
// order mark stands in a literal of its own because the d of "database" would otherwise be read as
// one more hex digit of \xBF.
std::vector<SettingsCase> settingsCases() {
    return {
        {"empty", bytes(""), ""},
        {"crlf", bytes("# settings\r\ndatabase_password=pw\r\n"), "pw"},
        {"bom", bytes("\xEF\xBB\xBF" "database_password=pw\n"), "pw"},
        {"key_without_value", bytes("database_password\n"), ""},
        {"value_left_empty", bytes("database_password=\n"), ""},
        {"nul_bytes", bytes("database_password=p\0w\n\0"s), "p\0w"s},
        {"invalid_utf8", bytes("database_password=\xFF\xC3(\n"), "\xFF\xC3("},
        {"megabyte_line", bytes("database_password=" + kMegabyte), kMegabyte},
        {"folder", kFolder, ""},
        {"fifo", kFifo, ""},
        {"truncated_in_the_key", bytes("# Quillory installation settings\ndatabase_passw"), ""},
        {"duplicate_keys", bytes("database_password=first\ndatabase_password=second\n"), "first"},
        {"commented_out", bytes("# database_password=old\n"), ""},
    };
}

class BadSettingsFile : public ::testing::TestWithParam<SettingsCase> {};

// The start reads the file and then lays out the delivered one only where there is none:
// the bad file stays as it is.
TEST_P(BadSettingsFile, ReadsAsDefinedAndIsNeverReplaced) {
    const SettingsCase& c = GetParam();
    TempDir dir, delivery;
    const fs::path file = dir / settings::kSettingsFileName;
    c.file.makeAt(file);
    const fs::path delivered = delivery / settings::kSettingsFileName;
    // No case expects this password, so a load that took the delivered file would show in the
    // comparison.
    std::ofstream(delivered) << "database_password=delivered\n";
    HangGuard guard;

    EXPECT_EQ(settings::InstallSettings::load(dir.path()).databasePassword(), c.password);
    // False means nothing was laid out. A folder or a FIFO under the name counts as a file being
    // there, just as unreadable bytes do.
    EXPECT_FALSE(settings::InstallSettings::writeDeliveredIfMissing(dir.path(), delivered));
    EXPECT_TRUE(c.file.isAt(file)) << "the settings file was replaced";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingsFile, ::testing::ValuesIn(settingsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the files of an exchange

struct ExchangeCase {
    const char* name;
    const char* fileName;  // its extension says nothing: the first bytes tell the format
    BadFile file;
    // When true, the counts and names below are not looked at, which is why such cases stop here
    // and leave them to their defaults.
    bool refused;          // exchange::Error, nothing stored
    long added = 0;
    long skipped = 0;      // passed over with their line and why
    std::vector<std::string> names = {};  // as stored, in order
};

void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.name; }

// The smallest card the cases need: four lines, the line end chosen by the caller.
std::string card(const std::string& fn, const std::string& eol = "\r\n") {
    return "BEGIN:VCARD" + eol + "VERSION:3.0" + eol + "FN:" + fn + eol + "END:VCARD" + eol;
}

// Cards enough that what follows is past the bytes read to tell the format, and their names.
struct Filler {
    std::string text;
    std::vector<std::string> names;
};

// The size is tested before a card is added, so the loop stops with the first size above 4096. A
// card takes 42 bytes and its name: ten of 50 bytes, then 71 of 51, make 81 cards and 4121 bytes.
Filler past4KiB() {
    Filler f;
    for (int i = 0; f.text.size() <= 4096; ++i) {
        f.names.push_back("FILLER " + std::to_string(i));
        f.text += card(f.names.back());
    }
    return f;
}

// The first list is a copy, so the filler's own names stay as they are.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kCsvHeader = "Name,Email\r\n";
const std::string kAbookHeader = "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n";

// NUL bytes near the start refuse the file whole, but after the filler they are only dropped:
// "AN\0NA" comes in as ANNA. A byte that is invalid UTF-8 is taken as a single-byte character, so
// 0xFC becomes ü. Of two cards with the same UID the later one's name is stored, and the two count
// as one added.
std::vector<ExchangeCase> exchangeCases() {
    const Filler filler = past4KiB();
    const long fillers = static_cast<long>(filler.names.size());
    // Damage costs the contact it lies in. A card without its end is skipped when the next one
    // begins. An open quote runs on through the lines after it, so BEN and CARL become one skipped
    // record. A cut-off last card is skipped, but a cut-off last line of CSV or abook still
    // counts, which is why "BE" is stored. An abook section header without its bracket opens
    // nothing, and its name is lost without being counted as skipped.
    return {
        {"empty_vcard", "in.vcf", bytes(""), false, 0, 0},
        {"empty_csv", "in.csv", bytes(""), false, 0, 0},
        {"vcard_lf", "in.vcf", bytes(card("ANNA", "\n") + card("BEN", "\n")), false, 2, 0, {"ANNA", "BEN"}},
        {"csv_crlf", "in.csv", bytes(kCsvHeader + "ANNA,a@example.com\r\n"), false, 1, 0, {"ANNA"}},
        {"vcard_bom", "in.vcf", bytes("\xEF\xBB\xBF" + card("ANNA")), false, 1, 0, {"ANNA"}},
        {"csv_bom", "in.csv", bytes("\xEF\xBB\xBF" + kCsvHeader + "ANNA,a@example.com\r\n"), false, 1, 0, {"ANNA"}},
        {"vcard_unclosed", "in.vcf", bytes("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ANNA\r\n" + card("BEN")), false, 1, 1,
         {"BEN"}},
        {"csv_unclosed_quote", "in.csv", bytes(kCsvHeader + "ANNA,a@example.com\r\nBEN,\"open\r\nCARL,c@x\r\n"), false,
         1, 1, {"ANNA"}},
        {"binary", "in.vcf", bytes("BEGIN:VCARD\r\n\0\0\0\x01\x02"s), true},
        {"nul_bytes_past_the_start", "in.vcf", bytes(filler.text + card("AN\0NA"s)), false, fillers + 1, 0,
         plus(filler.names, {"ANNA"})},
        {"vcard_invalid_utf8", "in.vcf", bytes(card("M\xFCLLER")), false, 1, 0, {"MüLLER"}},
        {"csv_invalid_utf8", "in.csv", bytes(kCsvHeader + "M\xFCLLER,m@example.com\r\n"), false, 1, 0, {"MüLLER"}},
        {"vcard_megabyte_line", "in.vcf",
         bytes("BEGIN:VCARD\r\nFN:ANNA\r\nNOTE:" + kMegabyte + kMegabyte + "\r\nEND:VCARD\r\n" + card("BEN")), false, 2,
         0, {"ANNA", "BEN"}},
        {"csv_megabyte_line", "in.csv", bytes(kCsvHeader + "ANNA," + kMegabyte + "\r\nBEN,b@x\r\n"), false, 2, 0,
         {"ANNA", "BEN"}},
        {"folder", "in.vcf", kFolder, true},
        {"fifo", "in.vcf", kFifo, true},
        {"vcard_truncated", "in.vcf", bytes(card("ANNA") + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:BE"), false, 1, 1,
         {"ANNA"}},
        {"csv_truncated", "in.csv", bytes(kCsvHeader + "ANNA,a@example.com\r\nBEN,b@exa"), false, 2, 0,
         {"ANNA", "BEN"}},
        {"vcard_duplicate_uid", "in.vcf",
         bytes("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:1\r\nFN:ANNA\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:1\r\nFN:ANNA LATER\r\nEND:VCARD\r\n"),
         false, 1, 0, {"ANNA LATER"}},
        {"csv_duplicate_column", "in.csv", bytes("Name,Name\r\nANNA,ANNA\r\n"), false, 1, 0, {"ANNA"}},
        {"prose", "in.csv", bytes("Dear friend,\nthis is a letter, not contacts.\n"), true},
        {"abook_crlf_bom", "addressbook",
         bytes("\xEF\xBB\xBF[format]\r\nprogram=abook\r\n\r\n[0]\r\nname=ANNA\r\n[1]\r\nname=BEN\r\n"), false, 2, 0,
         {"ANNA", "BEN"}},
        {"abook_invalid_utf8", "addressbook", bytes(kAbookHeader + "[0]\nname=M\xFCLLER\n"), false, 1, 0, {"MüLLER"}},
        {"abook_megabyte_line", "addressbook",
         bytes(kAbookHeader + "[0]\nname=ANNA\nnotes=" + kMegabyte + "x\n[1]\nname=BEN\n"), false, 2, 0, {"ANNA", "BEN"}},
        {"abook_truncated", "addressbook", bytes(kAbookHeader + "[0]\nname=ANNA\n[1]\nname=BE"), false, 2, 0,
         {"ANNA", "BE"}},
        {"abook_nul_bytes", "addressbook", bytes(kAbookHeader + "[0]\nname=AN\0NA\n"s), true},
        {"abook_unclosed_section", "addressbook", bytes(kAbookHeader + "[0\nname=ANNA\n[1]\nname=BEN\n"), false, 1, 0,
         {"BEN"}},
    };
}

class BadExchangeFile : public ::testing::TestWithParam<ExchangeCase> {};

// An import of the file: refused with nothing stored, or the contacts that can come in,
// the others passed over with a word; the file itself is only read.
TEST_P(BadExchangeFile, ImportsAsDefinedAndIsOnlyRead) {
    const ExchangeCase& c = GetParam();
    exchange_tests::ExchangeFixture f;
    const fs::path file = f.dir / c.fileName;
    c.file.makeAt(file);
    HangGuard guard;

    if (c.refused) {
        EXPECT_THROW(exchange::importFile(f.target.table(), file, std::nullopt, exchange_tests::options()),
                     exchange::Error);
        // A refusal must come before the first row is stored, or leave none behind.
        EXPECT_EQ(f.target.table().rowCount(), 0);
    } else {
        const exchange::Summary s =
            exchange::importFile(f.target.table(), file, std::nullopt, exchange_tests::options());
        EXPECT_EQ(s.added, c.added);
        EXPECT_EQ(s.skippedCount, c.skipped);
        // The list is checked apart from skippedCount: each entry needs a line number above 0 and
        // a reason to show the user.
        for (const exchange::SkippedContact& skipped : s.skipped) {
            EXPECT_GT(skipped.where.line, 0) << skipped.why;
            EXPECT_FALSE(skipped.why.empty());
        }
        std::vector<std::string> names;
        // Column 1 holds the name.
        for (const std::vector<std::string>& row : f.target.rows()) names.push_back(row[1]);
        // Compares the order of the rows as well as their names.
        EXPECT_EQ(names, c.names);
    }
    // Stands after both branches, so a refused file must be left as it was too.
    EXPECT_TRUE(c.file.isAt(file)) << "the import changed its file";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadExchangeFile, ::testing::ValuesIn(exchangeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One FIGURE line for each table, once all its cases ran.
class Figures : public ::testing::EmptyTestEventListener {
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        // Looked up by the full suite name, prefix included. A suite renamed without its entry
        // here would print no figure line, and nothing would fail.
        static const std::pair<const char*, const char*> what[] = {
            {"Cases/BadRegistryFile", "hand-made bad registry store files read, changed and kept aside"},
            {"Cases/BadSettingsFile", "hand-made bad quillory.conf files read and never replaced"},
            {"Cases/BadExchangeFile", "hand-made bad vCard and CSV files imported and left as they were"},
        };
        for (const auto& [name, text] : what) {
            // One side is made a std::string so that the texts are compared, not two pointers.
            if (suite.name() != std::string(name)) continue;
            // The fields are cases, failures and the note: 13 cases with one failed give "13 | 1 |
            // 12 of 13 cases gave their defined result".
            std::printf("FIGURE | fuzz | %s | %d | %d | %d of %d cases gave their defined result\n", text,
                        suite.total_test_count(), suite.failed_test_count(),
                        suite.total_test_count() - suite.failed_test_count(), suite.total_test_count());
        }
    }
};

// The initialiser runs before main, so the listener is in place without a main of this file's own.
// The listener list owns the object and deletes it.
const bool kFiguresListened = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Figures);
    return true;
}();

}  // namespace
