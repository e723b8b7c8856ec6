// Contacts found by what is typed: the matching rules, hostile text, and an index that
// follows every writer of the file and is built anew when it is not in step.

#include "common/data/connection.h"
#include "common/data/contact_finder.h"
#include "common/data/contact_table.h"
#include "common/data/database_file.h"
#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/recordset.h"
#include "exchange/exchange.h"
#include "exchange/sync.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using data_tests::DataFolder;
using data_tests::failureOf;
using data_tests::RawFile;
using RecNos = std::vector<std::int64_t>;

// RecNo, Name, Phone, Mobile, Address, City, Country, Email, Webpage.
constexpr const char* kRows =
    "INSERT INTO reminder (RecNo, Name, Phone, Mobile, Address, City, Country, Email, Webpage) VALUES "
    "(1, 'Anna Müller', '555-0100', '(0171) 234 5678', '12 Lindenstraße', 'Köln', 'Germany', 'anna.mueller@example.org',"
    " 'https://anna.example.net/blog'),"
    "(2, 'Bob Annaberg', '020 7946 0958', NULL, NULL, 'London', 'United Kingdom', 'bob@work.example', NULL),"
    "(3, 'Carla \"Q\" Smith-Jones', '+1 212 555 0199', NULL, 'NEAR 5th Avenue', 'New York', NULL, NULL, NULL),"
    "(4, 'Dmitri Ölberg', NULL, '0151-99887766', NULL, 'Zürich', NULL, NULL, NULL),"
    "(5, 'annabel lee', NULL, NULL, NULL, 'Annapolis', NULL, NULL, NULL)";

// Keeps the order of the result, so a comparison with expected numbers checks the ranking as well
// as which contacts were found.
RecNos recNosOf(const std::vector<data::FoundContact>& found) {
    RecNos out;
    for (const data::FoundContact& f : found) out.push_back(f.recNo);
    return out;
}

// A data folder of its own for each test, with the five rows of kRows in it. No find index exists
// yet when a test body starts, so a test can lay down an index of its own first, or let the first
// find make one.
class Find : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.exec(kRows), 0); }

    // The limit of 100 lies well above what the searches here match, so nothing is cut and an
    // expected list is the whole answer. Tests of the limit call findContacts themselves.
    RecNos found(const std::string& text) { return recNosOf(data::findContacts(connection, "reminder", text, 100)); }

    // Declared before the connection because the connection is opened from it. Members are
    // destroyed in reverse order, so the connection closes before its folder goes.
    DataFolder f;
    data::Connection connection = f.connect();
};

// One search and its answer. The expected numbers stand in rank order, not simply in record order,
// and `what` names the case when it fails.
struct Case {
    const char* what;
    std::string text;
    RecNos expected;
};

TEST_F(Find, EveryWordTypedStartsAWordOfAField) {
    // For "anna", the names of rows 1 and 5 start with it and come first by record number, while
    // in row 2 it starts only the second word, Annaberg, hence 1, 5, 2. "anna zurich" finds
    // nothing because Zürich stands in row 4 alone, which has no word starting with anna. "555"
    // starts a group of digits in the phones of rows 1 and 3, which rank alike and so go by record
    // number.
    const Case cases[] = {
        {"name start first, then a word of the name, then other fields", "anna", {1, 5, 2}},
        {"case and accents ignored", "ANNA MÜL", {1}},
        {"typed without the accent", "muller", {1}},
        {"a word within the name", "olberg", {4}},
        {"a prefix", "Dmi", {4}},
        {"not the middle of a word", "nna", {}},
        {"phone digits whatever the separators", "5550100", {1}},
        {"mobile digits", "015199887766", {4}},
        {"a number as written", "0151-99887766", {4}},
        {"a part of a number, ties by record number", "555", {1, 3}},
        {"a city", "koln", {1}},
        {"a country's second word", "kingdom", {2}},
        {"an address", "linden", {1}},
        {"an e-mail address", "anna.mueller", {1}},
        {"an e-mail's domain", "work", {2}},
        {"an e-mail as typed", "bob@work", {2}},
        {"a web page", "blog", {1}},
        {"several words, in any order and field", "london bob", {2}},
        {"every word must match", "anna zurich", {}},
        {"nothing matches", "zzz", {}},
        {"no words", "   ", {}},
        {"nothing typed", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.what << ": \"" << c.text << "\"";
}

TEST_F(Find, BetterRanksComeFirstAndTheLimitCutsTheWorst) {
    // Added out of record order: RecNo 9 before 7.
    ASSERT_EQ(f.exec("INSERT INTO reminder (RecNo, Name, City) VALUES (9, 'Kolner Dom', NULL), (7, 'Kolnisch Wasser', NULL),"
                     " (6, 'Zed Koln', 'Berlin')"), 0);
    // Case with a limit of its own, since found() always asks for 100.
    struct Limited {
        const char* what;
        std::string text;
        std::size_t limit;
        RecNos expected;
    };
    // For "koln", the names of 9 and 7 start with it, 6 has it as a later word of the name and 1
    // only as its city, which gives 7, 9, 6, 1. Within a rank the rows kept are sorted by record
    // number, but the cut comes before that sort: with a limit of 1, row 9 stays because it was
    // added first, although 7 would sort ahead of it.
    const Limited cases[] = {
        {"name start, word of the name, city", "koln", 10, {7, 9, 6, 1}},
        {"a cut within the last rank", "koln", 3, {7, 9, 6}},
        {"a cut between ranks", "koln", 2, {7, 9}},
        {"a cut within the first rank keeps the row added first", "koln", 1, {9}},
        {"the whole text starting the name", "kolnisch was", 10, {7}},
        {"each word starting a word of the name, in any order", "wasser kol", 10, {7}},
        {"a name word and a city", "zed berlin", 10, {6}},
        {"a word of the name before the same word elsewhere", "annapolis", 10, {5}},
        {"lower ranks only", "berlin", 10, {6}},
    };
    for (const Limited& c : cases)
        EXPECT_EQ(recNosOf(data::findContacts(connection, "reminder", c.text, c.limit)), c.expected)
            << c.what << ": \"" << c.text << "\" limit " << c.limit;
}

TEST_F(Find, TypedTextIsOnlyEverWordsToFind) {
    // Much of this text means something in the full-text query language, and here it must count as
    // plain words or as nothing. "name:anna" asks for a word starting with "name", which no row
    // has. "anna OR bob" also needs a word starting with "or": row 1 has one in example.org but no
    // bob, row 2 has bob and Annaberg but no such word, so the answer is empty.
    const Case cases[] = {
        {"a lone quote", "\"", {}},
        {"quotes around a word", "\"Q\"", {3}},
        {"a star", "*", {}},
        {"a column filter", "name:anna", {}},
        {"NEAR as a word", "NEAR", {3}},
        {"NEAR as a group", "NEAR(anna bob)", {}},
        {"OR as a word every row must hold", "anna OR bob", {}},
        {"a leading minus", "-anna", {1, 5, 2}},
        {"a lone bracket", ")", {}},
        {"a caret", "^", {}},
        {"a thousand characters", std::string(1000, 'a'), {}},
        {"six hundred words", [] {
             // The repeated text starts no name, so nobody gets the first rank. Rows 1, 2 and 5
             // each have a word of the name starting with "a" and go by record number, and row 3
             // follows through Avenue in its address. That is why 2 comes before 5 here, unlike in
             // the search for "anna".
             std::string many;
             for (int i = 0; i < 600; ++i) many += "a ";
             return many;
         }(),
         {1, 2, 5, 3}},
        {"bytes that are not UTF-8, read as windows-1252", "M\xfcller", {1}},
        {"stray bytes", "\xff\xfe\x80", {}},
    };
    for (const Case& c : cases) {
        // The comparison runs inside failureOf, so a search that throws a data error is reported
        // with its number under the case's name and the remaining cases still run.
        EXPECT_EQ(failureOf([&] { EXPECT_EQ(found(c.text), c.expected) << c.what; }), std::nullopt) << c.what;
    }
}

TEST_F(Find, AFoundContactCarriesWhatAListShowsAndTheLimitHolds) {
    // Three rows match "anna", so a limit of 2 leaves out row 2, the one of lower rank.
    const std::vector<data::FoundContact> found = data::findContacts(connection, "reminder", "anna", 2);
    // Asserted rather than expected, because the lines below index into the result.
    ASSERT_EQ(recNosOf(found), (RecNos{1, 5}));
    EXPECT_EQ(found[0].name, "Anna Müller");
    EXPECT_EQ(found[0].phone, "555-0100");
    EXPECT_EQ(found[0].mobile, "(0171) 234 5678");
    EXPECT_EQ(found[0].email, "anna.mueller@example.org");
    EXPECT_EQ(found[0].city, "Köln");
    // `row` is the rowid in the table, a different thing from the record number. Reading the name
    // back by that rowid through a separate raw connection shows that it leads to the right row.
    EXPECT_EQ(RawFile(f.database()).rows("SELECT Name FROM reminder WHERE rowid=" + std::to_string(found[0].row)),
              std::vector<std::string>{"Anna Müller"});
    EXPECT_EQ(recNosOf(data::ContactFinder(connection, "reminder").all()), (RecNos{1, 2, 3, 4, 5}));
}

TEST_F(Find, OnlyContactTablesAreFoundIn) {
    // The password table is in the file but holds no contacts, so it is refused with the same
    // error as a name that is not there. The index's own table is refused as well.
    EXPECT_EQ(failureOf([&] { data::ContactFinder(connection, "pass"); }), data::kTableNotFound);
    EXPECT_EQ(failureOf([&] { data::ContactFinder(connection, "quillory_find_reminder"); }), data::kTableNotFound);
    // Only reminder was filled, so a hit here would mean that personal's search read the other
    // table's index.
    EXPECT_EQ(recNosOf(data::findContacts(connection, "personal", "anna", 10)), RecNos{}) << "each table its own index";
}

TEST_F(Find, AnIndexMadeWithProgressIsTheSameIndex) {
    // Adds RecNo 100 to 12099, which is 12000 rows. With the five of the fixture that makes the
    // total of 12005 expected below.
    ASSERT_EQ(f.exec("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i+1 FROM n WHERE i < 12099) "
                     "INSERT INTO reminder (RecNo, Name, Phone) SELECT i, 'Person ' || i, '555-' || i FROM n"), 0);
    ASSERT_TRUE(data::findIndexToMake(connection, "reminder"));
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    data::makeFindIndex(connection, "reminder", [&](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); });
    // A first and a last report alone would be two. A third shows that progress was also told
    // between slices.
    ASSERT_GE(told.size(), 3u) << "twelve thousand rows come in slices";
    EXPECT_EQ(told.front(), std::make_pair(std::int64_t{0}, std::int64_t{12005}));
    EXPECT_EQ(told.back(), std::make_pair(std::int64_t{12005}, std::int64_t{12005}));
    EXPECT_FALSE(data::findIndexToMake(connection, "reminder"));
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
    // The digits of 555-1234 are matched as a prefix, so a record 12340 would match too. The
    // numbers end at 12099, which leaves a single answer.
    EXPECT_EQ(found("5551234"), RecNos{1234});
    EXPECT_EQ(found("anna"), (RecNos{1, 5, 2}));

    // Emptied first, so that whatever it holds afterwards can only come from the second call.
    told.clear();
    data::makeFindIndex(connection, "reminder", [&](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); });
    EXPECT_TRUE(told.empty()) << "nothing to do: nothing told";
}

TEST_F(Find, ManyChangedRowsAreTakenInWithProgress) {
    // Adds the records from `from` to `upto`, both included, and returns the result of the exec.
    auto addRows = [&](int from, int upto) {
        return f.exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i+1 FROM n WHERE i < " +
                      std::to_string(upto) + ") INSERT INTO reminder (RecNo, Name, Phone) SELECT i, 'Person ' || i, '555-' || i FROM n");
    };
    // 29000 rows, so that the 6000 added later are a small share of the table and are taken in as
    // changes. Were this number much smaller, the test could end up on the path that builds the
    // whole index anew.
    ASSERT_EQ(addRows(100, 29099), 0);
    data::makeFindIndex(connection, "reminder", [](std::int64_t, std::int64_t) {});
    ASSERT_EQ(addRows(40000, 45999), 0);  // noted, too few to build the index anew
    ASSERT_EQ(f.exec("INSERT INTO quillory_find_changed_reminder (row) VALUES ('not a row'), (NULL)"), 0);  // another writer's
    ASSERT_TRUE(data::findIndexToMake(connection, "reminder")) << "more than a slice to take in";
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    data::makeFindIndex(connection, "reminder", [&](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); });
    ASSERT_GE(told.size(), 3u);
    // The total counts the 6000 new rows alone. It is neither the size of the table, 35005, nor
    // raised by the two notes that name no row.
    EXPECT_EQ(told.front(), std::make_pair(std::int64_t{0}, std::int64_t{6000}));
    EXPECT_EQ(told.back(), std::make_pair(std::int64_t{6000}, std::int64_t{6000}));
    EXPECT_FALSE(data::findIndexToMake(connection, "reminder"));
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
    EXPECT_EQ(found("person 45999"), RecNos{45999});
    EXPECT_EQ(found("55540000"), RecNos{40000});

    // A single changed row is noted but calls for no making with progress. The find that follows
    // takes it in before it answers.
    ASSERT_EQ(f.exec("UPDATE reminder SET Name='Renamed' WHERE RecNo=45000"), 0);
    EXPECT_FALSE(data::findIndexToMake(connection, "reminder")) << "a few rows are taken in by the next find";
    EXPECT_EQ(found("renamed"), RecNos{45000});
}

TEST_F(Find, AnIndexOfAnEarlierShapeIsMadeAnew) {
    // This shape lacks the kept column and the separate index of names that the present one has,
    // though the table's name is the same. Existence alone therefore cannot tell that the index is
    // usable.
    ASSERT_EQ(f.exec("CREATE VIRTUAL TABLE quillory_find_reminder USING fts5(name, phone, mobile, email, address, city, country,"
                     " webpage, digits, tokenize='unicode61 remove_diacritics 2')"), 0);
    // Only names go into the old index. "koln" stands in row 1's City and in no name, so finding
    // it below proves that the index was filled again from the table and not merely accepted.
    ASSERT_EQ(f.exec("INSERT INTO quillory_find_reminder (rowid, name) SELECT rowid, Name FROM reminder"), 0);
    ASSERT_EQ(f.exec("CREATE TABLE quillory_find_changed_reminder (row INTEGER)"), 0);
    EXPECT_TRUE(data::findIndexToMake(connection, "reminder"));
    EXPECT_FALSE(data::findIndexInStep(connection, "reminder"));
    // The find itself makes the index anew, with no call to makeFindIndex before it.
    EXPECT_EQ(found("koln"), RecNos{1});
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

// Starts each test with an index already made and a finder that stays alive, so what is tested is
// how later writes reach an existing index. As a member of the derived class, the finder is
// destroyed before the connection it was made on.
class FindIndex : public Find {
protected:
    void SetUp() override {
        // Must come first: the rows have to be in the table before the finder makes its index from
        // them.
        Find::SetUp();
        finder = std::make_unique<data::ContactFinder>(connection, "reminder");  // the index made
    }
    std::unique_ptr<data::ContactFinder> finder;
    // Searches through the finder made in SetUp, so a contact written since then is found only if
    // that finder takes in later changes.
    RecNos inIndex(const std::string& text) { return recNosOf(finder->find(text, 100)); }
};

TEST_F(FindIndex, FollowsTheLayersWrites) {
    data::ContactTable table(connection, "reminder");
    // Columns go by position, 0 being the record number and 1 the name. The untouched ones stay
    // default values.
    std::vector<data::Value> columns(13);
    columns[0] = 6;
    columns[1] = "Yusuf Brandt";
    table.begin();
    // The id returned here is what replace and remove take. It identifies the stored row and is
    // not the record number 6.
    const std::int64_t id = table.insert(columns);
    table.commit();
    EXPECT_EQ(inIndex("yusuf"), RecNos{6}) << "insert";

    columns[1] = "Yara Brandt";
    table.begin();
    table.replace(id, columns);
    table.commit();
    EXPECT_EQ(inIndex("yusuf"), RecNos{}) << "update: the old name gone";
    EXPECT_EQ(inIndex("yara"), RecNos{6});

    table.begin();
    table.remove(id);
    table.commit();
    EXPECT_EQ(inIndex("brandt"), RecNos{}) << "delete";

    data::Recordset rs;
    rs.open("Select * from reminder", connection);
    rs.addNew();
    rs.setField(0, 7);
    rs.setField(1, "Wanda Krebs");
    // Written with a space and searched without it below, so the digits of a row saved through the
    // cursor must be indexed as well as its text.
    rs.setField(5, "030 1234");
    rs.update();
    EXPECT_EQ(inIndex("0301234"), RecNos{7}) << "a save through the cursor";
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(FindIndex, FollowsAnImport) {
    data::ContactTable table(connection, "reminder");
    std::istringstream in("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Yvonne Quast\r\nTEL:555-7788\r\nEND:VCARD\r\n");
    exchange::Options options;
    options.currentYear = 2026;
    exchange::importContacts(table, in, exchange::Format::VCard, options);
    // The import chooses the record number, so only the count is checked. It has to be asserted,
    // because otherwise two empty results would pass the comparison on the next line.
    ASSERT_EQ(inIndex("quast").size(), 1u);
    EXPECT_EQ(inIndex("5557788"), inIndex("quast"));
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(FindIndex, FollowsASync) {
    const std::filesystem::path vdir = f.folder() / "cards";
    std::filesystem::create_directory(vdir);
    // The stream is a temporary that is closed at the end of this statement, so the card is
    // complete on disk before the sync reads the folder.
    std::ofstream(vdir / "one.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:sync-1\r\nFN:Tilda Sommer\r\nEND:VCARD\r\n";
    data::ContactTable table(connection, "reminder");
    exchange::SyncOptions options;
    options.exchange.currentYear = 2026;
    exchange::syncVdir(table, vdir, options);
    EXPECT_EQ(inIndex("tilda").size(), 1u);
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(FindIndex, FollowsAnotherProgramsWrites) {
    // These writes go straight to the file as SQL, past the contact table and the cursor. The
    // index can learn of them only through the triggers stored in the file.
    ASSERT_EQ(f.exec("INSERT INTO reminder (RecNo, Name) VALUES (8, 'Xaver Plum')"), 0);
    EXPECT_EQ(inIndex("xaver"), RecNos{8});
    ASSERT_EQ(f.exec("UPDATE reminder SET Name='Xenia Plum', Phone='44-55' WHERE RecNo=8"), 0);
    // Both words must match, so this succeeds only if the new name and the digits of the new phone
    // number were taken in together.
    EXPECT_EQ(inIndex("xenia 4455"), RecNos{8});
    ASSERT_EQ(f.exec("DELETE FROM reminder WHERE RecNo=8"), 0);
    EXPECT_EQ(inIndex("plum"), RecNos{});
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(FindIndex, OneOutOfStepIsBuiltAnew) {
    // Rows written while the triggers were gone, and an index row removed behind its back.
    ASSERT_EQ(f.exec("DROP TRIGGER quillory_find_add_reminder"), 0);
    // With the insert trigger gone, this row leaves no note of a change. Comparing the index with
    // the table is what shows that it is missing.
    ASSERT_EQ(f.exec("INSERT INTO reminder (RecNo, Name) VALUES (9, 'Vera Lind')"), 0);
    EXPECT_FALSE(data::findIndexInStep(connection, "reminder"));
    EXPECT_EQ(recNosOf(data::findContacts(connection, "reminder", "vera", 10)), RecNos{9});

    // Takes away the index row of the very contact searched for next, so Dmitri can come back only
    // if the find notices the gap and repairs it.
    ASSERT_EQ(f.exec("DELETE FROM quillory_find_reminder WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=4)"), 0);
    EXPECT_EQ(recNosOf(data::findContacts(connection, "reminder", "dmitri", 10)), RecNos{4});

    ASSERT_EQ(f.exec("DELETE FROM quillory_find_names_reminder WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=1)"), 0);
    // The order matters here too: row 1 must be first again, not just present.
    EXPECT_EQ(recNosOf(data::findContacts(connection, "reminder", "anna", 10)), (RecNos{1, 5, 2})) << "the index of names";

    ASSERT_EQ(f.exec("DROP TABLE quillory_find_reminder"), 0);
    EXPECT_EQ(recNosOf(data::findContacts(connection, "reminder", "dmitri", 10)), RecNos{4});
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(FindIndex, AnIndexRowThatDiffersFromItsRowIsNotInStep) {
    // The number of index rows stays the same and only the text of one differs, so a check that
    // merely counted rows would miss it.
    ASSERT_EQ(f.exec("UPDATE quillory_find_reminder SET name='Someone Else' WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=1)"), 0);
    EXPECT_FALSE(data::findIndexInStep(connection, "reminder"));
    // Putting the right name back brings the index in step again. This shows that the text was the
    // cause, and it gives the same change in the index of names a good state to start from.
    ASSERT_EQ(f.exec("UPDATE quillory_find_reminder SET name='Anna Müller' WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=1)"), 0);
    ASSERT_TRUE(data::findIndexInStep(connection, "reminder"));
    ASSERT_EQ(f.exec("UPDATE quillory_find_names_reminder SET name='Someone Else' WHERE rowid=(SELECT rowid FROM reminder WHERE RecNo=1)"), 0);
    EXPECT_FALSE(data::findIndexInStep(connection, "reminder")) << "the index of names";
}

// A card with more than the columns show, and the row it becomes (RecNo 6).
std::string cardWithMore(const std::string& note) {
    // The UID is fixed, so importing the card again with another note updates the same contact
    // instead of adding a second. The note goes in as it is, so it must not contain a line break,
    // which would end the property.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:kept-1\r\nFN:Yvonne Quast\r\nTEL;TYPE=home:555-3344\r\n"
           "TEL;TYPE=work:555-0177\r\nEMAIL:yvonne@first.example\r\nEMAIL:yq@second.example\r\nNOTE:" +
           note +
           "\r\nORG:Initech;Research\r\nNICKNAME:Vonnie\r\nCATEGORIES:Golfers,Friends\r\n"
           "X-JABBER:yvo@chat.example\r\nPHOTO;ENCODING=b;TYPE=JPEG:QUJDREVGR0g=\r\nEND:VCARD\r\n";
}

void importCards(data::Connection& connection, const std::string& cards) {
    data::ContactTable table(connection, "reminder");
    std::istringstream in(cards);
    exchange::Options options;
    options.currentYear = 2026;
    exchange::importContacts(table, in, exchange::Format::VCard, options);
}

TEST_F(FindIndex, ItsTriggersAreTheFilesOwnButNoOtherTextUnderTheirNames) {
    // One trigger on each of the three tables the index watches: the contacts, the kept cards and
    // the UIDs.
    const struct {
        const char* trigger;
        const char* on;
    } cases[] = {
        {"quillory_find_drop_reminder", "AFTER DELETE ON reminder"},
        {"quillory_find_kept_add_reminder", "AFTER INSERT ON quillory_kept"},
        {"quillory_find_uid_change_reminder", "AFTER UPDATE ON quillory_uid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        // A new folder for each case, because a file whose trigger has been replaced can no longer
        // be opened.
        DataFolder other;
        ASSERT_EQ(other.exec(kRows), 0);
        data::Connection connection = other.connect();
        data::ContactFinder made(connection, "reminder");
        importCards(connection, cardWithMore("Grows rare orchids"));  // the UID and kept tables made
        // The untouched file passes the check and opens. The refusal at the end of the loop
        // therefore comes from the replaced trigger and not from the index or the kept tables.
        EXPECT_TRUE(data::checkDatabaseFile(other.database(), true).sound());
        EXPECT_NO_THROW(other.connect());
        ASSERT_EQ(other.exec(std::string("DROP TRIGGER ") + c.trigger), 0);
        // Same name, same table and same event, with only the body different, so the text of a
        // trigger has to be compared and not just its name.
        ASSERT_EQ(other.exec(std::string("CREATE TRIGGER ") + c.trigger + " " + c.on + " BEGIN SELECT 1; END"), 0);
        EXPECT_EQ(failureOf([&] { other.connect(); }), data::kCannotOpen);
    }
}

// What a card brought that no column shows is found too.
class KeptWords : public FindIndex {
protected:
    void SetUp() override {
        // The index is made before the import, so the card arrives in a file that already has one.
        // No find follows in SetUp, which leaves the state right after the import for the tests to
        // look at.
        FindIndex::SetUp();
        importCards(connection, cardWithMore("Grows rare orchids"));
    }
};

TEST_F(KeptWords, AreFoundButNotDataNorWhatAColumnShows) {
    // All but the last find RecNo 6, the number the card gets after the five rows of the fixture.
    // "quast orchids" takes one word from the Name column and one from the kept note, so the two
    // count as one contact's words. The photo's text is left out of the index although it is part
    // of the card.
    const Case cases[] = {
        {"a note", "orchids", {6}},
        {"two words of it", "rare orch", {6}},
        {"an organisation", "initech", {6}},
        {"its unit", "research", {6}},
        {"a nickname", "vonnie", {6}},
        {"a second e-mail address", "yq@second", {6}},
        {"a second number as written", "555-0177", {6}},
        {"a second number's digits", "5550177", {6}},
        {"a category", "friends", {6}},
        {"a chat address", "yvo@chat", {6}},
        {"a word with a column's", "quast orchids", {6}},
        {"a photo's data", "QUJDREVG", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(inIndex(c.text), c.expected) << c.what;
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(KeptWords, TheFirstCardsKeptLeaveTheIndexAsMadeHere) {
    // Before a find: its triggers made with the UID and kept tables, so nothing to build anew.
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
    // The tables and triggers that came with the import must also pass the check of the whole
    // file.
    EXPECT_TRUE(data::checkDatabaseFile(f.database(), true).sound());
    EXPECT_EQ(found("orchids"), RecNos{6});
}

TEST_F(KeptWords, FollowTheKeptCardThroughAnImportADeleteAndARestore) {
    // The same UID as in SetUp, so the new card replaces the kept one and the contact stays RecNo
    // 6.
    importCards(connection, cardWithMore("Breeds carp"));
    EXPECT_EQ(inIndex("orchids"), RecNos{}) << "the old note gone";
    EXPECT_EQ(inIndex("carp"), RecNos{6});

    data::ContactTable table(connection, "reminder");
    table.begin();
    // The record number is turned into the row's id first, since remove works by id.
    table.remove(*table.rowOfRecNo(6));
    table.commit();
    EXPECT_EQ(inIndex("carp"), RecNos{});
    EXPECT_EQ(inIndex("initech"), RecNos{});
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));

    data::DeletedRecords deleted(connection, "reminder");
    const data::Restored back = deleted.restore(deleted.list().at(0).id);
    // The kept card belongs to a UID, not to a row. Without the UID the restored contact would
    // have no way back to its note, and the search below would mean nothing.
    ASSERT_TRUE(back.uidBack);
    EXPECT_EQ(inIndex("carp"), RecNos{back.recNo}) << "brought back with its card";
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(KeptWords, FollowASyncsChangeOfTheCard) {
    const std::filesystem::path vdir = f.folder() / "cards";
    std::filesystem::create_directory(vdir);
    exchange::SyncOptions options;
    options.exchange.currentYear = 2026;
    data::ContactTable table(connection, "reminder");
    // The second round overwrites the same file under the same UID. Both notes have the same
    // length, so the size of the file does not change and a sync that went by size alone would
    // miss the new note.
    for (const char* note : {"Plays the oboe", "Plays the tuba"}) {
        std::ofstream(vdir / "one.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:sync-1\r\nFN:Tilda Sommer\r\nNOTE:" << note
                                        << "\r\nEND:VCARD\r\n";
        exchange::syncVdir(table, vdir, options);
    }
    EXPECT_EQ(inIndex("oboe"), RecNos{});
    EXPECT_EQ(inIndex("tuba").size(), 1u);
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

TEST_F(KeptWords, AnIndexRowWithOtherKeptWordsIsNotInStep) {
    const std::string row = "(SELECT rowid FROM reminder WHERE RecNo=6)";
    // The find also makes sure that the index row exists with its kept words before the next
    // statement blanks them.
    ASSERT_EQ(inIndex("orchids"), RecNos{6});  // the import taken in
    ASSERT_EQ(f.exec("UPDATE quillory_find_reminder SET kept='' WHERE rowid=" + row), 0);
    EXPECT_FALSE(data::findIndexInStep(connection, "reminder"));
    // The words of a kept card are stored beside it in the file, so changing them there must reach
    // the index of the contact that has this UID.
    ASSERT_EQ(f.exec("UPDATE quillory_kept SET words='Whistles' WHERE uid='kept-1'"), 0);  // another program's write
    EXPECT_EQ(inIndex("whistles"), RecNos{6});
    EXPECT_EQ(inIndex("orchids"), RecNos{});
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
    // Row 6 now points to a UID with no kept card. The contact itself stays, but words that came
    // only from the card must no longer find it.
    ASSERT_EQ(f.exec("UPDATE quillory_uid SET uid='another' WHERE uid='kept-1'"), 0);
    EXPECT_EQ(inIndex("whistles"), RecNos{}) << "its UID names another card";
}

TEST_F(Find, KeptCardsOfAnEarlierFileHaveNoWordsUntilKeptAgain) {
    ASSERT_EQ(f.exec("CREATE TABLE quillory_uid (tbl TEXT NOT NULL, row INTEGER NOT NULL, uid TEXT NOT NULL,"
                     " PRIMARY KEY (tbl, row), UNIQUE (tbl, uid))"), 0);
    // This kept table has no words column, unlike the one written to in the test above.
    ASSERT_EQ(f.exec("CREATE TABLE quillory_kept (tbl TEXT NOT NULL, uid TEXT NOT NULL, card TEXT NOT NULL,"
                     " PRIMARY KEY (tbl, uid)) WITHOUT ROWID"), 0);
    // A search must work on such a file before anything new is imported into it.
    EXPECT_EQ(found("koln"), RecNos{1});
    // Keeping a card now stores its words as well, so the note can be found although the table
    // began without a place for them.
    importCards(connection, cardWithMore("Grows rare orchids"));
    EXPECT_EQ(found("orchids"), RecNos{6});
    EXPECT_TRUE(data::findIndexInStep(connection, "reminder"));
}

}  // namespace
