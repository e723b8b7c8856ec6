// An import is all or nothing; an export leaves a whole file or none; input that is no
// contact file is refused; size does not matter.

#include "tests/exchange/exchange_fixture.h"

#include "common/data/error.h"
#include "exchange/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace exchange_tests {
namespace {

namespace fs = std::filesystem;
using exchange::Format;

// Puts imports and exports through cancellation, failed writes, unusable input and large sizes,
// then checks what is left in the table or on disk. Generated cards are read into the fixture's
// target table, or into its source table first when an export is under test. Progress callbacks
// that return false stop a run at a chosen point, while an SQL trigger or an unusable path makes a
// write fail. Each test builds its own fixture or temporary directory, so no row counts or files
// carry over from one to another.
std::string manyCards(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:PERSON " + std::to_string(i) + "\r\nEND:VCARD\r\n";
    return text;
}

TEST(Size, MoreThan32767CardsComeInWhole) {
    ExchangeFixture f;
    const exchange::Summary summary = imported(f.target.table(), manyCards(40000));
    EXPECT_EQ(summary.added, 40000);
    EXPECT_EQ(f.target.table().rowCount(), 40000);
    // The cards carry no record number, so the import numbers the rows itself, and the last number
    // must pass 32767, the largest a signed 16-bit integer holds.
    EXPECT_EQ(f.target.rows().back()[0], "40000");
}

TEST(Cancel, AnImportCancelledStoresNothing) {
    ExchangeFixture f;
    std::istringstream in(manyCards(1000));
    long asked = 0;
    // True lets the run go on. The calls see 1 < 3 and 2 < 3, then 3 < 3 is false and cancels, so
    // the import has to ask at least three times within 1000 cards for this test to pass.
    const exchange::Options cancelling{kYear, [&](const exchange::Progress&) { return ++asked < 3; }};
    const exchange::Summary summary = exchange::importContacts(f.target.table(), in, std::nullopt, cancelling);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(f.target.table().rowCount(), 0);
    EXPECT_NE(exchange::importReport(summary).find("nothing was stored"), std::string::npos);
}

TEST(Cancel, AnExportCancelledLeavesTheOldFileAndNoOther) {
    ExchangeFixture f;
    imported(f.source.table(), manyCards(1000));
    // The old file has to exist first, so that an untouched file can be told from a replaced one.
    // Its stream is a temporary, closed at the end of its statement and so flushed before the
    // export starts.
    const fs::path file = f.dir / "out.vcf";
    { std::ofstream(file) << "old"; }
    const exchange::Options cancelling{kYear, [](const exchange::Progress&) { return false; }};
    EXPECT_TRUE(exchange::exportFile(f.source.table(), file, Format::VCard, cancelling).cancelled);
    EXPECT_EQ(testing_support::readFile(file), "old");
    // The whole path is searched, not just the file name, so the temporary directory's own path
    // must not contain .tmp- either.
    for (const auto& entry : fs::directory_iterator(f.dir.path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

// The cards of an export, each as its text.
std::vector<std::string> cardsOf(const std::string& text) {
    std::vector<std::string> cards;
    // The 11 is the length of END:VCARD with its CR LF, so each piece ends after its own line end
    // and the next starts right there. The text must be made of whole cards only; empty text gives
    // no cards.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("END:VCARD\r\n", start) + 11;
        cards.push_back(text.substr(start, end - start));
        start = end;
    }
    return cards;
}

TEST(Size, EachCardOfALargeExportHasItsOwnRowsUidAndKeptCard) {
    ExchangeFixture f;
    // A card kept whole every seventh, more rows than are written a batch at a time.
    std::string text;
    for (int i = 1; i <= 1500; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:PERSON " + std::to_string(i) + "\r\n" +
                (i % 7 == 0 ? "NOTE:kept " + std::to_string(i) + "\r\n" : "") + "END:VCARD\r\n";
    imported(f.source.table(), text);
    // Rows without a UID, alone and in a run across a batch, get one at the export.
    f.source.execute("DELETE FROM quillory_uid WHERE row % 5 = 0 OR row BETWEEN 250 AND 520");
    // The export has to run before uidOf is asked below, since it is the export that gives the
    // rows without a UID a new one.
    const std::vector<std::string> cards = cardsOf(exported(f.source.table(), Format::VCard));
    ASSERT_EQ(cards.size(), 1500u);
    std::set<std::string> uids;
    for (int i = 1; i <= 1500; ++i) {
        const std::string& card = cards[i - 1];
        const std::string n = std::to_string(i);
        const std::optional<std::string> uid = f.source.table().uidOf(i);
        ASSERT_TRUE(uid) << i;
        EXPECT_NE(card.find("\r\nUID:" + *uid + "\r\n"), std::string::npos) << card;
        // The CR LF on both sides makes this match a whole line; without the one behind, PERSON 1
        // would also be found in the card of PERSON 10.
        EXPECT_NE(card.find("\r\nFN:PERSON " + n + "\r\n"), std::string::npos) << card;
        EXPECT_NE(card.find("\r\nX-QUILLORY-RECNO:" + n + "\r\n"), std::string::npos) << card;
        // A kept card goes with the UID it was kept by.
        const bool uidKept = i % 5 != 0 && (i < 250 || i > 520);
        // Card 7 still has its note. Card 35 had one too but lost its UID as a multiple of 5, and
        // card 252 lost its UID in the run, so both must come out without it.
        EXPECT_EQ(card.find("NOTE:kept " + n + "\r\n") != std::string::npos, i % 7 == 0 && uidKept) << card;
        uids.insert(*uid);
    }
    // The set drops duplicates, so the full count shows that no two rows share a UID, the newly
    // given ones included.
    EXPECT_EQ(uids.size(), 1500u);
}

TEST(Cancel, AnExportCancelledHasWrittenEveryCardItRead) {
    ExchangeFixture f;
    imported(f.source.table(), manyCards(3000));
    long asked = 0;
    const exchange::Options cancelling{kYear, [&](const exchange::Progress&) { return ++asked < 20; }};
    std::ostringstream out;
    const exchange::Summary summary = exchange::exportContacts(f.source.table(), out, Format::VCard, cancelling);
    EXPECT_TRUE(summary.cancelled);
    // The stop must fall strictly inside the run: with nothing read, or with all 3000 read, the
    // equalities below would show nothing about a cancelled export.
    EXPECT_GT(summary.read, 0);
    EXPECT_LT(summary.read, 3000);
    EXPECT_EQ(summary.written, summary.read);
    const std::vector<std::string> cards = cardsOf(out.str());
    ASSERT_EQ(static_cast<long>(cards.size()), summary.read);
    // Cards come out in row order, so the last one written must be that of the last row counted as
    // read.
    EXPECT_NE(cards.back().find("\r\nFN:PERSON " + std::to_string(summary.read) + "\r\n"), std::string::npos);
}

TEST(Failure, AFailedWriteMidwayUndoesTheWholeImport) {
    ExchangeFixture f;
    f.target.add({"1", "ALREADY THERE", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
    // The disk fills up at the hundredth contact.
    f.target.execute("CREATE TRIGGER full BEFORE INSERT ON reminder WHEN (SELECT count(*) FROM reminder) >= 100 "
                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_THROW(imported(f.target.table(), manyCards(500)), data::Error);
    // The row already there and 99 imported ones make 100, so the trigger aborts the insert of
    // contact 100. Those 99 must be gone again and the first row must still be there.
    EXPECT_EQ(f.target.table().rowCount(), 1);
}

TEST(Failure, AnExportThatCannotBeWrittenLeavesNothing) {
    ExchangeFixture f;
    imported(f.source.table(), manyCards(3));
    EXPECT_THROW(exchange::exportFile(f.source.table(), f.dir / "no-such-folder" / "out.vcf", Format::VCard, options()),
                 exchange::Error);
    // Here the target path itself is a folder, so the export must fail without putting anything
    // inside it.
    fs::create_directory(f.dir / "a-folder");
    EXPECT_THROW(exchange::exportFile(f.source.table(), f.dir / "a-folder", Format::Csv, options()), exchange::Error);
    EXPECT_TRUE(fs::is_empty(f.dir / "a-folder"));
    for (const auto& entry : fs::directory_iterator(f.dir.path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

struct NotContacts {
    const char* name;
    std::string text;
};

class NotAContactFile : public ::testing::TestWithParam<NotContacts> {};

TEST_P(NotAContactFile, IsRefusedAndNothingStored) {
    ExchangeFixture f;
    EXPECT_THROW(imported(f.target.table(), GetParam().text), exchange::Error);
    EXPECT_EQ(f.target.table().rowCount(), 0);
}

// The binary text is given its length, 16, because it holds NUL bytes and would otherwise end at
// the first. The names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, NotAContactFile,
                         ::testing::Values(NotContacts{"prose", "Dear friend,\nthis is a letter, not contacts.\n"},
                                           NotContacts{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
                                           NotContacts{"numbers", "1,2,3\n4,5,6\n"}),
                         [](const auto& info) { return info.param.name; });

// This text has the shape of a CSV file with a header; the forced format must keep the import from
// reading it as one.
TEST(NotAContactFile, ForcedAsVcardIsRefusedToo) {
    ExchangeFixture f;
    EXPECT_THROW(imported(f.target.table(), "Name,Email\nA,a@example.com\n", Format::VCard), exchange::Error);
}

TEST(InputFiles, OnlyRegularFilesAreRead) {
    testing_support::TempDir dir;
    // A plain open of a FIFO for reading waits until a writer comes, and none does here, so the
    // refusal has to come without such a wait or the test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    for (const char* name : {"fifo", "folder", "missing"})
        EXPECT_THROW(exchange::InputFile(dir / name), exchange::Error) << name;
}

TEST(EmptyInput, IsNoContactsAndNoError) {
    ExchangeFixture f;
    EXPECT_EQ(imported(f.target.table(), "").read, 0);
}

}  // namespace
}  // namespace exchange_tests
