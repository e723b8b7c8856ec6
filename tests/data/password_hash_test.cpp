#include "common/data/password_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHashTest, AHashAcceptsOnlyItsPassword) {
    const std::string hash = data::hashPassword("wexlunod4736");
    EXPECT_TRUE(data::isPasswordHash(hash));
    EXPECT_EQ(hash.find("wexlunod4736"), std::string::npos);
    EXPECT_TRUE(data::verifyPassword(hash, "wexlunod4736"));
    for (const char* other : {"wexlunod4737", "WEXLUNOD4736", "wexlunod4736 ", ""}) {
        EXPECT_FALSE(data::verifyPassword(hash, other)) << other;
    }
    EXPECT_NE(data::hashPassword("wexlunod4736"), hash);  // salted
}

TEST(PasswordHashTest, StoredTextThatIsNotAHash) {
    // "QZ" is the no-password marker; a plain password is compared as text by its window.
    for (const char* stored : {"QZ", "", "secret", "$argon2id$v=19$m=65536,t=2,p=1$"}) {
        EXPECT_FALSE(data::isPasswordHash(stored)) << stored;
        EXPECT_FALSE(data::verifyPassword(stored, stored)) << stored;
        EXPECT_FALSE(data::verifyPassword(stored, "secret")) << stored;
    }
}

}  // namespace
