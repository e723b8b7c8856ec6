#include "common/data/password_hash.h"

#include "common/data/error.h"
#include "common/data/sodium_init.h"

#include <sodium.h>

namespace data {

void requireSodium() {
    // sodium_init is idempotent and thread-safe; 1 means "already done".
    if (sodium_init() < 0) throw Error(kProviderFailure, "libsodium could not start");
}

std::string hashPassword(std::string_view password) {
    requireSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw Error(kProviderFailure, "password hashing ran out of memory");
    }
    return out;
}

bool isPasswordHash(std::string_view stored) {
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    requireSodium();
    // libsodium parses the string; -1 means it is not a hash of its current algorithm.
    const std::string terminated(stored);
    return crypto_pwhash_str_needs_rehash(terminated.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    if (!isPasswordHash(hash)) return false;
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

}  // namespace data
