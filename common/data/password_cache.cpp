/*
 * Answers a password check from memory once the same hash and password have passed in this
 * process; otherwise it runs the full check and keeps the pair if it passes. Both free functions
 * share one object, made at first use. A failed check is not kept, so a wrong password costs the
 * full time at each try.
 */
#include "common/data/password_cache.h"

#include "common/data/password_hash.h"
#include "common/data/sodium_init.h"

#include <sodium.h>

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace data {
namespace {

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

class VerifiedPasswords {
public:
    VerifiedPasswords() {
        // Must come before the key is drawn; if it throws, the static object stays unmade and the
        // next call tries again.
        requireSodium();
        // A key of this process only: a digest found in memory cannot be tried offline
        // without it, and never matches across runs.
        randombytes_buf(key_.data(), key_.size());
    }
    ~VerifiedPasswords() { sodium_memzero(key_.data(), key_.size()); }
    VerifiedPasswords(const VerifiedPasswords&) = delete;
    VerifiedPasswords& operator=(const VerifiedPasswords&) = delete;

    bool verify(std::string_view hash, std::string_view password) {
        if (isKnown(hash, password)) return true;
        // Runs without the lock, so a slow check holds up no other thread; two threads may both
        // check a new pair, and the set keeps one entry.
        if (!verifyPassword(hash, password)) return false;
        remember(hash, password);
        return true;
    }

    void remember(std::string_view hash, std::string_view password) {
        const std::lock_guard lock(mutex_);
        verified_.emplace(std::string(hash), digest(password));
    }

private:
    bool isKnown(std::string_view hash, std::string_view password) {
        const std::pair<std::string, Digest> entry(std::string(hash), digest(password));
        const std::lock_guard lock(mutex_);
        return verified_.count(entry) != 0;
    }

    Digest digest(std::string_view password) const {
        Digest out{};
        crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(password.data()),
                           password.size(), key_.data(), key_.size());
        return out;
    }

    std::array<unsigned char, crypto_generichash_KEYBYTES> key_{};
    std::mutex mutex_;
    // Guarded by mutex_; the hash is part of the entry, so a password verified against one hash
    // does not pass for another.
    std::set<std::pair<std::string, Digest>> verified_;
};

VerifiedPasswords& verifiedPasswords() {
    static VerifiedPasswords cache;
    return cache;
}

}  // namespace

bool verifyDatabasePassword(std::string_view hash, std::string_view password) {
    return verifiedPasswords().verify(hash, password);
}

void rememberDatabasePassword(std::string_view hash, std::string_view password) {
    verifiedPasswords().remember(hash, password);
}

}  // namespace data
