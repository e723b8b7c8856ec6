/*
 * Makes password hashes at both strengths and holds the four calls against one another: a result
 * of hashPassword must be recognised by isPasswordHash, accepted by verifyPassword for its own
 * password alone, and found by needsRehash to fit only the strength it was made with. Text that is
 * not a hash goes through the same calls and must be turned down without an exception.
 */
#include "common/data/password_hash.h"

#include <gtest/gtest.h>

namespace {

using data::Strength;

TEST(PasswordHashTest, AHashAcceptsOnlyItsPassword) {
    for (const Strength strength : {Strength::Interactive, Strength::DatabaseKey}) {
        SCOPED_TRACE(static_cast<int>(strength));
        const std::string hash = data::hashPassword("wexlunod4736", strength);
        EXPECT_TRUE(data::isPasswordHash(hash));
        EXPECT_EQ(hash.find("wexlunod4736"), std::string::npos);
        EXPECT_TRUE(data::verifyPassword(hash, "wexlunod4736"));
        // Near misses: the last digit, the case, a trailing space, and nothing at all.
        for (const char* other : {"wexlunod4737", "WEXLUNOD4736", "wexlunod4736 ", ""}) {
            EXPECT_FALSE(data::verifyPassword(hash, other)) << other;
        }
        EXPECT_NE(data::hashPassword("wexlunod4736", strength), hash);  // salted
    }
}

// Argon2id strings carry their cost: memory in KiB, passes, lanes.
TEST(PasswordHashTest, EachStrengthHashesAtItsOwnCost) {
    const struct {
        const char* name;
        std::string hash;
        const char* cost;
        Strength own;
        Strength other;
    } cases[] = {
        {"the personal password, by default", data::hashPassword("n3w"), "$m=65536,t=2,p=1$", Strength::Interactive,
         Strength::DatabaseKey},
        {"interactive", data::hashPassword("n3w", Strength::Interactive), "$m=65536,t=2,p=1$",
         Strength::Interactive, Strength::DatabaseKey},
        {"the database password", data::hashPassword("n3w", Strength::DatabaseKey), "$m=7168,t=5,p=1$",
         Strength::DatabaseKey, Strength::Interactive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.hash.starts_with("$argon2id$v=19")) << c.hash;
        EXPECT_NE(c.hash.find(c.cost), std::string::npos) << c.hash;
        EXPECT_FALSE(data::needsRehash(c.hash, c.own));
        // A different cost is enough in either direction: the hash with more memory and fewer
        // passes is as outdated for the other strength as the reverse.
        EXPECT_TRUE(data::needsRehash(c.hash, c.other));
    }
}

TEST(PasswordHashTest, StoredTextThatIsNotAHash) {
    // "QZ" is the no-password marker; a plain password is compared as text by its window.
    for (const char* stored : {"QZ", "", "secret", "$argon2id$v=19$m=65536,t=2,p=1$"}) {
        EXPECT_FALSE(data::isPasswordHash(stored)) << stored;
        // Each text is tried against itself, so a fallback to plain comparison would show. The
        // last one has a proper start and cost but no salt or hash after them.
        EXPECT_FALSE(data::verifyPassword(stored, stored)) << stored;
        EXPECT_FALSE(data::verifyPassword(stored, "secret")) << stored;
        EXPECT_TRUE(data::needsRehash(stored, Strength::DatabaseKey)) << stored;
    }
}

}  // namespace
