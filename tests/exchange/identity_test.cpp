// The UID a contact carries out stays with its row: through a new record number, not past
// the row's deletion; and a vdir export touches only the files of contacts that changed.

#include "tests/exchange/exchange_fixture.h"

#include "common/data/deleted_records.h"
#include "common/data/recordset.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace exchange_tests {
namespace {

namespace fs = std::filesystem;
using exchange::Format;

std::vector<std::string> row(const std::string& recNo, const std::string& name) {
    return {recNo, name, "1980-01-01", "46", "MALE", "", "", "", "", "", "", "No Webpage", "Mr."};
}

std::vector<std::string> uids(const std::string& cards) {
    std::vector<std::string> out;
    for (std::size_t at = cards.find("\r\nUID:"); at != std::string::npos; at = cards.find("\r\nUID:", at + 1))
        out.push_back(cards.substr(at + 6, cards.find("\r\n", at + 6) - at - 6));
    return out;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

// Through the window's own cursor: the first row that has `recNo`.
void onRowOf(data::Connection& connection, const std::string& recNo, const std::function<void(data::Recordset&)>& act) {
    data::Recordset rs;
    rs.open("Select * from reminder", connection);
    while (!rs.eof() && rs.field(0).text() != recNo) rs.moveNext();
    ASSERT_FALSE(rs.eof()) << recNo;
    act(rs);
}

struct Identity : ::testing::Test, ExchangeFixture {
    Identity() {
        source.add(row("1", "ONE"));
        source.add(row("2", "TWO"));
        source.add(row("3", "THREE"));
    }
};

TEST_F(Identity, ANewRecordNumberKeepsTheUid) {
    const std::vector<std::string> before = uids(exported(source.table(), Format::VCard));
    onRowOf(source.connection(), "2", [](data::Recordset& rs) {
        rs.setField(0, data::Value("22"));
        rs.update();
    });
    EXPECT_EQ(uids(exported(source.table(), Format::VCard)), before);
}

TEST_F(Identity, ADeletedRowTakesItsUidAlong) {
    const std::vector<std::string> before = uids(exported(source.table(), Format::VCard));
    onRowOf(source.connection(), "3", [](data::Recordset& rs) { rs.remove(); });
    source.add(row("4", "FOUR"));  // may well get the deleted row's id
    const std::vector<std::string> after = uids(exported(source.table(), Format::VCard));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
}

TEST_F(Identity, AnImportedUidComesBackOut) {
    imported(target.table(), "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:abc\r\nFN:X\r\nEND:VCARD\r\n");
    EXPECT_EQ(uids(exported(target.table(), Format::VCard)), std::vector<std::string>{"urn:uuid:abc"});
}

// A later card of the same file with a UID already taken replaces the row that took it,
// whether or not its record number is free.
TEST_F(Identity, ACardWhoseUidCameEarlierInTheFileReplacesThatRow) {
    const auto card = [](const std::string& uid, const std::string& name, const std::string& recNo) {
        return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:;;;Mr.;\r\n" +
               (recNo.empty() ? std::string() : "X-QUILLORY-RECNO:" + recNo + "\r\n") + "END:VCARD\r\n";
    };
    const exchange::Summary summary =
        imported(target.table(), card("same", "FIRST", "") + card("same", "SECOND", "") + card("other", "THIRD", "7") +
                                     card("other", "FOURTH", "9") + card("same", "FIFTH", "7"));
    EXPECT_EQ(summary.added, 2) << exchange::importReport(summary);
    EXPECT_EQ(summary.updated, 3);
    const Rows rows = target.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{rows[0][0], rows[0][1], rows[1][0], rows[1][1]}),
              (std::vector<std::string>{"7", "FIFTH", "9", "FOURTH"}));
    EXPECT_EQ(uids(exported(target.table(), Format::VCard)), (std::vector<std::string>{"same", "other"}));
    EXPECT_TRUE(data::DeletedRecords(target.connection(), "reminder").list().empty())
        << "rows this import added and wrote again were never the user's to keep";
}

// Cards are read ahead in batches: a card whose UID came several batches earlier still
// replaces that row, and its kept part replaces the one kept before.
TEST_F(Identity, ACardWhoseUidCameBatchesEarlierReplacesThatRow) {
    constexpr int kCards = 1'000;
    std::string cards;
    const auto card = [&](const std::string& uid, const std::string& name, const std::string& note) {
        cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:;;;Mr.;\r\n" +
                 (note.empty() ? std::string() : "NOTE:" + note + "\r\n") + "END:VCARD\r\n";
    };
    card("u0", "FIRST", "early note");
    for (int i = 1; i < kCards; ++i) card("u" + std::to_string(i), "PERSON", "");
    card("u0", "LAST", "late note");
    const exchange::Summary summary = imported(target.table(), cards);
    EXPECT_EQ(summary.added, kCards) << exchange::importReport(summary);
    EXPECT_EQ(summary.updated, 1);
    const Rows rows = target.rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCards));
    EXPECT_EQ(rows[0][1], "LAST");
    const std::optional<std::string> kept = target.table().keptCard("u0");
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("late note"), std::string::npos) << *kept;
    EXPECT_EQ(kept->find("early note"), std::string::npos) << *kept;
}

// What a card overwrites can be brought back: the stored row is kept as a deleted record
// would be, and restored beside the updated one.
TEST_F(Identity, ARowACardOverwritesIsKeptAndComesBack) {
    imported(target.table(), "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u1\r\nFN:BEFORE\r\nX-QUILLORY-RECNO:5\r\nEND:VCARD\r\n");
    const exchange::Summary summary =
        imported(target.table(), "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u1\r\nFN:AFTER\r\nX-QUILLORY-RECNO:5\r\nEND:VCARD\r\n");
    EXPECT_EQ(summary.updated, 1) << exchange::importReport(summary);
    data::DeletedRecords kept(target.connection(), "reminder");
    const std::vector<data::DeletedRecord> listed = kept.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].columns[1].text(), "BEFORE");
    EXPECT_EQ(listed[0].uid, "u1");
    const data::Restored back = kept.restore(listed[0].id);
    EXPECT_EQ(back.recNo, 6);
    const Rows rows = target.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{rows[0][1], rows[1][1]}), (std::vector<std::string>{"AFTER", "BEFORE"}));
}

TEST_F(Identity, AVdirExportRewritesOnlyWhatChangedAndRemovesOnlyOurDeletedCards) {
    const fs::path cards = dir / "cards";
    EXPECT_EQ(exchange::exportVdir(source.table(), cards, options()).written, 3);
    { std::ofstream(cards / "from-the-server.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:from-the-server\r\nFN:Kept\r\nEND:VCARD\r\n"; }
    { std::ofstream(cards / "displayname") << "Contacts"; }

    onRowOf(source.connection(), "1", [](data::Recordset& rs) {
        rs.setField(8, data::Value("PUNE"));
        rs.update();
    });
    exchange::Summary summary = exchange::exportVdir(source.table(), cards, options());
    EXPECT_EQ(summary.read, 3);
    EXPECT_EQ(summary.written, 1);
    EXPECT_EQ(summary.removed, 0);

    const std::set<std::string> before = filesIn(cards);
    onRowOf(source.connection(), "2", [](data::Recordset& rs) { rs.remove(); });
    summary = exchange::exportVdir(source.table(), cards, options());
    EXPECT_EQ(summary.written, 0);
    EXPECT_EQ(summary.removed, 1);
    const std::set<std::string> after = filesIn(cards);
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(after.count("from-the-server.vcf"), 1u);
    EXPECT_EQ(after.count("displayname"), 1u);
}

TEST_F(Identity, AUidThatIsNoPlainFileNameStaysInsideTheVdir) {
    imported(target.table(), "BEGIN:VCARD\r\nUID:../../escape\r\nFN:A\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nUID:.hidden\r\nFN:B\r\nEND:VCARD\r\n");
    const fs::path cards = dir / "cards";
    exchange::exportVdir(target.table(), cards, options());
    const std::set<std::string> names = filesIn(cards);
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_NE(name.front(), '.');
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / "escape.vcf"));
    ExchangeFixture back;
    EXPECT_EQ(exchange::importVdir(back.target.table(), cards, options()).added, 2);
}

// The UID table made for the public table first: the personal table's UIDs still go with
// their rows. A personal backup, deleted from in the window and imported again, brings back
// the row deleted, whether its row id went to a new contact meanwhile or not.
std::vector<std::string> namesOf(data::ContactTable& table) {
    std::vector<std::string> out;
    table.forEachRow([&](std::int64_t, const std::vector<data::Value>& columns, const std::string&) {
        out.push_back(columns[1].text());
    });
    return out;
}

void addFive(data::ContactTable& table) {
    for (const char* name : {"ANNA", "BELA", "CARL", "DORA", "EMIL"}) {
        const std::vector<std::string> columns = row(std::to_string(table.rowCount() + 1), name);
        table.insert(std::vector<data::Value>(columns.begin(), columns.end()));
    }
}

TEST(PersonalBackup, ComesBackWholeAfterADeleteAndAnAddNew) {
    const struct {
        const char* name;
        bool madeHere;  // the backup exported from this file, not imported into it from another
        bool addNew;    // a new contact after the Delete, on the deleted row's id
        std::vector<std::string> after;
    } cases[] = {
        {"exported from this file", true, false, {"ANNA", "BELA", "CARL", "DORA", "EMIL"}},
        {"imported from another file", false, false, {"ANNA", "BELA", "CARL", "DORA", "EMIL"}},
        {"imported, then an Add New", false, true, {"ANNA", "BELA", "CARL", "DORA", "FRED", "EMIL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeFixture f;  // target: the file the backup goes back into
        data::ContactTable personal(f.target.connection(), "personal");
        f.target.add(row("1", "ONE"));
        exported(f.target.table(), Format::VCard);  // the UID table, made for the public table
        std::string backup;
        if (c.madeHere) {
            addFive(personal);
            backup = exported(personal, Format::VCard);
        } else {
            data::ContactTable theirs(f.source.connection(), "personal");
            addFive(theirs);
            backup = exported(theirs, Format::VCard);
            imported(personal, backup);
        }
        {
            data::Recordset rs;
            rs.open("Select * from personal", f.target.connection());
            rs.moveLast();
            rs.remove();  // the records window's Delete
            if (c.addNew) {
                rs.addNew();
                const std::vector<std::string> fred = row("9", "FRED");
                for (int i = 0; i < 13; ++i) rs.setField(i, data::Value(fred[i]));
                rs.update();
            }
        }
        const exchange::Summary summary = imported(personal, backup);
        EXPECT_EQ(namesOf(personal), c.after);
        EXPECT_EQ(summary.added, 1) << exchange::importReport(summary);
        EXPECT_EQ(summary.updated, 0);
        EXPECT_EQ(summary.unchanged, 4);
    }
}

}  // namespace
}  // namespace exchange_tests
