#pragma once
// Password hashes (libsodium Argon2id strings). Used for the database password and the
// personal-mode password; nothing secret is ever kept or compared in the clear.

#include <string>
#include <string_view>

namespace data {

std::string hashPassword(std::string_view password);
bool isPasswordHash(std::string_view stored);
// True when `password` matches `hash`; false for anything that is not a hash.
bool verifyPassword(std::string_view hash, std::string_view password);

}  // namespace data
