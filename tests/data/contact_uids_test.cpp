// The UIDs a contact table makes itself: in the order of the rows they are given to, so
// that a whole table's go onto the end of the UID index.

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace {

using data_tests::DataFolder;
using data_tests::RawFile;

// RFC 9562 text form, version 7, variant 10.
const std::regex kVersion7("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

std::int64_t millisecondsOf(const std::string& uid) {
    return std::stoll(uid.substr(0, 8) + uid.substr(9, 4), nullptr, 16);
}

TEST(NewUids, AreTimeOrderedAndFollowTheRowsTheyAreGiven) {
    DataFolder f;
    f.seed(1, 5000, "personal");
    const data::Connection connection = f.connect();
    data::ContactTable table(connection, "personal");
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    table.begin();
    table.giveEveryRowAUid();
    table.commit();
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();

    const std::vector<std::string> uids =
        RawFile(f.database()).rows("SELECT uid FROM quillory_uid WHERE tbl='personal' ORDER BY row");
    ASSERT_EQ(uids.size(), 5000u);
    for (std::size_t i = 0; i < uids.size(); ++i) {
        ASSERT_TRUE(std::regex_match(uids[i], kVersion7)) << uids[i];
        if (i > 0) {
            ASSERT_LT(uids[i - 1], uids[i]) << "row " << i + 1;  // each above the one before
        }
    }
    // Thousands in a millisecond may borrow a few from the next ones, never from the past.
    EXPECT_GE(millisecondsOf(uids.front()), before);
    EXPECT_LE(millisecondsOf(uids.back()), after + 1000);
}

}  // namespace
