/*
 * Checks a registry kept in a REGEDIT4 text file, both through its handles and by the exact bytes
 * it leaves on disk. Most tests plant a file or make keys through Registry, change values through
 * the Key they get back, then compare the whole file or read it through a fresh lookup. The
 * fixture gives each test its own temporary folder in which no store exists until the test makes
 * one. Later tests put FIFOs, dead temp files, competing processes and a watching thread around
 * the same file, to hold the store to its promises on locking, renaming and keeping unreadable
 * files aside. Batch is tested last for holding changes back until commit().
 */
#include "common/registry/registry.h"
#include "tests/registry/registry_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using registry::Key;
using registry::REG_DWORD;
using registry::REG_SZ;
using registry::Registry;
using registry::Value;
using testing_support::TempDir;
using namespace std::string_literals;
namespace fs = std::filesystem;

using testing_support::readFile;

namespace {

// Makes missing parent folders first and overwrites the file in place. Binary mode and std::string
// keep CRLF line ends and zero bytes as given, and the temporary stream closes at the end of its
// statement, so the text is on file when the function returns.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Masks to the read, write and execute bits, so that set-id and sticky bits play no part in the
// comparisons.
fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

// Names of the direct entries only, hidden ones included, so a leftover temp file with a leading
// dot shows up. A set makes the result independent of the order in which the folder lists them.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Builds a value of any type from any bytes, including forms that Value::text and Value::dword do
// not give, such as a REG_SZ without its closing zero.
Value raw(std::uint32_t type, std::vector<std::uint8_t> data) { return Value{type, std::move(data)}; }

// Replaced in one rename, as the store itself is, so that the name never goes missing.
void replaceFile(const fs::path& path, const std::string& text) {
    // The second file lies in the same folder because a rename is atomic only within one file
    // system.
    writeFile(path.string() + ".next", text);
    fs::rename(path.string() + ".next", path);
}

// Looks at the entry itself, follows no link and opens nothing, so asking cannot block on the
// FIFO.
bool isFifo(const fs::path& path) { return fs::symlink_status(path).type() == fs::file_type::fifo; }

std::set<std::string> keptAsideIn(const fs::path& folder) {
    std::set<std::string> kept;
    for (const std::string& name : namesIn(folder)) {
        // With 0 as the last position to try, rfind only tests whether the name begins with the
        // prefix.
        if (name.rfind("registry.reg.corrupt-", 0) == 0) kept.insert(name);
    }
    return kept;
}

// Long enough for anything the store does, under any load; a hang runs into it.
constexpr std::chrono::seconds kHang{20};

// Gives each test a fresh store path. Nothing is created at that path here, so a test can check
// what a read or a first write does when even the folder is absent.
class RegistryTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir / "quillory"; }
    fs::path file() const { return folder() / "registry.reg"; }

    // Must be declared before reg: members are initialised in this order, and reg's initialiser
    // calls file(), which reads dir.
    TempDir dir;
    Registry reg{file()};
};

}  // namespace

// Pins the bytes themselves. Empty text is still one zero byte; 2048 is 0x00000800, lowest byte
// first 00 08 00 00; -2 is stored in two's complement as fe ff ff ff.
TEST(RegistryValue, TextKeepsItsZeroAndDwordIsLittleEndian) {
    EXPECT_EQ(Value::text(""), raw(REG_SZ, {0}));
    EXPECT_EQ(Value::text("Yes"), raw(REG_SZ, {'Y', 'e', 's', 0}));
    EXPECT_EQ(Value::dword(2048), raw(REG_DWORD, {0x00, 0x08, 0x00, 0x00}));
    EXPECT_EQ(Value::dword(-2), raw(REG_DWORD, {0xfe, 0xff, 0xff, 0xff}));
}

// Each value reads back byte for byte, also after later rewrites, and is stored in the
// form another REGEDIT4 reader expects.
TEST_F(RegistryTest, ValuesRoundTripExactly) {
    struct Case {
        std::string name;
        Value value;
        std::string line;
    };
    // The quoted form is for a REG_SZ with exactly one zero, at its end, and no line break; other
    // REG_SZ bytes go out as hex(1). A dword needs four bytes for its own form, so two bytes
    // become hex(4). Type 3 is plain hex, and other type numbers are written in hexadecimal, so
    // type 11 gives hex(b). Inside quotes, a quote and a backslash each get a backslash in front;
    // the empty name is written as @.
    const std::vector<Case> cases = {
        {"FIL", Value::text("MS Access;"), R"("FIL"="MS Access;")"},
        {"UID", Value::text(""), R"("UID"="")"},
        {"", Value::text(""), R"(@="")"},
        {"Quoted", Value::text(R"(say "hi" C:\dir\)"), R"("Quoted"="say \"hi\" C:\\dir\\")"},
        {"Utf8", Value::text("Zoë Ørsted 日本"), R"("Utf8"="Zoë Ørsted 日本")"},
        {R"(Na"me\x)", Value::dword(1), R"("Na\"me\\x"=dword:00000001)"},
        {"DriverId", Value::dword(25), R"("DriverId"=dword:00000019)"},
        {"Minus", Value::dword(-1), R"("Minus"=dword:ffffffff)"},
        {"Min", Value::dword(INT_MIN), R"("Min"=dword:80000000)"},
        {"NoZero", raw(REG_SZ, {'a', 'b'}), R"("NoZero"=hex(1):61,62)"},
        {"TwoZeros", raw(REG_SZ, {'a', 0, 0}), R"("TwoZeros"=hex(1):61,00,00)"},
        {"ZeroInside", raw(REG_SZ, {'a', 0, 'b', 0}), R"("ZeroInside"=hex(1):61,00,62,00)"},
        {"NoBytes", raw(REG_SZ, {}), R"("NoBytes"=hex(1):)"},
        {"NewLine", Value::text("a\nb"), R"("NewLine"=hex(1):61,0a,62,00)"},
        {"Binary", raw(3, {0x00, 0xff}), R"("Binary"=hex:00,ff)"},
        {"Expand", raw(2, {'%', 0}), R"("Expand"=hex(2):25,00)"},
        {"ShortDword", raw(REG_DWORD, {1, 2}), R"("ShortDword"=hex(4):01,02)"},
        {"Qword", raw(11, {1, 0, 0, 0, 0, 0, 0, 0x80}), R"("Qword"=hex(b):01,00,00,00,00,00,00,80)"},
    };
    const Key key = reg.createKey("SOFTWARE\\Quillory");
    // Each call is a change of its own, so the first value has to survive the rewrites for all the
    // later ones.
    for (const Case& c : cases) key.setValue(c.name, c.value);

    const std::string text = readFile(file());
    // A second Registry made after the writes, so the values compared below come from the file.
    const Registry again(file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(again.openKey("SOFTWARE\\Quillory")->value(c.name), c.value);
        // The line breaks on both sides make this a match of a whole line; a longer line that
        // merely contains the expected text does not count.
        EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos);
    }
}

// Tells the results apart: empty text is "", while a number, a missing value and a missing key all
// give nullopt. A dword is not converted to text.
TEST_F(RegistryTest, ReadTextGivesTheTextWithoutItsZero) {
    const Key key = reg.createKey("K");
    key.setValue("Text", Value::text("Yes"));
    key.setValue("Empty", Value::text(""));
    key.setValue("Number", Value::dword(5));
    EXPECT_EQ(reg.readText("K", "Text"), "Yes");
    EXPECT_EQ(reg.readText("K", "Empty"), "");
    EXPECT_EQ(reg.readText("K", "Number"), std::nullopt);
    EXPECT_EQ(reg.readText("K", "Missing"), std::nullopt);
    EXPECT_EQ(reg.readText("Missing", "Text"), std::nullopt);
}

// Values and keys the program never writes stay as they were, in their place.
TEST_F(RegistryTest, HandWrittenFileSurvivesARewrite) {
    // The key to be changed stands first and another follows, so a new value put at the end of the
    // file, or a reordered section, would show.
    const std::string before =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\ODBC\\ODBC.INI\\reminder]\n"
        "\"Description\"=\"Contacts, kept by hand\"\n"
        "\"DBQ\"=\"/old/address.mdb\"\n"
        "\"Blob\"=hex:de,ad\n"
        "\"Expand\"=hex(2):25,00\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Other\\Program]\n"
        "@=\"x\"\n"
        "\"Setting\"=dword:00000007\n\n";
    writeFile(file(), before);

    // The key is already there, so this only yields a handle; the two calls below make the
    // changes.
    const Key key = reg.createKey("SOFTWARE\\ODBC\\ODBC.INI\\reminder");
    key.setValue("DBQ", Value::text("/new/address.mdb"));
    key.setValue("FIL", Value::text("MS Access;"));

    std::string expected = before;
    // Both strings are five characters long, and DBQ keeps its line between Description and Blob:
    // an existing value is replaced where it stands.
    expected.replace(expected.find("/old/"), 5, "/new/");
    // The match starts at the line break that ends the section's last value; one further is the
    // start of the blank line. The new value is thus expected last in its own section, before the
    // blank line that closes it.
    expected.insert(expected.find("\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other") + 1, "\"FIL\"=\"MS Access;\"\n");
    EXPECT_EQ(readFile(file()), expected);
}

// What regedit itself writes: CRLF line ends, comments, hex lists wrapped with "\".
TEST_F(RegistryTest, ReadsRegeditLayout) {
    // The list breaks after "02," with a backslash, CRLF and two spaces, and has to read as one
    // value of four bytes. The text value after it shows that the reader finds the next line again
    // and leaves no carriage return in the text.
    writeFile(file(),
              "REGEDIT4\r\n\r\n; exported\r\n[HKEY_CURRENT_USER\\A]\r\n"
              "\"Wrapped\"=hex:01,02,\\\r\n  03,04\r\n\"Text\"=\"t\"\r\n");
    EXPECT_EQ(reg.openKey("A")->value("Wrapped"), raw(3, {1, 2, 3, 4}));
    EXPECT_EQ(reg.readText("A", "Text"), "t");
}

// Looks keys and names up in other spellings, then checks in the file that the first spelling
// stayed while the value changed.
TEST_F(RegistryTest, KeysAndNamesMatchWithoutCaseKeepingTheFirstSpelling) {
    reg.createKey("Software\\Quillory").setValue("Name", Value::text("first"));
    EXPECT_EQ(reg.readText("SOFTWARE\\QUILLORY", "NAME"), "first");

    // Finds "Name" and overwrites it: the file ends up with the old spelling and the text
    // "second", not with two entries.
    reg.openKey("software\\quillory")->setValue("nAmE", Value::text("second"));
    reg.createKey("SOFTWARE\\QUILLORY\\Sub");
    // Only ASCII letters fold.
    reg.createKey("Software\\Quillory").setValue("Ä", Value::dword(1));
    // A non-ASCII pair is two different names, so this adds a second value beside the first and
    // does not overwrite it.
    reg.createKey("Software\\Quillory").setValue("ä", Value::dword(2));

    EXPECT_EQ(readFile(file()),
              "REGEDIT4\n\n"
              "[HKEY_CURRENT_USER\\Software]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Quillory]\n"
              "\"Name\"=\"second\"\n"
              "\"Ä\"=dword:00000001\n"
              "\"ä\"=dword:00000002\n\n"
              "[HKEY_CURRENT_USER\\Software\\Quillory\\Sub]\n\n");
}

// A key exists when it has a section or a descendant has one.
TEST_F(RegistryTest, OpenKeyFindsOnlyKeysThatExist) {
    // With no file at all a key is simply not found; the absence of a store is no error for a
    // read.
    EXPECT_EQ(reg.openKey("A"), std::nullopt);
    EXPECT_FALSE(fs::exists(folder())) << "a read must not create anything";

    writeFile(file(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\A\\BC\\D]\n");
    // The empty path is the root. "A\BC" exists only through its descendant D, and "A\B" does not
    // exist although it is the beginning of "A\BC" as text: parts are compared whole. A leading,
    // doubled or trailing backslash makes an empty part, which matches no key.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},          {"A", true},          {"a\\bc", true},       {"A\\BC\\D", true},
        {"A\\B", false},     {"A\\BC\\D\\E", false}, {"B", false},          {"A\\\\BC", false},
        {"\\A", false},      {"A\\", false},
    };
    for (const auto& [path, exists] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(reg.openKey(path).has_value(), exists);
    }
}

// A parent that exists through a descendant is not missing: it gets no section, and its
// spelling in the file is the one new children take.
TEST_F(RegistryTest, CreateKeyWritesASectionForEachMissingKey) {
    // Only the deepest key has a section, so SOFTWARE, ODBC and ODBC.INI exist through it alone.
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\ODBC\\ODBC.INI\\personal]\n\n";
    writeFile(file(), before);
    reg.createKey("software\\odbc");
    EXPECT_EQ(readFile(file()), before);

    // Three of the six parts are missing, so three sections are expected, parents first. The three
    // existing parts appear in the file's capitals, not in the small letters asked for here.
    reg.createKey("software\\odbc\\odbc.ini\\reminder\\Engines\\Jet").setValue("Threads", Value::dword(3));
    EXPECT_EQ(readFile(file()),
              before +
                  "[HKEY_CURRENT_USER\\SOFTWARE\\ODBC\\ODBC.INI\\reminder]\n\n"
                  "[HKEY_CURRENT_USER\\SOFTWARE\\ODBC\\ODBC.INI\\reminder\\Engines]\n\n"
                  "[HKEY_CURRENT_USER\\SOFTWARE\\ODBC\\ODBC.INI\\reminder\\Engines\\Jet]\n"
                  "\"Threads\"=dword:00000003\n\n");
    // One has no section and exists through its descendants; the other has a section without
    // values. Both must open.
    for (const char* key : {"SOFTWARE", "SOFTWARE\\ODBC\\ODBC.INI\\reminder\\Engines"}) {
        EXPECT_TRUE(reg.openKey(key)) << key;
    }
}

// A Key stands for a path, not for a section seen earlier, so writing through it works even after
// someone else has rewritten the file without that section.
TEST_F(RegistryTest, SetValueMakesAKeyThatVanishedAgain) {
    const Key key = reg.createKey("A\\B");
    // The foreign key planted here must survive as well: setValue has to add to what the file
    // holds now, not write back what it held when the key was made.
    writeFile(file(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n");

    key.setValue("v", Value::dword(1));
    EXPECT_EQ(reg.openKey("A\\B")->value("v"), Value::dword(1));
    EXPECT_TRUE(reg.openKey("Other"));
}

// The temporary Registry is destroyed at the end of this statement, so the Key must carry by
// itself what it needs to find the file.
TEST_F(RegistryTest, AKeyOutlivesTheRegistryItCameFrom) {
    const Key key = Registry(file()).createKey("A");
    key.setValue("v", Value::dword(2));
    EXPECT_EQ(key.value("v"), Value::dword(2));
    EXPECT_EQ(reg.openKey("A")->value("v"), Value::dword(2));
}

// Each process rewrites the whole file for every value: without the lock and the
// re-read, one would write back a copy that lacks the other's latest values.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEveryValue) {
    constexpr int kProcesses = 2;
    constexpr int kValues = 100;
    // Made before the fork, so that the children race over values in one existing section; their
    // Own keys are made during the race.
    reg.createKey("Shared");
    // A starting gate. Nothing is ever written to the pipe: the children wait in read() until the
    // last copy of the write end is closed, and so begin together.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            // The child has closed its own copy of the write end by now. With that copy still
            // open, read() would never see the end of the pipe and the child would wait for
            // itself.
            char byte;
            (void)::read(go[0], &byte, 1);  // returns when the parent closes its end
            // No exception may leave the child, or it would go on running the parent's test code.
            // It ends with _exit, which runs no destructors or exit handlers, so the state copied
            // from the parent is not cleaned up twice.
            try {
                const Registry mine(file());
                for (int i = 0; i < kValues; ++i) {
                    mine.createKey("Shared").setValue("p" + std::to_string(p) + "-" + std::to_string(i),
                                                      Value::dword(i));
                    // A second key changes in turn with the shared one, so each child adds values
                    // to two places while the other is writing.
                    mine.createKey("Own" + std::to_string(p)).setValue("last", Value::dword(i));
                }
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        // Reached by the parent alone, since a child ends in the block above.
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    // Waits for both children before reading anything. A child that was killed by a signal fails
    // WIFEXITED, one that caught an exception ends with status 1.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::optional<Key> shared = reg.openKey("Shared");
    ASSERT_TRUE(shared) << readFile(file());
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            // 200 values in all, p0-0 to p1-99. A single lost update would leave one of them
            // missing.
            EXPECT_EQ(shared->value("p" + std::to_string(p) + "-" + std::to_string(i)), Value::dword(i));
        }
        // Written 100 times over, from 0 to 99, so the last one, 99, must remain.
        EXPECT_EQ(reg.openKey("Own" + std::to_string(p))->value("last"), Value::dword(kValues - 1));
    }
    // The lock file stays for the next writer. A file kept aside here would mean that one process
    // had seen the other's file half written.
    EXPECT_EQ(namesIn(folder()), (std::set<std::string>{"registry.reg", "registry.reg.lock"}))
        << "no file kept aside, no temp file left";
}

// Reading treats such a file as empty and leaves it alone; the next change keeps it
// aside intact and starts afresh.
TEST_F(RegistryTest, UnparseableFileIsKeptAsideOnTheNextChange) {
    // Each text breaks one rule: no header, another header, a value before any key, a foreign
    // root, an open quote, digits that are not hexadecimal, a list ending in a comma, the "=-"
    // form, and a zero byte inside a string. The s suffix keeps that last text whole, where a
    // plain literal would end at the zero.
    const std::vector<std::string> corrupt = {
        "not a registry\n",
        "REGEDIT5\n\n[HKEY_CURRENT_USER\\A]\n",
        "REGEDIT4\n\"x\"=\"before any key\"\n[HKEY_CURRENT_USER\\A]\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"unterminated\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:zz\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"y\"\n\"z\"=-\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"y\0\"\n"s,
    };
    const std::regex keptName(R"(registry\.reg\.corrupt-\d{8}-\d{6}(-\d+)?)");
    std::set<std::string> kept;
    for (const std::string& text : corrupt) {
        SCOPED_TRACE(text);
        writeFile(file(), text);
        // Several of these texts do hold a readable line for A. It must still not be found: one
        // bad line makes the whole file count as empty.
        EXPECT_EQ(reg.openKey("A"), std::nullopt);
        EXPECT_EQ(readFile(file()), text);

        // createKey is the change that sets the bad file aside; setValue then meets a sound store,
        // so the round adds one file and not two.
        reg.createKey("B").setValue("v", Value::dword(1));

        std::set<std::string> added = namesIn(folder());
        // Takes away the files of earlier rounds and the two standing names, which leaves this
        // round's file. Rounds follow each other quickly, so a name built from the time alone
        // could come up twice; a reused name would leave nothing here.
        for (const std::string& name : kept) added.erase(name);
        added.erase("registry.reg");
        added.erase("registry.reg.lock");
        ASSERT_EQ(added.size(), 1u) << "one new file kept aside, under a name of its own";
        const std::string name = *added.begin();
        EXPECT_TRUE(std::regex_match(name, keptName)) << name;
        // Byte for byte what was planted, so the user loses nothing by the fresh start.
        EXPECT_EQ(readFile(folder() / name), text);
        kept.insert(name);
        EXPECT_EQ(readFile(file()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\B]\n\"v\"=dword:00000001\n\n");
    }
}

TEST_F(RegistryTest, StoreIsPrivateToTheUser) {
    // Two folder levels are missing, so the modes below show that each folder made on the way is
    // private, not just the last.
    const Registry nested(dir / "config" / "quillory" / "registry.reg");
    nested.createKey("A").setValue("v", Value::dword(1));
    EXPECT_EQ(modeOf(dir / "config"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(dir / "config" / "quillory"), fs::perms::owner_all);
    // Read and write for the owner only, 0600; the lock file beside it gets the same.
    EXPECT_EQ(modeOf(nested.file()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(modeOf(nested.file().string() + ".lock"), fs::perms::owner_read | fs::perms::owner_write);

    // A store made by hand with looser rights is tightened by the next rewrite.
    writeFile(file(), "REGEDIT4\n\n");
    // Mode 0644, readable by group and others. createKey has to bring it to 0600, not carry the
    // old mode over to the new file.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    reg.createKey("A");
    EXPECT_EQ(modeOf(file()), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegistryTest, WhatCannotBeWrittenThrowsAndChangesNothing) {
    writeFile(dir / "blocker", "a file where the folder should be");
    // A plain file used as a folder stops the write even for root, whom missing permissions would
    // not stop.
    const Registry blocked(dir / "blocker" / "registry.reg");
    EXPECT_THROW(blocked.createKey("A"), registry::Error);
    // The same obstacle that makes a write throw makes a read find nothing.
    EXPECT_EQ(blocked.openKey("A"), std::nullopt);
    EXPECT_EQ(readFile(dir / "blocker"), "a file where the folder should be");

    // A name or key that the text form cannot hold is refused, not written broken.
    const Key key = reg.createKey("A");
    // Taken after a successful createKey, so the comparison at the end proves that the three
    // refusals left a real store untouched.
    const std::string before = readFile(file());
    EXPECT_THROW(key.setValue("two\nlines", Value::dword(1)), registry::Error);
    // As a path this is A, two backslashes, B: an empty part between them. The next one has a part
    // that begins with a line break, which would split the section line in two.
    EXPECT_THROW(reg.createKey("A\\\\B"), registry::Error);
    EXPECT_THROW(reg.createKey("A\\\nB"), registry::Error);
    EXPECT_EQ(readFile(file()), before);
}

namespace {

// One environment variable, set or unset for the test and given back afterwards.
class EnvironmentVariable {
public:
    // Copies the value, because the text getenv points to may change with the next setenv. The
    // name is kept as a pointer and must outlive the object, as the literals used here do.
    explicit EnvironmentVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    // Runs on a failed assertion too, so later tests see the old environment. A variable that was
    // unset before is unset again, not left as an empty string.
    ~EnvironmentVariable() { set(saved_ ? saved_->c_str() : nullptr); }
    // A copy would put the saved value back a second time, at the end of its own life.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

    // Const because the object itself stays as it is; the change is to the environment of the
    // whole process, so no other thread may be reading it meanwhile.
    void set(const char* value) const {  // nullptr: unset
        if (value) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    // No value means the variable was unset at the start, which is not the same as set to an empty
    // string.
    std::optional<std::string> saved_;
};

// Asks by user id and so ignores HOME. Without an entry the path is empty, which the caller's
// check for an absolute path turns into a clear failure.
fs::path passwordDatabaseHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? fs::path(entry->pw_dir) : fs::path();
}

}  // namespace

// A relative folder in either variable would put the store under wherever the program was
// started from: it counts as unset.
TEST(RegistryLocation, CurrentUserFileFollowsTheConfigFolderRules) {
    struct Case {
        const char* home;           // nullptr: unset
        const char* xdgConfigHome;  // nullptr: unset
        fs::path expected;
    };
    const fs::path ownHome = passwordDatabaseHome();
    ASSERT_TRUE(ownHome.is_absolute()) << "the password database names no home folder";
    const fs::path ownStore = ownHome / ".config/quillory/registry.reg";
    // The order of choice is XDG_CONFIG_HOME, then HOME with .config added, then the password
    // database's home with .config added. Each is passed over when unset, empty or relative: a
    // relative HOME with "/cfg" still gives the store under /cfg, and two relative folders lead to
    // ownStore.
    const std::vector<Case> cases = {
        {"/home/someone", "/cfg", "/cfg/quillory/registry.reg"},
        {"/home/someone", nullptr, "/home/someone/.config/quillory/registry.reg"},
        {"/home/someone", "", "/home/someone/.config/quillory/registry.reg"},
        {"/home/someone", "relative/cfg", "/home/someone/.config/quillory/registry.reg"},
        {"relative/home", nullptr, ownStore},
        {"relative/home", "relative/cfg", ownStore},
        {"relative/home", "/cfg", "/cfg/quillory/registry.reg"},
        {"", nullptr, ownStore},
        {nullptr, nullptr, ownStore},
    };
    // Both are saved before the loop, since each row overwrites them, and given back when the test
    // ends.
    const EnvironmentVariable home("HOME");
    const EnvironmentVariable config("XDG_CONFIG_HOME");
    for (const Case& c : cases) {
        // The null checks are needed: adding a null pointer to a std::string is undefined.
        SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)") +
                     " XDG_CONFIG_HOME=" + (c.xdgConfigHome ? c.xdgConfigHome : "(unset)"));
        home.set(c.home);
        config.set(c.xdgConfigHome);
        EXPECT_EQ(Registry::currentUserFile(), c.expected);
    }
}

// A FIFO blocks a plain open() until someone writes to it, which nobody ever does. Here it
// is no store: a read finds nothing, and a write keeps it aside like any unreadable file.
TEST_F(RegistryTest, AFifoInPlaceOfTheStoreNeverBlocks) {
    // mkfifo makes no parent folders, and nothing has been written yet that would have made this
    // one.
    fs::create_directories(folder());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);

    // The child gets a limit of 20 seconds, so a read that blocks fails this test and does not
    // stop the run. A hang and a wrong answer are reported separately below.
    const auto reads = registry_testing::runInChild(
        [&] { return !reg.openKey("A") && !reg.readText("A", "v"); }, kHang);
    EXPECT_TRUE(reads.finished) << "a read hung on the FIFO";
    EXPECT_TRUE(reads.succeeded) << "a read found something, or failed";

    const auto writes = registry_testing::runInChild(
        [&] {
            reg.createKey("B").setValue("v", Value::dword(1));
            return true;
        },
        kHang);
    // Asserted because the FIFO may still be in place after a hang, and the readFile below would
    // then block on it in the test process itself.
    ASSERT_TRUE(writes.finished) << "a write hung on the FIFO";
    EXPECT_TRUE(writes.succeeded) << "a write failed";
    EXPECT_EQ(readFile(file()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\B]\n\"v\"=dword:00000001\n\n");
    const std::set<std::string> kept = keptAsideIn(folder());
    ASSERT_EQ(kept.size(), 1u);
    // The entry kept aside must still be a FIFO: it was given another name, not read and copied.
    EXPECT_TRUE(isFifo(folder() / *kept.begin())) << "the FIFO itself kept aside";
}

// The lock file is opened for writing and locked; a FIFO there is refused at once.
TEST_F(RegistryTest, AFifoInPlaceOfTheLockFileFailsAWriteAtOnce) {
    // Makes a sound store first, so that only the lock file is wrong and there is something for a
    // failed write to spoil.
    reg.createKey("A");
    const std::string before = readFile(file());
    fs::remove(file().string() + ".lock");
    ASSERT_EQ(::mkfifo((file().string() + ".lock").c_str(), 0600), 0);

    const auto write = registry_testing::runInChild(
        [&] {
            // Success here means the expected failure: true for the registry's own error, false
            // when createKey goes through.
            try {
                reg.createKey("B");
            } catch (const registry::Error&) {
                return true;
            }
            return false;
        },
        kHang);
    ASSERT_TRUE(write.finished) << "a write hung on the FIFO";
    EXPECT_TRUE(write.succeeded) << "the write did not fail with the registry's error";
    // A write that cannot get its lock must give up before it touches the store.
    EXPECT_EQ(readFile(file()), before);
    EXPECT_TRUE(reg.openKey("A")) << "reads need no lock";
}

// A rewrite killed before its rename leaves its temp file. The next rewrite removes those
// that are surely dead: named as the store names them and not locked by a writer still at
// work, however fresh (no writer of ours has one unlocked while the store is locked).
TEST_F(RegistryTest, ARewriteRemovesTheTempFilesOfDeadWriters) {
    // One planted file: age is how far back its modification time is set, locked says whether the
    // test holds a lock on it during the rewrite, and removed is what the rewrite must do.
    struct Case {
        std::string name;
        std::chrono::seconds age;
        bool locked;
        bool removed;
    };
    using std::chrono::seconds;
    // A name of the store's has the leading dot, the store's file name, ".tmp-" and exactly six
    // letters or digits; five, seven, or a dot among them do not match. Age decides nothing:
    // unlocked files go whether 0 or 3600 seconds old, locked ones stay at both ages.
    const std::vector<Case> cases = {
        {".registry.reg.tmp-Ab3xY9", seconds(3600), false, true},
        {".registry.reg.tmp-000000", seconds(90), false, true},
        {".registry.reg.tmp-fresh1", seconds(0), false, true},       // killed a moment ago
        {".registry.reg.tmp-lockd2", seconds(0), true, false},      // a writer is at it now
        {".registry.reg.tmp-locked", seconds(3600), true, false},   // a writer is at it
        {".registry.reg.tmp-Ab3xY", seconds(3600), false, false},   // not a name the store makes
        {".registry.reg.tmp-Ab3xY9z", seconds(3600), false, false},
        {".registry.reg.tmp-Ab.xY9", seconds(3600), false, false},
        {"registry.reg.tmp-Ab3xY9", seconds(3600), false, false},
        {".other.reg.tmp-Ab3xY9", seconds(3600), false, false},
        {".registry.reg.tmp-Ab3xY9.txt", seconds(3600), false, false},
    };
    // Done before the files are planted, so that createKey("B") is the only rewrite that meets
    // them.
    reg.createKey("A");
    std::vector<int> locks;
    for (const Case& c : cases) {
        const fs::path path = folder() / c.name;
        // Breaks off in the middle of a section line, as a write cut short would.
        writeFile(path, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Half");
        // Set after writing, because writing moves the time to now.
        fs::last_write_time(path, fs::file_time_type::clock::now() - c.age);
        if (c.locked) {
            // A flock lock belongs to the open file, not to the process, so one held through this
            // descriptor also stands against the store's own open in the same process. That lets
            // the test play another writer without a fork.
            locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    // An old folder with such a name is no temp file of ours either.
    fs::create_directory(folder() / ".registry.reg.tmp-Folder");
    // "Folder" has six letters, so the name fits the pattern, and the entry is old and unlocked:
    // its type alone must save it.
    fs::last_write_time(folder() / ".registry.reg.tmp-Folder", fs::file_time_type::clock::now() - seconds(3600));

    reg.createKey("B");

    // Released only after the rewrite, since a lock dropped earlier would make those files look
    // dead.
    for (const int fd : locks) ::close(fd);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(folder() / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(folder() / ".registry.reg.tmp-Folder"));
    EXPECT_TRUE(reg.openKey("B"));
}

// A reader must always find the store: the unreadable file gets its second name before the
// new file is renamed over the first, so no moment passes without one.
TEST_F(RegistryTest, TheStoreNeverGoesMissingWhileAnUnreadableFileIsKeptAside) {
    constexpr int kRepairs = 100;
    // The store must exist before the thread starts, or its first looks would count as misses.
    reg.createKey("A");
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::atomic<int> misses{0};
    // Asks without pause whether the name exists, while the main thread breaks and repairs the
    // store. It never reads the content, which is meant to be unreadable part of the time.
    std::thread reader([&] {
        struct stat st {};
        while (!done) {
            if (::stat(file().c_str(), &st) != 0) ++misses;
            ++looks;
        }
    });
    for (int i = 0; i < kRepairs; ++i) {
        // Put in place by a rename, so that a miss can only come from the store and not from the
        // test. The number makes each bad file different.
        replaceFile(file(), "not a registry " + std::to_string(i) + "\n");
        reg.createKey("B").setValue("v", Value::dword(i));
    }
    // Stops the reader, and the join must come before the counters are judged and before the
    // variables it refers to go out of scope.
    done = true;
    reader.join();

    EXPECT_EQ(misses, 0) << "out of " << looks << " looks";
    // Guards against an empty success: with few looks, zero misses would prove little.
    EXPECT_GT(looks, kRepairs);
    // One file for each round, so none was overwritten by a later one although many rounds can
    // fall within the same second.
    EXPECT_EQ(keptAsideIn(folder()).size(), static_cast<std::size_t>(kRepairs));
    EXPECT_EQ(reg.openKey("B")->value("v"), Value::dword(kRepairs - 1));
}

// Nothing reaches the file before commit(), and commit() writes only a change; an unreadable
// file is kept aside only when the batch commits.
TEST_F(RegistryTest, ABatchWritesOnceAtCommitAndOnlyAChange) {
    reg.createKey("A").setValue("v", Value::dword(1));
    const std::string before = readFile(file());
    struct stat original {};
    ASSERT_EQ(::stat(file().c_str(), &original), 0);
    // Compares inode numbers, which tells a rewrite from no rewrite even when the bytes are equal.
    // The store replaces its file by a rename, and the new file exists beside the old one until
    // then, so the two cannot share a number.
    const auto sameFile = [&] {
        struct stat now {};
        return ::stat(file().c_str(), &now) == 0 && now.st_ino == original.st_ino;
    };
    {
        // The value is already 1, so the batch holds calls but no difference, and commit() must
        // leave the file alone.
        registry::Batch batch(reg);
        batch.createKey("A").setValue("v", Value::dword(1));
        EXPECT_TRUE(batch.openKey("a"));
        batch.commit();
    }
    EXPECT_TRUE(sameFile()) << "nothing changed, nothing rewritten";
    {
        // Leaves its block without commit(), which drops the new key and its value. Inside the
        // block the two handles disagree on purpose: the batch finds A\B while reg, reading the
        // file, does not.
        registry::Batch batch(reg);
        batch.createKey("A\\B").setValue("w", Value::text("x"));
        EXPECT_TRUE(batch.openKey("a\\b")) << "the batch sees its own changes";
        EXPECT_FALSE(reg.openKey("A\\B")) << "the file does not, yet";
    }
    EXPECT_EQ(readFile(file()), before) << "no commit, no write";
    {
        // The same new key as before, now with a change to an existing value as well; a single
        // commit() carries both.
        registry::Batch batch(reg);
        batch.createKey("A\\B").setValue("w", Value::text("x"));
        batch.openKey("A")->setValue("v", Value::dword(2));
        batch.commit();
    }
    // A is changed where it stands, and the new section follows its parent.
    EXPECT_EQ(readFile(file()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:00000002\n\n[HKEY_CURRENT_USER\\A\\B]\n\"w\"=\"x\"\n\n");

    // A batch that is made and dropped must not repair this file: the bad text stays under its
    // name and nothing is kept aside.
    replaceFile(file(), "not a registry\n");
    { registry::Batch batch(reg); }
    EXPECT_EQ(readFile(file()), "not a registry\n");
    EXPECT_TRUE(keptAsideIn(folder()).empty());
    {
        registry::Batch batch(reg);
        EXPECT_FALSE(batch.openKey("A"));
        // No key was made in this batch, yet there is something to write: the unreadable file
        // makes way for an empty store, which is the bare header.
        batch.commit();
    }
    EXPECT_EQ(readFile(file()), "REGEDIT4\n\n");
    // Asserted because the next line dereferences the first name, which an empty set does not
    // have.
    ASSERT_EQ(keptAsideIn(folder()).size(), 1u);
    EXPECT_EQ(readFile(folder() / *keptAsideIn(folder()).begin()), "not a registry\n");
}

// Each key line used to search every key before it. A read must cost about the file's size.
TEST(RegistryScale, AReadTakesTimeInProportionToTheFileSize) {
    // The large file has 32 times the keys, 32000 against 1000. Work in proportion to size grows
    // about 32 times; comparing each key with those before it would grow about 1024 times, far
    // enough apart to tell under a noisy clock.
    constexpr int kSmall = 1000;
    constexpr int kScale = 32;
    TempDir dir;
    const fs::path file = dir / "registry.reg";
    // Both texts are built once beforehand, so switching sizes only means writing a file.
    const std::string small = registry_testing::foreignKeys(kSmall);
    const std::string large = registry_testing::foreignKeys(kSmall * kScale);
    // The first function puts the small or large file in place, the second is the read being
    // judged. It makes a new Registry each time and looks up one value, so the cost seen is that
    // of reading the file and not of many lookups.
    const auto scaling = registry_testing::measureScaling(
        [&](bool isLarge) { writeFile(file, isLarge ? large : small); },
        [&] { return Registry(file).readText("SOFTWARE\\Vendor001\\Product000001", "Setting").has_value(); },
        kScale);
    EXPECT_TRUE(scaling.linear) << kSmall << " keys: " << scaling.small << " s; " << kSmall * kScale
                                << " keys: " << scaling.large << " s";
}
