// Two-way sync of a table and a vdir: each rule as a case (what changed on each side since
// the last sync, what the pass must report and leave), and the folder's faults.

#include "tests/exchange/exchange_fixture.h"

#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "exchange/kept_card.h"
#include "exchange/sync.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace exchange_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

// A full row in column order. The phone is made from the number, so row("2", "TWO") has 020-2 and
// a test can tell whose phone it sees.
std::vector<std::string> row(const std::string& recNo, const std::string& name) {
    return {recNo, name, "1980-01-01", "46", "MALE", "020-" + recNo, "", "", "", "", "", "No Webpage", "Mr."};
}

// Replaces the whole file. Binary mode keeps the CRLF line ends just as the text has them.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// `more` goes in right before END:VCARD, so it must be whole lines, each with its own CRLF.
std::string card(const std::string& uid, const std::string& name, const std::string& more = "") {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name + ";;;;\r\n" + more +
           "END:VCARD\r\n";
}

// What the sync reports, each way.
struct Counts {
    // All start at zero, so an expectation names just the counts it expects and still demands zero
    // of the rest. Designated initializers must follow this order.
    long addedToTable = 0, updatedInTable = 0, deletedFromTable = 0;
    long addedToFolder = 0, updatedInFolder = 0, deletedFromFolder = 0;
    long merged = 0, conflicts = 0, unchanged = 0, skipped = 0;
    bool operator==(const Counts&) const = default;
};

// Filled by position: a field added to or moved in Counts must be added or moved here too, or
// counts land under the wrong name without a compile error.
Counts countsOf(const exchange::SyncSummary& s) {
    return {s.addedToTable, s.updatedInTable, s.deletedFromTable, s.addedToFolder, s.updatedInFolder,
            s.deletedFromFolder, s.merged, s.conflicts, s.unchanged, s.skippedCount};
}

// Google Test prints a failed comparison with this. One merge and two unchanged read "table +0 ~0
// -0, folder +0 ~0 -0, merged 1, conflicts 0, unchanged 2, skipped 0".
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "table +" << c.addedToTable << " ~" << c.updatedInTable << " -" << c.deletedFromTable << ", folder +"
               << c.addedToFolder << " ~" << c.updatedInFolder << " -" << c.deletedFromFolder << ", merged " << c.merged
               << ", conflicts " << c.conflicts << ", unchanged " << c.unchanged << ", skipped " << c.skipped;
}

// A table of three contacts, synced once with an empty vdir.
struct Synced : ExchangeFixture {
    // Read anew by each sync() and helper, so a test can point it at another folder in the middle.
    fs::path vdir = dir / "vdir";
    fs::path conflicts = dir / "conflicts";

    // The folder must exist before the pass. Afterwards it holds three card files and the marker,
    // so fileNames() gives four names; later changes are measured against this state.
    Synced() {
        source.add(row("1", "ONE"));
        source.add(row("2", "TWO"));
        source.add(row("3", "THREE"));
        fs::create_directory(vdir);
        sync();
    }

    exchange::SyncSummary sync() {
        exchange::SyncOptions o;
        o.exchange = options();
        o.conflictsFolder = conflicts;
        return exchange::syncVdir(source.table(), vdir, o);
    }

    // The card file of the contact numbered `recNo`.
    fs::path fileOf(const std::string& recNo) {
        // The line end belongs to the search: without it number 2 would also find the card of 20
        // or 200.
        for (const auto& entry : fs::directory_iterator(vdir))
            if (readFile(entry.path()).find("X-QUILLORY-RECNO:" + recNo + "\r\n") != std::string::npos)
                return entry.path();
        // An empty path means that no file carries the number; tests use this to ask whether a
        // file came back.
        return {};
    }
    // Replaces the first place where `from` stands. When there is none, the assertion leaves just
    // this helper: the test is marked failed but runs on.
    void editFile(const std::string& recNo, const std::string& from, const std::string& to) {
        const fs::path file = fileOf(recNo);
        std::string text = readFile(file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        writeText(file, text);
    }
    // Goes straight to the database, as a change made outside the sync would.
    void sql(const std::string& statement) { source.execute(statement); }

    // "RecNo Name Phone Email" of each row, in record-number order.
    std::set<std::string> rows() {
        std::set<std::string> out;
        for (const std::vector<std::string>& r : source.rows()) out.insert(r[0] + " " + r[1] + " " + r[5] + " " + r[10]);
        return out;
    }
    // Counts the sync's own marker file as well, so three contacts make four names.
    std::set<std::string> fileNames() {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(vdir)) out.insert(entry.path().filename().string());
        return out;
    }
    std::size_t conflictCopies() {
        // The folder need not exist before the first conflict, so a missing one counts as zero
        // copies.
        std::error_code ec;
        return fs::exists(conflicts, ec) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(conflicts), {})) : 0;
    }
};

// A peer's card of many properties the columns do not hold, as a peer writing 4.0 spells
// them; `note` its NOTE.
std::string peerCard(const std::string& note) {
    // Carries no X-QUILLORY-RECNO line, so one in the file later shows that the sync wrote the
    // card.
    std::string text = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:peer-9\r\nFN:PEER\r\nN:PEER;;;;\r\n"
                       "EMAIL:peer@example.org\r\nNOTE:" + note + "\r\nORG:Peer Works\r\nCATEGORIES:a,b\r\n";
    // Numbers 0 to 84; the last, X-PEER-84, is looked for after a merge to see that the tail of
    // the card was not lost.
    for (int i = 0; i < 85; ++i) text += "X-PEER-" + std::to_string(i) + ";TYPE=x:value " + std::to_string(i) + "\r\n";
    return text + "END:VCARD\r\n";
}

// The peer's card synced down into the register as row 4.
void peerSynced(Synced& s, const std::string& note = "from the peer") {
    // The new row gets number 4 because the table holds 1 to 3, so this must run before a test
    // adds rows of its own.
    writeText(s.vdir / "peer.vcf", peerCard(note));
    ASSERT_EQ(s.sync().addedToTable, 1);
}

// The NOTE the register keeps for the peer's card.
std::string keptNote(Synced& s) {
    // The answers in brackets stand for a missing card or NOTE, so a comparison fails with a
    // readable text.
    const std::optional<vcard::Card> kept = exchange::keptCardOf(s.source.table().keptCard("peer-9").value_or(""));
    if (!kept) return "(none kept)";
    for (const vcard::Property& p : kept->properties)
        if (p.name == "NOTE") return p.value;
    return "(no NOTE)";
}
// Writes the whole card again with another NOTE, so against the card synced by default just that
// one property differs.
void peerChangesNote(Synced& s) { writeText(s.vdir / "peer.vcf", peerCard("changed there")); }
// An import changes what is kept of the card, and no column.
void importChangesNote(Synced& s) { EXPECT_EQ(imported(s.source.table(), peerCard("changed here")).added, 0); }

// The lines of `text` that `other` lacks.
std::vector<std::string> linesNotIn(const std::string& text, const std::string& other) {
    // Works one way; calling it again with the texts swapped gives the other half of the
    // difference. Lines are split at the line feed and keep their carriage return, so expected
    // lines end in "\r".
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (other.find(line + "\n") == std::string::npos) out.push_back(line);
    return out;
}

// The rows after peerSynced(). NOTE has no part in them, so they stay the same when nothing but
// the NOTE changes.
const std::set<std::string> kWithPeer = {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 PEER  peer@example.org"};

// One rule of the sync. `change` runs on a freshly synced pair, then one pass runs, whose summary
// must equal `counts` and whose table must equal `rows`; `check` looks at whatever these two
// cannot show.
struct Case {
    const char* what;
    std::function<void(Synced&)> change;
    Counts counts;
    std::set<std::string> rows;
    // Does nothing by default, so a case leaves it out when counts and rows say enough.
    std::function<void(Synced&)> check = [](Synced&) {};
};

// The rows as the constructor of Synced leaves them, for cases in which the table must not change.
const std::set<std::string> kAsSynced = {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 "};

// Built anew at each call; a test picks its case by position. A case put in the middle therefore
// shifts the number in the names of the tests after it.
std::vector<Case> cases() {
    return {
        {"nothing changed", [](Synced&) {}, {.unchanged = 3}, kAsSynced},
        {"changed in the register: the file rewritten",
         [](Synced& s) { s.sql("UPDATE reminder SET Name='TWO R' WHERE RecNo=2"); },
         {.updatedInFolder = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO R 020-2 ", "3 THREE 020-3 "},
         [](Synced& s) { EXPECT_NE(readFile(s.fileOf("2")).find("FN:TWO R\r\n"), std::string::npos); }},
        {"changed in the folder: the row updated, its number kept",
         [](Synced& s) { s.editFile("2", "FN:TWO", "FN:TWO F"); },
         {.updatedInTable = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO F 020-2 ", "3 THREE 020-3 "}},
        {"a new row: a new file named by its UID",
         [](Synced& s) { s.source.add(row("4", "FOUR")); },
         {.addedToFolder = 1, .unchanged = 3},
         {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 FOUR 020-4 "},
         [](Synced& s) { EXPECT_EQ(s.fileNames().size(), 5u); }},
        {"a new file: a new row, numbered as an import numbers",
         [](Synced& s) { writeText(s.vdir / "peer.vcf", card("peer-1", "FIVE", "EMAIL:five@example.org\r\n")); },
         {.addedToTable = 1, .unchanged = 3},
         {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 FIVE  five@example.org"},
         [](Synced& s) { EXPECT_TRUE(s.source.table().rowOfUid("peer-1")); }},
        {"a file removed, its row unchanged: the row deleted, kept among deleted records",
         [](Synced& s) { fs::remove(s.fileOf("2")); },
         {.deletedFromTable = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "3 THREE 020-3 "},
         [](Synced& s) {
             // Column 1 is the name, so this shows that the whole record was kept and not just its
             // number.
             data::DeletedRecords deleted(s.source.connection(), "reminder");
             ASSERT_EQ(deleted.list().size(), 1u);
             EXPECT_EQ(deleted.list()[0].columns[1].text(), "TWO");
         }},
        {"a row removed, its file unchanged: the file removed",
         [](Synced& s) { s.sql("DELETE FROM reminder WHERE RecNo=2"); },
         {.deletedFromFolder = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "3 THREE 020-3 "},
         [](Synced& s) { EXPECT_EQ(s.fileNames().size(), 3u); }},
        {"a file removed, its row changed: the change wins and the file comes back",
         [](Synced& s) {
             fs::remove(s.fileOf("2"));
             // Both sides have moved since the last pass: the missing file alone would have
             // deleted the row, but the edit must not be lost with it.
             s.sql("UPDATE reminder SET Name='TWO R' WHERE RecNo=2");
         },
         {.addedToFolder = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO R 020-2 ", "3 THREE 020-3 "},
         [](Synced& s) { EXPECT_FALSE(s.fileOf("2").empty()); }},
        {"a row removed, its file changed: the change wins and the row comes back",
         [](Synced& s) {
             // The row is expected back as number 2, not as a new number 4; its card file still
             // carries the old number.
             s.editFile("2", "FN:TWO", "FN:TWO F");
             s.sql("DELETE FROM reminder WHERE RecNo=2");
         },
         {.addedToTable = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO F 020-2 ", "3 THREE 020-3 "}},
        {"both changed, other properties: merged",
         [](Synced& s) {
             s.sql("UPDATE reminder SET Phone='030-2' WHERE RecNo=2");
             // Puts an EMAIL line before the end of the card. The register changed the phone, so
             // the two edits touch different properties and both must arrive on both sides.
             s.editFile("2", "END:VCARD", "EMAIL:two@example.org\r\nEND:VCARD");
         },
         {.merged = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO 030-2 two@example.org", "3 THREE 020-3 "},
         [](Synced& s) {
             const std::string file = readFile(s.fileOf("2"));
             EXPECT_NE(file.find("030-2"), std::string::npos);
             EXPECT_NE(file.find("two@example.org"), std::string::npos);
             EXPECT_EQ(s.conflictCopies(), 0u);
         }},
        {"both changed the same property alike: merged, no conflict",
         [](Synced& s) {
             s.sql("UPDATE reminder SET Name='TWO B' WHERE RecNo=2");
             s.editFile("2", "FN:TWO", "FN:TWO B");
         },
         {.merged = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO B 020-2 ", "3 THREE 020-3 "}},
        {"both changed the same property: the register wins, the folder's card kept aside",
         [](Synced& s) {
             // Both sides start from TWO and go to different names, so no merge can keep both. The
             // pass counts as one conflict and not as an update of the file too, though the file
             // is rewritten.
             s.sql("UPDATE reminder SET Name='TWO R' WHERE RecNo=2");
             s.editFile("2", "FN:TWO", "FN:TWO F");
         },
         {.conflicts = 1, .unchanged = 2},
         {"1 ONE 020-1 ", "2 TWO R 020-2 ", "3 THREE 020-3 "},
         [](Synced& s) {
             EXPECT_NE(readFile(s.fileOf("2")).find("FN:TWO R\r\n"), std::string::npos);
             // Must hold before the next line, which reads the folder's first entry: there has to
             // be one, and it has to be the only one.
             ASSERT_EQ(s.conflictCopies(), 1u);
             EXPECT_NE(readFile(fs::directory_iterator(s.conflicts)->path()).find("FN:TWO F"), std::string::npos);
         }},
        {"a file written again as it was: no change",
         [](Synced& s) { writeText(s.fileOf("2"), readFile(s.fileOf("2"))); },
         {.unchanged = 3},
         kAsSynced},
        {"a record deleted and brought back under a new row: nothing to do",
         [](Synced& s) {
             data::ContactTable& table = s.source.table();
             // Remembered to compare with after the restore: the record keeps number 2 but must
             // sit in another row.
             const std::int64_t before = *table.rowOfRecNo(2);
             table.begin();
             table.remove(before);
             table.commit();
             data::DeletedRecords deleted(s.source.connection(), "reminder");
             deleted.restore(deleted.list()[0].id);
             // Checks the set-up itself. If the record came back in its old row, the case would
             // pass without testing anything.
             EXPECT_NE(*table.rowOfRecNo(2), before);
         },
         {.unchanged = 3},
         kAsSynced},
        {"a state kept before entries knew their rows: read as it is, nothing to do",
         [](Synced& s) {
             // Puts the sync's table back into its earlier shape. The indexes go before the column
             // because SQLite refuses to drop a column that an index uses; the last statement
             // makes the index that went with that shape.
             s.sql("DROP INDEX quillory_sync_row");
             s.sql("DROP INDEX quillory_sync_files");
             s.sql("ALTER TABLE quillory_sync DROP COLUMN row");
             s.sql("CREATE INDEX quillory_sync_file ON quillory_sync (folder, file)");
         },
         {.unchanged = 3},
         kAsSynced},
        {"a file renamed: followed, nothing deleted",
         [](Synced& s) { fs::rename(s.fileOf("2"), s.vdir / "renamed.vcf"); },
         {.unchanged = 3},
         kAsSynced,
         [](Synced& s) { EXPECT_EQ(s.fileOf("2"), s.vdir / "renamed.vcf"); }},
        {"files that are not vCards: left alone and reported",
         [](Synced& s) {
             // Three different faults: no card at all, two cards in one file, and a card without
             // its end. Each counts as one skipped file, and again on the next pass, since the
             // files stay.
             writeText(s.vdir / "junk.vcf", "not a card\n");
             writeText(s.vdir / "two.vcf", card("a", "A") + card("b", "B"));
             writeText(s.vdir / "broken.vcf", "BEGIN:VCARD\r\nFN:X\r\n");
         },
         {.unchanged = 3, .skipped = 3},
         kAsSynced,
         [](Synced& s) { EXPECT_EQ(readFile(s.vdir / "junk.vcf"), "not a card\n"); }},
        {"dot files and other files: not looked at",
         [](Synced& s) {
             // All three hold proper cards, so it is the name alone that keeps them out. They are
             // not counted as skipped either.
             writeText(s.vdir / ".engine.vcf.tmp", card("t", "T"));
             writeText(s.vdir / ".hidden.vcf", card("h", "H"));
             writeText(s.vdir / "notes.txt", card("n", "N"));
         },
         {.unchanged = 3},
         kAsSynced},
        {"a link: never followed, left alone",
         [](Synced& s) {
             // The target is a proper card outside the folder; if the link were followed, a row
             // OUTSIDE would appear.
             writeText(s.dir / "outside.vcf", card("out-1", "OUTSIDE"));
             fs::create_symlink(s.dir / "outside.vcf", s.vdir / "link.vcf");
         },
         {.unchanged = 3, .skipped = 1},
         kAsSynced},
        {"a synced file turned into a link: neither side touched",
         [](Synced& s) {
             // The path is taken first, since fileOf() finds a file by its content and the next
             // step moves it away.
             const fs::path file = s.fileOf("2");
             fs::rename(file, s.dir / "moved.vcf");
             fs::create_symlink(s.dir / "moved.vcf", file);
             // Gives the pass a reason to write the file. Written through the link, TWO R would
             // end up in moved.vcf; and the link must not be taken for a removed file, which would
             // put the row at risk.
             s.sql("UPDATE reminder SET Name='TWO R' WHERE RecNo=2");
         },
         {.unchanged = 2, .skipped = 1},
         {"1 ONE 020-1 ", "2 TWO R 020-2 ", "3 THREE 020-3 "},
         [](Synced& s) { EXPECT_EQ(readFile(s.dir / "moved.vcf").find("TWO R"), std::string::npos); }},
        {"a name that is not UTF-8: read, and shown without its stray bytes",
         [](Synced& s) { writeText(s.vdir / "caf\xe9.vcf", card("cafe-1", "CAFE")); },
         {.addedToTable = 1, .unchanged = 3},
         {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 CAFE  "}},
        {"a 64 MB card: read as it streams by",
         [](Synced& s) {
             std::ofstream out(s.vdir / "big.vcf", std::ios::binary);
             out << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:big-1\r\nFN:BIG\r\nNOTE:";
             // One mebibyte, written 64 times into a single NOTE line, so the test itself never
             // holds the whole card in memory.
             const std::string chunk(1 << 20, 'x');
             for (int i = 0; i < 64; ++i) out << chunk;
             out << "\r\nEND:VCARD\r\n";
         },
         {.addedToTable = 1, .unchanged = 3},
         {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 BIG  "}},
        {"a peer's card of many properties, one column changed in the register: only that property goes up",
         [](Synced& s) {
             peerSynced(s);
             s.sql("UPDATE reminder SET Email='new@example.org' WHERE RecNo=4");
         },
         {.updatedInFolder = 1, .unchanged = 3},
         {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 PEER  new@example.org"},
         [](Synced& s) {
             const std::string file = readFile(s.vdir / "peer.vcf");
             // The two calls together are the full difference: one line of the peer's card is
             // gone, and two are new, the changed e-mail and the record number. All 85 X-PEER
             // lines must still be there as the peer spelled them.
             EXPECT_EQ(linesNotIn(peerCard("from the peer"), file),
                       (std::vector<std::string>{"EMAIL:peer@example.org\r"}));
             EXPECT_EQ(linesNotIn(file, peerCard("from the peer")),
                       (std::vector<std::string>{"EMAIL:new@example.org\r", "X-QUILLORY-RECNO:4\r"}));
         }},
        {"a kept property changed in the folder: comes down and is kept",
         [](Synced& s) {
             peerSynced(s);
             peerChangesNote(s);
         },
         {.updatedInTable = 1, .unchanged = 3},
         kWithPeer,
         [](Synced& s) { EXPECT_EQ(keptNote(s), "changed there"); }},
        {"a kept property changed in the register alone: goes up",
         [](Synced& s) {
             peerSynced(s);
             // Changes the card kept beside the row while the columns stay alike, so the pass has
             // to notice a change that no column shows.
             importChangesNote(s);
         },
         {.updatedInFolder = 1, .unchanged = 3},
         kWithPeer,
         [](Synced& s) { EXPECT_NE(readFile(s.vdir / "peer.vcf").find("NOTE:changed here\r\n"), std::string::npos); }},
        {"a kept property changed on both sides: the register's wins, the folder's card kept aside",
         [](Synced& s) {
             peerSynced(s);
             // Both notes change after the sync in peerSynced(), so each side differs from the
             // last common card and from the other.
             importChangesNote(s);
             peerChangesNote(s);
         },
         {.conflicts = 1, .unchanged = 3},
         kWithPeer,
         [](Synced& s) {
             EXPECT_NE(readFile(s.vdir / "peer.vcf").find("NOTE:changed here\r\n"), std::string::npos);
             EXPECT_EQ(keptNote(s), "changed here");
             ASSERT_EQ(s.conflictCopies(), 1u);
             EXPECT_NE(readFile(fs::directory_iterator(s.conflicts)->path()).find("NOTE:changed there"),
                       std::string::npos);
         }},
        {"a kept property and a column changed on either side: merged, both kept",
         [](Synced& s) {
             peerSynced(s);
             // A column on one side and a property without a column on the other: the e-mail has
             // to go up while the note comes down, in the same pass.
             s.sql("UPDATE reminder SET Email='new@example.org' WHERE RecNo=4");
             peerChangesNote(s);
         },
         {.merged = 1, .unchanged = 3},
         {"1 ONE 020-1 ", "2 TWO 020-2 ", "3 THREE 020-3 ", "4 PEER  new@example.org"},
         [](Synced& s) {
             const std::string file = readFile(s.vdir / "peer.vcf");
             EXPECT_NE(file.find("NOTE:changed there\r\n"), std::string::npos);
             EXPECT_NE(file.find("X-PEER-84;TYPE=x:value 84\r\n"), std::string::npos);
             EXPECT_EQ(keptNote(s), "changed there");
         }},
    };
}

// The parameter is a position in cases(), not the case itself.
class SyncRules : public ::testing::TestWithParam<std::size_t> {};

// Makes a synced pair, applies the change, and runs two passes. The first must do what the case
// says; the second must find both sides settled, which catches a pass that does the right thing
// but records it wrongly.
TEST_P(SyncRules, OnePassDoesWhatTheRuleSays) {
    const Case c = cases()[GetParam()];
    // The test's name is just a number, so this puts the rule's own words into a failure.
    SCOPED_TRACE(c.what);
    Synced s;
    c.change(s);
    const exchange::SyncSummary summary = s.sync();
    EXPECT_EQ(countsOf(summary), c.counts) << exchange::syncReport(summary);
    EXPECT_EQ(s.rows(), c.rows);
    c.check(s);
    // And the next pass finds nothing to do.
    const exchange::SyncSummary again = s.sync();
    // `unchanged` is taken from the result itself, since it differs from case to case; the other
    // counts must be zero. Skipped files are still in the folder and must be reported in the same
    // number.
    EXPECT_EQ(countsOf(again), (Counts{.unchanged = again.unchanged, .skipped = summary.skippedCount}))
        << exchange::syncReport(again);
    EXPECT_EQ(s.rows(), c.rows);
}

// The upper end is not included, so the positions run from 0 to the last case.
INSTANTIATE_TEST_SUITE_P(EachRule, SyncRules, ::testing::Range<std::size_t>(0, cases().size()));

// The exported folder holds the same contacts but was never synced, so there is no common earlier
// state to compare with. Equal cards must then be paired, not added a second time or reported as
// conflicts.
TEST(SyncFirst, AFolderTheExportWroteIsPairedByUidWithoutAConflict) {
    Synced s;
    const fs::path exported = s.dir / "exported";
    exchange::exportVdir(s.source.table(), exported, options());
    s.vdir = exported;
    const exchange::SyncSummary summary = s.sync();
    EXPECT_TRUE(summary.firstSync);
    EXPECT_EQ(countsOf(summary), (Counts{.unchanged = 3})) << exchange::syncReport(summary);
}

// The card shares its UID with row TWO but has another name, an e-mail, and no phone. Without an
// earlier state the register's name wins, its phone stays and the e-mail is filled in, while the
// folder's card goes aside. ONE and THREE have no file there, which makes the two added.
TEST(SyncFirst, ACardAndARowOfOneUidThatDifferAreAConflictWithNothingLost) {
    Synced s;
    const fs::path other = s.dir / "other";
    fs::create_directory(other);
    writeText(other / "two.vcf", card(s.source.table().uidOf(2).value(), "TWO F", "EMAIL:two@example.org\r\n"));
    s.vdir = other;
    const exchange::SyncSummary summary = s.sync();
    EXPECT_EQ(countsOf(summary), (Counts{.addedToFolder = 2, .conflicts = 1})) << exchange::syncReport(summary);
    EXPECT_EQ(s.rows(), (std::set<std::string>{"1 ONE 020-1 ", "2 TWO 020-2 two@example.org", "3 THREE 020-3 "}));
    EXPECT_EQ(s.conflictCopies(), 1u);
}

// The marker goes with the old folder, so the new one at the same path counts as a folder never
// synced. Otherwise its three missing files would read as three deletions and empty the table.
TEST(SyncFolderIdentity, AReplacedEmptyFolderIsNoDeletion) {
    Synced s;
    fs::remove_all(s.vdir);
    fs::create_directory(s.vdir);
    const exchange::SyncSummary summary = s.sync();
    EXPECT_TRUE(summary.firstSync);
    EXPECT_EQ(countsOf(summary), (Counts{.addedToFolder = 3})) << exchange::syncReport(summary);
    EXPECT_EQ(s.rows(), kAsSynced);
}

// The marker moves along, so the folder is known by it and not by its path. The file removed after
// the move is therefore a real deletion, and not a card still to be written.
TEST(SyncFolderIdentity, AMovedFolderKeepsItsState) {
    Synced s;
    const fs::path moved = s.dir / "moved";
    fs::rename(s.vdir, moved);
    s.vdir = moved;
    fs::remove(s.fileOf("2"));
    const exchange::SyncSummary summary = s.sync();
    EXPECT_FALSE(summary.firstSync);
    EXPECT_EQ(countsOf(summary), (Counts{.deletedFromTable = 1, .unchanged = 2})) << exchange::syncReport(summary);
}

// The marker's name now leads to the database file. The pass must stop with an error, neither
// reading through the link nor starting over as if the folder were new.
TEST(SyncFolderIdentity, AMarkerThatIsNoMarkerStopsThePass) {
    Synced s;
    fs::remove(s.vdir / ".quillory-sync");
    fs::create_symlink(s.dir / "source.mdb", s.vdir / ".quillory-sync");
    EXPECT_THROW(s.sync(), exchange::Error);
}

// Leaves conflictsFolder unset, unlike sync(). The database is source.mdb in `dir`, so the copy is
// expected in a folder next to it.
TEST(SyncConflicts, KeptBesideTheDatabaseFileUnlessToldWhere) {
    Synced s;
    s.sql("UPDATE reminder SET Name='TWO R' WHERE RecNo=2");
    s.editFile("2", "FN:TWO", "FN:TWO F");
    exchange::SyncOptions o;
    o.exchange = options();
    const exchange::SyncSummary summary = exchange::syncVdir(s.source.table(), s.vdir, o);
    ASSERT_EQ(summary.conflictCopies.size(), 1u);
    EXPECT_EQ(summary.conflictCopies[0].parent_path(), s.dir / exchange::kConflictsFolder);
}

// Both tables live in one database, so the folder must be tied to the table and not just to the
// file. The count of zero shows that no card came in before the refusal.
TEST(SyncFolderIdentity, AFolderOfOneTableIsRefusedToTheOther) {
    Synced s;
    data::ContactTable personal(s.source.connection(), "personal");
    exchange::SyncOptions o;
    o.exchange = options();
    o.conflictsFolder = s.conflicts;
    EXPECT_THROW(exchange::syncVdir(personal, s.vdir, o), exchange::Error);
    EXPECT_EQ(personal.rowCount(), 0);
}

// Faults in the middle of a pass: the table as it was, and the next pass converges.
struct Midway : Synced {
    // These 197 rows are added after the sync of the base class, so the next pass has many files
    // to write and can be interrupted among them.
    Midway() {
        for (int i = 4; i <= 200; ++i) source.add(row(std::to_string(i), "P" + std::to_string(i)));
    }
    // The callback runs during the pass, which lets a test cause a fault from inside it. Returning
    // false cancels the pass.
    exchange::SyncSummary syncWith(const std::function<bool(const exchange::Progress&)>& progress) {
        exchange::SyncOptions o;
        o.exchange = options();
        o.exchange.progress = progress;
        o.conflictsFolder = conflicts;
        return exchange::syncVdir(source.table(), vdir, o);
    }
};

TEST(SyncFaults, AFolderThatVanishesMidwayChangesNothing) {
    Midway m;
    m.fileOf("1");
    // Leaves a deletion waiting, so a pass that broke off but still changed the table would show
    // as a missing row.
    fs::remove(m.fileOf("1"));
    const Rows before = m.source.rows();
    const fs::path away = m.dir / "away";
    // The first call moves the folder away; later calls fail to move it again, and `ec` swallows
    // that. Returning true keeps the pass going, so it ends by the fault and not by a cancel.
    EXPECT_THROW(m.syncWith([&](const exchange::Progress&) {
        std::error_code ec;
        fs::rename(m.vdir, away, ec);
        return true;
    }),
                 exchange::Error);
    EXPECT_EQ(m.source.rows(), before);
    // The marker comes back with the folder, so its state still applies: the waiting deletion is
    // carried out and 199 of 200 rows remain.
    fs::rename(away, m.vdir);
    const exchange::SyncSummary summary = m.sync();
    EXPECT_EQ(summary.deletedFromTable, 1) << exchange::syncReport(summary);
    EXPECT_EQ(m.source.rows().size(), 199u);
    EXPECT_EQ(m.sync().unchanged, 199);
}

// A folder on a file system of its own that turns read-only halfway through a pass. Run as
// the test sync_read_only, in a mount namespace of its own.
TEST(SyncFaults, AFolderTurnedReadOnlyMidwayChangesNoRowAndTheNextConverges) {
    if (!std::getenv("QUILLORY_OWN_MOUNTS")) GTEST_SKIP() << "runs as sync_read_only, in a mount namespace of its own";
    Midway m;
    m.vdir = m.dir / "mounted";
    fs::create_directory(m.vdir);
    if (::mount("tmpfs", m.vdir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0700") != 0)
        GTEST_SKIP() << "no file system of our own here: " << std::strerror(errno);
    // Declared after `m` and so destroyed before it: the mount is gone before the fixture ends,
    // also when an assertion leaves the test early. MNT_DETACH lets it go even while something in
    // it is still open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } const unmount{m.vdir};
    // A remount sets the flags anew, so those of the first mount are given again; `flags` adds
    // read-only, or with 0 takes it off.
    const auto remount = [&](unsigned long flags) {
        return ::mount(nullptr, m.vdir.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | flags, nullptr) == 0;
    };
    const Rows before = m.source.rows();
    bool turned = false;
    try {
        m.syncWith([&](const exchange::Progress&) {
            // Once the remount has worked it is not repeated. One that fails, as it does while a
            // file is open for writing, is tried again at the next call.
            turned = turned || remount(MS_RDONLY);
            return true;
        });
        ADD_FAILURE() << "a pass into a read-only folder went through";
    } catch (const exchange::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Read-only file system"), std::string::npos) << e.what();
    }
    // Without this, a remount that never worked could pass for a fault that was handled.
    ASSERT_TRUE(turned) << std::strerror(errno);
    EXPECT_EQ(m.source.rows(), before);
    ASSERT_TRUE(remount(0)) << std::strerror(errno);
    const exchange::SyncSummary summary = m.sync();
    EXPECT_GT(summary.unchanged, 0) << "the files written before the fault were not paired: " << exchange::syncReport(summary);
    // All 200 rows were new to this folder. Each must be either found as already written or
    // written now, so the two counts add up to 200 wherever the fault struck.
    EXPECT_EQ(summary.addedToFolder + summary.unchanged, 200) << exchange::syncReport(summary);
    EXPECT_EQ(m.fileNames().size(), 201u);  // and the marker
    EXPECT_EQ(m.sync().unchanged, 200);
}

TEST(SyncFaults, ACancelledPassChangesNoRowAndTheNextConverges) {
    Midway m;
    fs::remove(m.fileOf("1"));
    const Rows before = m.source.rows();
    // Cancelled at the first call. Unlike a fault, this ends with a summary and not with an
    // exception.
    const exchange::SyncSummary cancelled = m.syncWith([](const exchange::Progress&) { return false; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(m.source.rows(), before);
    const exchange::SyncSummary summary = m.sync();
    EXPECT_EQ(summary.deletedFromTable, 1);
    // What the cancelled pass wrote is found alike; the rest is written now.
    EXPECT_EQ(summary.addedToFolder + summary.unchanged, 199) << exchange::syncReport(summary);
    // Files left by the cancelled pass must be known as the table's own, not taken for new
    // contacts or for rival versions.
    EXPECT_EQ(summary.conflicts + summary.addedToTable, 0);
    EXPECT_EQ(m.sync().unchanged, 199);
}

TEST(SyncFaults, ASecondWriterHoldingTheTableIsRefusedInWords) {
    Synced s;
    data::Connection other;
    other.openFile(s.dir / "source.mdb", kPassword);
    data::ContactTable held(other, "reminder");
    // Holds the write on a second connection until the end of the test, so it is still held while
    // the sync tries to start.
    data::TableWrite write(held);
    try {
        s.sync();
        FAIL() << "the pass ran beside another writer";
    } catch (const data::Error& e) {
        // The error is the database layer's own, with its number, and not an exchange::Error.
        EXPECT_EQ(e.number(), data::kCurrentlyLocked);
    }
}

// More changes than one slice of a walk holds, each way and of each kind.
TEST(SyncMany, ChangesBeyondOneSliceArriveEachWay) {
    // The sorted files fall into separate parts: 0 to 599 lose their file, 600 to 1199 lose their
    // row, and of the 300 left the last one is edited. 600 new files come on top.
    constexpr int kRows = 1500, kEach = 600;
    Synced s;
    for (int i = 4; i <= kRows; ++i) s.source.add(row(std::to_string(i), "N" + std::to_string(i)));
    ASSERT_EQ(s.sync().addedToFolder, kRows - 3);
    std::vector<fs::path> files;  // named by their UIDs
    // Collected first, since files are removed and added below, and sorted, since a directory
    // gives no fixed order. The extension leaves the marker out.
    for (const auto& entry : fs::directory_iterator(s.vdir))
        if (entry.path().extension() == ".vcf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kRows));
    std::string inRegister;
    for (int i = 0; i < kEach; ++i) {
        fs::remove(files[static_cast<std::size_t>(i)]);
        // The file's stem is the contact's UID; the statement below uses it to find the rows to
        // delete.
        inRegister += (i ? ",'" : "'") + files[static_cast<std::size_t>(kEach + i)].stem().string() + "'";
        writeText(s.vdir / ("new-" + std::to_string(i) + ".vcf"), card("new-" + std::to_string(i), "NEW"));
    }
    s.sql("DELETE FROM reminder WHERE rowid IN (SELECT row FROM quillory_uid WHERE uid IN (" + inRegister + "))");
    std::string last = readFile(files.back());
    // Replaces the five characters of the line break and "FN:", which puts CHANGED before the name
    // and leaves the rest of the card alone.
    last.replace(last.find("\r\nFN:"), 5, "\r\nFN:CHANGED ");
    writeText(files.back(), last);

    const exchange::SyncSummary summary = s.sync();
    // Unchanged are 1500 - 2 * 600 - 1 = 299. The second pass finds 900: the 300 left of the old
    // contacts and the 600 new ones.
    EXPECT_EQ(countsOf(summary), (Counts{.addedToTable = kEach, .updatedInTable = 1, .deletedFromTable = kEach,
                                         .deletedFromFolder = kEach, .unchanged = kRows - 2 * kEach - 1}))
        << exchange::syncReport(summary);
    const exchange::SyncSummary again = s.sync();
    EXPECT_EQ(countsOf(again), (Counts{.unchanged = kRows - kEach})) << exchange::syncReport(again);
    EXPECT_EQ(s.source.rows().size(), static_cast<std::size_t>(kRows - kEach));
    EXPECT_EQ(s.fileNames().size(), static_cast<std::size_t>(kRows - kEach + 1));  // and the marker
}

}  // namespace
}  // namespace exchange_tests
