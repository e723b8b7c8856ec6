#pragma once
// Password hashes (libsodium Argon2id strings). Used for the database password and the
// personal-mode password; nothing secret is ever kept or compared in the clear.

#include <string>
#include <string_view>

namespace data {

// How costly a new hash is to check.
enum class Strength {
    // libsodium's interactive limits (64 MiB, two passes): the personal-mode password,
    // typed by the user and checked once per login.
    Interactive,
    // 7 MiB, five passes, one lane: the database password, checked at every start of
    // every program, where a larger memory cost was most of the peak memory.
    DatabaseKey,
};

std::string hashPassword(std::string_view password, Strength strength = Strength::Interactive);
bool isPasswordHash(std::string_view stored);
// True when `password` matches `hash`; false for anything that is not a hash. Works for a
// hash of either strength: its cost is read from the hash itself.
bool verifyPassword(std::string_view hash, std::string_view password);
// True when `hash` was made at other limits than `strength`'s (or is not a hash).
bool needsRehash(std::string_view hash, Strength strength);

}  // namespace data
