#include "common/data/password_hash.h"

#include "common/data/error.h"
#include "common/data/sodium_init.h"

#include <sodium.h>

#include <cstddef>

namespace data {
namespace {

struct Limits {
    unsigned long long ops;
    std::size_t memory;
};

constexpr Limits limitsOf(Strength strength) {
    switch (strength) {
        case Strength::DatabaseKey:
            // OWASP's 7 MiB, five passes: as strong as 19 MiB at two and as quick, and
            // its memory is resident next to the whole window toolkit when checked.
            return {5, std::size_t{7} * 1024 * 1024};
        case Strength::Interactive:
            break;
    }
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

static_assert(limitsOf(Strength::DatabaseKey).ops >= crypto_pwhash_OPSLIMIT_MIN);
static_assert(limitsOf(Strength::DatabaseKey).memory >= crypto_pwhash_MEMLIMIT_MIN);

// libsodium's answer: -1 for a string that is not a hash of its current algorithm, 1 for
// a hash at other limits, 0 for one at these.
int rehashAnswer(std::string_view stored, Strength strength) {
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return -1;
    requireSodium();
    const std::string terminated(stored);
    const Limits limits = limitsOf(strength);
    return crypto_pwhash_str_needs_rehash(terminated.c_str(), limits.ops, limits.memory);
}

}  // namespace

void requireSodium() {
    // sodium_init is idempotent and thread-safe; 1 means "already done".
    if (sodium_init() < 0) throw Error(kProviderFailure, "libsodium could not start");
}

std::string hashPassword(std::string_view password, Strength strength) {
    requireSodium();
    const Limits limits = limitsOf(strength);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), limits.ops, limits.memory) != 0) {
        throw Error(kProviderFailure, "password hashing ran out of memory");
    }
    return out;
}

bool isPasswordHash(std::string_view stored) { return rehashAnswer(stored, Strength::Interactive) != -1; }

bool verifyPassword(std::string_view hash, std::string_view password) {
    if (!isPasswordHash(hash)) return false;
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

bool needsRehash(std::string_view hash, Strength strength) { return rehashAnswer(hash, strength) != 0; }

}  // namespace data
