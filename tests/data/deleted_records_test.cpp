// A row the cursor deletes is kept, with its UID, and comes back: with its number when that
// is free, else the next one; a table's deleted records are only ever seen through it.

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/recordset.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using data_tests::DataFolder;
using data_tests::failureOf;
using data_tests::RawFile;
using Rows = std::vector<std::string>;

// Each test starts with records 1 to 3 in reminder and 1 and 2 in personal, and a UID on
// reminder's record 2 alone. Changes go mostly through the shared connection, while f reads and
// writes the same file through separate handles, so its checks see only what has been committed.
class DeletedRecords : public testing::Test {
protected:
    void SetUp() override {
        f.seed(1, 3);
        f.seed(1, 2, "personal");
        data::ContactTable table(connection, "reminder");
        table.begin();
        // UIDs hang on the row and not on the RecNo, so the number is first turned into its row.
        // The lookup result is dereferenced unchecked, which holds because seed has just added
        // record 2.
        table.setUid(*table.rowOfRecNo(2), "uid-of-2");
        table.commit();
    }

    // Deletes the row with `recNo` as the records window's Delete does.
    void deleteRecord(int recNo, const char* table = "reminder") {
        // Field 0 is RecNo, the first column. The loop has no test for the end of the rows, so
        // recNo must be present in the table.
        data::Recordset rs;
        rs.open(std::string("Select * from ") + table, connection);
        while (rs.field(0).number() != recNo) rs.moveNext();
        rs.remove();
    }

    Rows uids() { return RawFile(f.database()).rows("SELECT row, uid FROM quillory_uid WHERE tbl='reminder' ORDER BY row"); }

    // Must stay declared before connection, whose initializer calls f.connect(). Members are
    // destroyed in reverse order, so the connection goes before the folder it works in.
    DataFolder f;
    data::Connection connection = f.connect();
};

TEST_F(DeletedRecords, ADeleteKeepsTheRowAndItsUidAndARestoreBringsThemBack) {
    // Record 2 goes last, so the one with the UID is the newest and heads the list.
    deleteRecord(3);
    deleteRecord(2);
    EXPECT_EQ(f.contents(), (Rows{"1|N1"})) << "the table loses the row as before";
    EXPECT_EQ(uids(), Rows{}) << "the trigger drops the UID of the deleted row";

    data::DeletedRecords deleted(connection, "reminder");
    const std::vector<data::DeletedRecord> listed = deleted.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].columns[1].text(), "N2") << "newest first";
    EXPECT_EQ(listed[0].uid, "uid-of-2");
    EXPECT_EQ(listed[1].columns[1].text(), "N3");
    EXPECT_EQ(listed[1].uid, "");
    EXPECT_TRUE(std::regex_match(listed[0].deletedAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << listed[0].deletedAt;
    // The 13 contact columns alone; the id, the time and the UID are separate members.
    EXPECT_EQ(listed[0].columns.size(), 13u);

    const data::Restored back = deleted.restore(listed[0].id);
    EXPECT_EQ(back.recNo, 2);
    EXPECT_TRUE(back.sameRecNo);
    EXPECT_TRUE(back.uidBack);
    EXPECT_EQ(f.contents(), (Rows{"1|N1", "2|N2"}));
    // Joining on rowid shows that the UID points at the row as it now stands, wherever the restore
    // put it; looking at quillory_uid alone would not show a link to a wrong row.
    EXPECT_EQ(RawFile(f.database()).rows("SELECT uid FROM quillory_uid AS u JOIN reminder AS r ON u.row=r.rowid "
                                         "WHERE u.tbl='reminder' AND r.RecNo=2"),
              Rows{"uid-of-2"});
    EXPECT_EQ(deleted.list().size(), 1u) << "a restored record is no longer among the deleted";
    EXPECT_EQ(failureOf([&] { deleted.restore(listed[0].id); }), data::kNoCurrentRow);
}

// After the largest number a table can hold there is no next one to give: the import's rule.
TEST_F(DeletedRecords, ARestoreAfterTheLargestNumberIsRefusedAndKeepsTheRecord) {
    deleteRecord(2);
    // With 2 taken, the restore needs the number after the highest, and 9223372036854775807 is the
    // largest signed 64-bit integer, so there is none. Without NEW the record would simply get its
    // own number back.
    f.exec("INSERT INTO reminder (RecNo, Name) VALUES (2, 'NEW'), (9223372036854775807, 'LAST')");
    data::DeletedRecords deleted(connection, "reminder");
    const std::int64_t id = deleted.list().at(0).id;
    EXPECT_EQ(failureOf([&] { deleted.restore(id); }), data::kIntegrityViolation);
    EXPECT_EQ(f.contents(), (Rows{"1|N1", "3|N3", "2|NEW", "9223372036854775807|LAST"})) << "the table as it was";
    EXPECT_EQ(deleted.list().size(), 1u) << "the record stays among the deleted";
}

TEST_F(DeletedRecords, ANumberOrUidTakenMeanwhileGivesTheNextNumberAndNoUid) {
    deleteRecord(2);
    // The highest number is now 7, so the record returns as 8. The free number 4 is not used: next
    // means after the highest, not the first gap.
    f.exec("INSERT INTO reminder (RecNo, Name) VALUES (2, 'NEW'), (7, 'N7')");
    {
        data::ContactTable table(connection, "reminder");
        table.begin();
        // Gives the deleted record's UID to another row, so that bringing it back would put one
        // UID on two rows.
        table.setUid(*table.rowOfRecNo(7), "uid-of-2");
        table.commit();
    }
    data::DeletedRecords deleted(connection, "reminder");
    const data::Restored back = deleted.restore(deleted.list().at(0).id);
    EXPECT_EQ(back.recNo, 8);
    EXPECT_FALSE(back.sameRecNo);
    EXPECT_FALSE(back.uidBack);
    EXPECT_EQ(f.contents(), (Rows{"1|N1", "3|N3", "2|NEW", "7|N7", "8|N2"}));
}

TEST_F(DeletedRecords, PersonalOnesAreNeverSeenThroughThePublicTable) {
    deleteRecord(1, "personal");
    data::DeletedRecords ofPublic(connection, "reminder");
    data::DeletedRecords ofPersonal(connection, "personal");
    EXPECT_TRUE(ofPublic.list().empty());
    const std::vector<data::DeletedRecord> personal = ofPersonal.list();
    ASSERT_EQ(personal.size(), 1u);
    // The id does exist, but through the other table it fails with the same number as an id that
    // has already been restored. Neither refused call may harm the record, which ofPersonal still
    // has to find below.
    EXPECT_EQ(failureOf([&] { ofPublic.restore(personal[0].id); }), data::kNoCurrentRow);
    EXPECT_EQ(failureOf([&] { ofPublic.removeForGood(personal[0].id); }), data::kNoCurrentRow);
    ofPersonal.removeForGood(personal[0].id);
    EXPECT_TRUE(ofPersonal.list().empty());
    // Removing for good affects the deleted record only; the table keeps the row it had left.
    EXPECT_EQ(f.contents("personal"), (Rows{"2|N2"}));
}

// Slices follow one another newest first, skip the other table's records between them, and
// end with a short one.
TEST_F(DeletedRecords, SlicesGoOnFromTheOneBeforeAndSkipTheOtherTable) {
    // Deleted in rising order, so newest first means 3, 2, 1. The first test deletes 3 before 2
    // and expects 2 first; together they rule out a list sorted by number.
    deleteRecord(1);
    deleteRecord(1, "personal");
    deleteRecord(2);
    deleteRecord(3);
    data::DeletedRecords deleted(connection, "reminder");
    const auto names = [](const std::vector<data::DeletedRecord>& records) {
        Rows out;
        for (const data::DeletedRecord& r : records) out.push_back(r.columns[1].text());
        return out;
    };
    const std::vector<data::DeletedRecord> first = deleted.list(std::nullopt, 2);
    EXPECT_EQ(names(first), (Rows{"N3", "N2"}));
    // The id of the last record seen marks where to go on. After N2 comes the personal record,
    // which must not use up a place in the slice, and then N1.
    const std::vector<data::DeletedRecord> second = deleted.list(first.back().id, 2);
    EXPECT_EQ(names(second), Rows{"N1"});
    EXPECT_TRUE(deleted.list(second.back().id, 2).empty());
    // A limit of 0 means no records, not no limit.
    EXPECT_TRUE(deleted.list(std::nullopt, 0).empty());
}

TEST_F(DeletedRecords, AFileWithoutTheTableGetsItAtTheFirstDeleteAndStillOpens) {
    const auto hasTable = [&] {
        return RawFile(f.database()).rows("SELECT count(*) FROM sqlite_master WHERE name='quillory_deleted'");
    };
    EXPECT_EQ(hasTable(), Rows{"0"});
    // With no table to read yet, the list is empty rather than an error.
    EXPECT_TRUE(data::DeletedRecords(connection, "reminder").list().empty());
    deleteRecord(1);
    EXPECT_EQ(hasTable(), Rows{"1"});
    const data::Connection again = f.connect();  // the open check takes the table as ours
    EXPECT_EQ(data::DeletedRecords(again, "reminder").list().size(), 1u);
}

// What the contact table itself removes or overwrites (a sync's delete, an import's update)
// is kept the same way; a row taken back in the transaction that added it is not.
TEST_F(DeletedRecords, TheTablesRemovalsAndOverwritesAreKeptButNotARowTakenBack) {
    data::ContactTable table(connection, "reminder");
    {
        data::TableWrite write(table);
        // The values stand in column order, RecNo and Name first, 13 in all. Number 2 is kept on
        // purpose: it makes the old version's number taken when that version is restored below.
        table.replace(*table.rowOfRecNo(2), {data::Value(std::int64_t{2}), data::Value(std::string("NEW 2")), {}, {}, {},
                                             {}, {}, {}, {}, {}, {}, {}, {}});
        table.remove(*table.rowOfRecNo(3));
        const std::int64_t added = table.insert({data::Value(std::int64_t{9}), data::Value(std::string("N9")), {}, {}, {},
                                                 {}, {}, {}, {}, {}, {}, {}, {}});
        // Row 9 was never committed, so nothing of it is to be kept; it must show up neither in
        // the table nor among the deleted.
        table.takeBack(added);
        write.commit();
    }
    EXPECT_EQ(f.contents(), (Rows{"1|N1", "2|NEW 2"}));
    data::DeletedRecords deleted(connection, "reminder");
    const std::vector<data::DeletedRecord> listed = deleted.list();
    // Two and not three: replace kept the old N2, remove kept N3, and takeBack kept nothing. N3
    // comes first because it was removed after the overwrite.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].columns[1].text(), "N3");
    EXPECT_EQ(listed[1].columns[1].text(), "N2") << "the row as it was before it was overwritten";
    EXPECT_EQ(listed[1].uid, "uid-of-2");

    // Number 2 is in use and is also the highest left, since N3 is gone, so the old version comes
    // back as 3 beside the new one.
    const data::Restored old = deleted.restore(listed[1].id);
    EXPECT_FALSE(old.sameRecNo) << "its number is the overwritten row's";
    EXPECT_FALSE(old.uidBack) << "the overwritten row keeps the UID";
    EXPECT_EQ(f.contents(), (Rows{"1|N1", "2|NEW 2", "3|N2"}));
}

}  // namespace

namespace {

// A kept card lives as long as its row: a delete drops it (the trigger), the deleted record
// keeps it, and a restore with the UID brings it back; the file still opens as Quillory's.
TEST_F(DeletedRecords, AKeptCardGoesWithItsRowAndComesBackWithIt) {
    const auto cards = [&] { return RawFile(f.database()).rows("SELECT tbl, uid, card FROM quillory_kept ORDER BY uid"); };
    {
        data::ContactTable table(connection, "reminder");
        data::TableWrite write(table);
        table.keepCard("uid-of-2", "card of 2", "");
        write.commit();
    }
    {
        data::ContactTable personal(connection, "personal");
        data::TableWrite write(personal);
        // A card is kept under a UID, and the fixture gave personal's records none, so one is made
        // here. This card is the control: deleting from reminder must leave it in place.
        personal.keepCard(personal.uidOrNew(*personal.rowOfRecNo(1)), "card of personal 1", "");
        write.commit();
    }
    EXPECT_EQ(data::ContactTable(connection, "reminder").keptCard("uid-of-2"), "card of 2");
    deleteRecord(2);
    EXPECT_EQ(cards().size(), 1u) << "only the personal one is left";
    EXPECT_EQ(data::ContactTable(connection, "reminder").keptCard("uid-of-2"), std::nullopt);

    const data::Connection again = f.connect();  // the open check takes the triggers as ours
    data::DeletedRecords deleted(again, "reminder");
    const data::Restored back = deleted.restore(deleted.list().front().id);
    // Asserted rather than expected, because the card is looked up by UID and the next check would
    // mean nothing without it.
    ASSERT_TRUE(back.uidBack);
    EXPECT_EQ(data::ContactTable(again, "reminder").keptCard("uid-of-2"), "card of 2");

    data::ContactTable table(again, "reminder");
    data::TableWrite write(table);
    // Replaces the card that the restore has just brought back, so the nullopt below comes from
    // this call and not from a card that was missing anyway.
    table.keepCard("uid-of-2", "", "");
    write.commit();
    EXPECT_EQ(table.keptCard("uid-of-2"), std::nullopt) << "an empty card keeps nothing";
}

// Deleted records made before kept cards have no column for them: the first delete adds it.
TEST_F(DeletedRecords, ATableOfDeletedRecordsWithoutCardsGetsTheColumn) {
    // Builds the table by hand without the card column. The record's number 8 is free and lies
    // above 1 to 3, so a result of 8 shows its own number was kept; the next one would have been
    // 4.
    f.exec("CREATE TABLE quillory_deleted (id INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, deleted TEXT NOT NULL, "
           "uid TEXT, RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category);"
           "INSERT INTO quillory_deleted (tbl, deleted, uid, RecNo, Name) VALUES ('reminder', '2026-01-01T00:00:00Z', "
           "'old-uid', 8, 'OLD')");
    data::DeletedRecords before(connection, "reminder");
    EXPECT_EQ(before.restore(before.list().front().id).recNo, 8) << "restored without the column";
    // Comes after the restore above, because the delete is what adds the column and the restore
    // has to work without it.
    deleteRecord(2);
    EXPECT_EQ(RawFile(f.database()).rows("SELECT count(*) FROM pragma_table_info('quillory_deleted') WHERE name='card'"),
              Rows{"1"});
    data::DeletedRecords deleted(connection, "reminder");
    // OLD has left the list, so the front is record 2, stored after the column was added; its UID
    // must still come back.
    EXPECT_TRUE(deleted.restore(deleted.list().front().id).uidBack);
}

}  // namespace
