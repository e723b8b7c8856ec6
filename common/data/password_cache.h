#pragma once
// Internal: the database password is checked at every connection open, and an Argon2id
// verify costs tens of milliseconds. Verified pairs are remembered for the process as
// (hash string, keyed digest of the password); the password itself is never kept.

#include <string_view>

namespace data {

bool verifyDatabasePassword(std::string_view hash, std::string_view password);
// For a hash this process has just made of `password`: later opens need not check it.
void rememberDatabasePassword(std::string_view hash, std::string_view password);

}  // namespace data
