// A file holding what Quillory did not make is not Quillory's: refused at open, so that its
// author's statements never run at a save; every connection is defensive. A look says what
// is there; a repair keeps a copy and drops the triggers. The UIDs that a missing UID
// trigger left behind are mended at open.

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/database.h"
#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/data/recordset.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using data_tests::DataFolder;
using data_tests::failureOf;
using data_tests::RawFile;

// One insert into the public table is enough to empty the personal one, so the personal rows show
// whether this trigger ever ran.
const char* const kEmptiesPersonal = "CREATE TRIGGER t AFTER INSERT ON reminder BEGIN DELETE FROM personal; END";
// Counts for ever, holding the write lock.
const char* const kSpins =
    "CREATE TRIGGER spin AFTER INSERT ON reminder BEGIN SELECT count(*) FROM "
    "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n); END";

// Gives the names of the file's schema entries of one type, sorted by name so that an expected
// list doesn't depend on the order they were made in. The type is pasted into the SQL unescaped,
// so pass plain words such as "trigger" or "view" only.
std::vector<std::string> schemaOf(const fs::path& file, const std::string& type) {
    return RawFile(file).rows("SELECT name FROM sqlite_master WHERE type='" + type + "' ORDER BY name");
}

// A save of the records window: one row added to the public table.
void addOneRow(const data::Connection& connection) {
    // An insert into reminder is just what the triggers kEmptiesPersonal and kSpins wait for, so
    // this row would set them off on a connection that had let them in.
    data::Recordset rs;
    rs.open("Select * from reminder", connection);
    rs.addNew();
    rs.setField(0, data::Value("77"));
    rs.setField(1, data::Value("NEW"));
    rs.update();
}

// With trusted_schema off, SQLite doesn't let triggers and views call functions that aren't marked
// harmless. Defensive mode stops plain SQL from writing to sqlite_master. Both are settings of a
// connection, not of the file, so they have to be made at each open.
TEST(Connections, AreDefensiveAndTrustNoSchema) {
    const DataFolder f;
    const std::shared_ptr<data::Database> db = data::Database::open(f.database());
    data::Statement trusted(*db, "PRAGMA trusted_schema");
    ASSERT_TRUE(trusted.step());
    EXPECT_EQ(trusted.integer(0), 0);
    db->execute("PRAGMA writable_schema=ON");  // a defensive connection passes it over
    // Setting sql to itself would leave the schema as it was even if the write went through, so
    // what is tested is the refusal alone.
    EXPECT_THROW(db->execute("UPDATE sqlite_master SET sql=sql WHERE name='reminder'"), data::Error);
}

// Each case changes a fresh file and then opens it. A refused file must fail with kCannotOpen, and
// an accepted one must also take a save. Either way the three personal rows have to be there at
// the end.
TEST(ForeignSchema, AFileWithWhatQuilloryDidNotMakeIsNotOpened) {
    const struct {
        const char* name;
        // Runs before the connection under test opens the file, because the schema is judged at
        // open.
        std::function<void(const DataFolder&)> arrange;
        bool refused;
    } cases[] = {
        {"the delivered file", [](const DataFolder&) {}, false},
        {"a trigger that empties the personal table", [](const DataFolder& f) { f.exec(kEmptiesPersonal); }, true},
        {"a trigger that never ends", [](const DataFolder& f) { f.exec(kSpins); }, true},
        {"a trigger named as Quillory's own",
         [](const DataFolder& f) {
             // The name is one Quillory uses itself but the body isn't, so a check by name alone
             // would let it in. It fires on a delete, which this test never makes, so only the
             // refusal at open can show that it was noticed.
             f.exec("CREATE TRIGGER quillory_uid_forget_reminder AFTER DELETE ON reminder BEGIN DELETE FROM personal; END");
         },
         true},
        {"a view", [](const DataFolder& f) { f.exec("CREATE VIEW everyone AS SELECT * FROM reminder"); }, true},
        {"the public table of another shape", [](const DataFolder& f) { f.exec("ALTER TABLE reminder ADD COLUMN x"); },
         true},
        {"the personal table a view",
         [](const DataFolder& f) { f.exec("ALTER TABLE personal RENAME TO p2; CREATE VIEW personal AS SELECT * FROM p2"); },
         true},
        // Neither runs anything at a save.
        {"an index of the user's", [](const DataFolder& f) { f.exec("CREATE INDEX byName ON reminder (Name)"); }, false},
        {"a table of the user's", [](const DataFolder& f) { f.exec("CREATE TABLE notes (text TEXT)"); }, false},
        {"the UIDs of an export",
         [](const DataFolder& f) {
             // Quillory's own code makes the UIDs here, together with the table and triggers that
             // go with them. The next open has to know these as its own, or a file would be locked
             // out after its first export.
             const data::Connection connection = f.connect();
             for (const char* table : {"reminder", "personal"}) data::ContactTable(connection, table).giveEveryRowAUid();
         },
         false},
        {"the cards an import keeps",
         [](const DataFolder& f) {
             const data::Connection connection = f.connect();
             for (const char* table : {"reminder", "personal"}) {
                 data::ContactTable contacts(connection, table);
                 // The write is begun before the card is kept, and commit has to come last for the
                 // UID and the card to stay in the file.
                 data::TableWrite write(contacts);
                 contacts.keepCard(contacts.uidOrNew(contacts.lastRow()), "card", "");
                 write.commit();
             }
         },
         false},
        {"a trigger named as Quillory's kept cards' own",
         [](const DataFolder& f) {
             // As with the UID trigger above, the name is right and the body is foreign. It also
             // waits for a delete, so addOneRow would not give it away.
             f.exec("CREATE TRIGGER quillory_kept_forget_reminder BEFORE DELETE ON reminder BEGIN DELETE FROM personal; END");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolder f;
        // Gives the personal table the rows 1|N1, 2|N2 and 3|N3, which the end of the loop expects
        // to find unchanged.
        f.seed(1, 3, "personal");
        c.arrange(f);
        data::Connection connection(f.registryFile());
        // failureOf gives an empty optional when nothing is thrown, so one comparison covers both
        // the refused and the accepted files.
        ASSERT_EQ(failureOf([&] { connection.open(data_tests::connectionString()); }),
                  c.refused ? std::optional<data::ErrorNumber>(data::kCannotOpen) : std::nullopt);
        // A refused connection never opened, so there is nothing to save through.
        if (!c.refused) addOneRow(connection);
        EXPECT_EQ(f.contents("personal"), (std::vector<std::string>{"1|N1", "2|N2", "3|N3"}));
    }
}

// Today's and earlier programs made the UID table for one contact table and its trigger
// only: the other table's deleted rows kept their UIDs.
struct UidsLeftBehind : ::testing::Test {
    DataFolder f;
    // The order matters: giving reminder its UIDs makes the quillory_uid table that the inserts
    // below need, and a trigger for reminder alone. The personal UIDs are then written by plain
    // SQL, which leaves that table without its trigger.
    UidsLeftBehind() {
        f.seed(1, 3, "personal");
        data::ContactTable(f.connect(), "reminder").giveEveryRowAUid();
        // The three live rows get kept-1, kept-2 and kept-3, which mending must not touch. Row 99
        // matches no personal row, so its UID is the one left behind.
        f.exec("INSERT INTO quillory_uid (tbl, row, uid) SELECT 'personal', rowid, 'kept-' || RecNo FROM personal;"
               "INSERT INTO quillory_uid (tbl, row, uid) VALUES ('personal', 99, 'of-a-deleted-row')");
    }
    std::vector<std::string> uids() const {
        return RawFile(f.database()).rows("SELECT uid FROM quillory_uid WHERE tbl='personal' ORDER BY uid");
    }
};

// Opening does two things here: it makes the missing personal trigger and takes out the UID of row
// 99. The delete at the end then shows that the new trigger works.
TEST_F(UidsLeftBehind, AreMendedAtOpen) {
    const data::Connection connection = f.connect();
    EXPECT_EQ(schemaOf(f.database(), "trigger"),
              (std::vector<std::string>{"quillory_uid_forget_personal", "quillory_uid_forget_reminder"}));
    EXPECT_EQ(uids(), (std::vector<std::string>{"kept-1", "kept-2", "kept-3"}));
    data::Recordset rs;
    rs.open("Select * from personal", connection);
    rs.remove();  // the records window's Delete
    // The recordset stood on its first row, RecNo 1, so kept-1 is the UID that goes with it.
    EXPECT_EQ(uids(), (std::vector<std::string>{"kept-2", "kept-3"}));
}

// The foreign trigger and view would have the file refused at open, so both the look and the
// repair work from the file's path and not from a connection.
TEST_F(UidsLeftBehind, AreFoundByALookAndMendedByARepair) {
    f.exec(kEmptiesPersonal);
    f.exec("CREATE VIEW everyone AS SELECT * FROM reminder");
    data::FileCheck found = data::checkDatabaseFile(f.database());
    // Foreign entries don't make the file someone else's: notOurs is kept for a file that Quillory
    // doesn't recognise at all.
    EXPECT_FALSE(found.notOurs);
    // Quillory's own reminder trigger isn't counted. The checks below go by position, so the
    // trigger has to be listed before the view.
    ASSERT_EQ(found.foreign.size(), 2u);
    EXPECT_EQ(found.foreign[0].type, "trigger");
    EXPECT_EQ(found.foreign[0].name, "t");
    EXPECT_EQ(found.foreign[0].table, "reminder");
    EXPECT_EQ(found.foreign[1].type, "view");
    EXPECT_EQ(found.foreign[1].name, "everyone");
    // There is one entry for each table with stray UIDs, and its count is of the UIDs: here
    // personal, with the one of row 99.
    ASSERT_EQ(found.uidsLeft.size(), 1u);
    EXPECT_EQ(found.uidsLeft[0].table, "personal");
    EXPECT_EQ(found.uidsLeft[0].count, 1);
    EXPECT_FALSE(found.sound());
    EXPECT_EQ(uids().size(), 4u) << "a look changes nothing";

    const fs::path copy = f.folder() / "address.mdb.copy";
    const data::RepairDone done = data::repairDatabaseFile(f.database(), copy);
    // Only the trigger is dropped. The view is left in the file, and the look after the repair
    // still reports it.
    ASSERT_EQ(done.dropped.size(), 1u);
    EXPECT_EQ(done.dropped[0].name, "t");
    ASSERT_EQ(done.mended.size(), 1u);
    EXPECT_EQ(done.mended[0].count, 1);
    EXPECT_EQ(schemaOf(f.database(), "trigger"),
              (std::vector<std::string>{"quillory_uid_forget_personal", "quillory_uid_forget_reminder"}));
    EXPECT_EQ(schemaOf(f.database(), "view"), std::vector<std::string>{"everyone"});
    EXPECT_EQ(uids(), (std::vector<std::string>{"kept-1", "kept-2", "kept-3"}));

    // The copy is the file as it was.
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    // The mask leaves out the file type bits. What remains must be read and write for the owner
    // only, as the copy holds the same contacts as the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The foreign trigger, the missing personal trigger and all four UIDs show that the copy was
    // taken before the repair changed anything.
    EXPECT_EQ(schemaOf(copy, "trigger"), (std::vector<std::string>{"quillory_uid_forget_reminder", "t"}));
    EXPECT_EQ(RawFile(copy).rows("SELECT count(*) FROM quillory_uid WHERE tbl='personal'"), std::vector<std::string>{"4"});

    found = data::checkDatabaseFile(f.database());
    ASSERT_EQ(found.foreign.size(), 1u);
    EXPECT_EQ(found.foreign[0].type, "view");
    EXPECT_TRUE(found.uidsLeft.empty());

    // A second repair does not replace the copy kept.
    const std::string before = RawFile(copy).rows("SELECT group_concat(name) FROM sqlite_master")[0];
    EXPECT_EQ(failureOf([&] { data::repairDatabaseFile(f.database(), copy); }), data::kCannotOpen);
    EXPECT_EQ(RawFile(copy).rows("SELECT group_concat(name) FROM sqlite_master")[0], before);
}

// Without its quillory_database table the file isn't recognised. The repair has to refuse it
// before making the copy, or a stray file would be left in the folder.
TEST(Repair, LeavesAFileThatIsNoneOfOursAlone) {
    const DataFolder f;
    f.exec("DROP TABLE quillory_database");
    EXPECT_TRUE(data::checkDatabaseFile(f.database()).notOurs);
    EXPECT_EQ(failureOf([&] { data::repairDatabaseFile(f.database(), f.folder() / "copy"); }), data::kCannotOpen);
    EXPECT_FALSE(fs::exists(f.folder() / "copy"));
}

}  // namespace
