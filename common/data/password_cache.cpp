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
        requireSodium();
        // A key of this process only: a digest found in memory cannot be tried offline
        // without it, and never matches across runs.
        randombytes_buf(key_.data(), key_.size());
    }
    ~VerifiedPasswords() { sodium_memzero(key_.data(), key_.size()); }
    VerifiedPasswords(const VerifiedPasswords&) = delete;
    VerifiedPasswords& operator=(const VerifiedPasswords&) = delete;

    bool verify(std::string_view hash, std::string_view password) {
        std::pair<std::string, Digest> entry(std::string(hash), digest(password));
        {
            const std::lock_guard lock(mutex_);
            if (verified_.count(entry) != 0) return true;
        }
        if (!verifyPassword(hash, password)) return false;
        const std::lock_guard lock(mutex_);
        verified_.insert(std::move(entry));
        return true;
    }

private:
    Digest digest(std::string_view password) const {
        Digest out{};
        crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(password.data()),
                           password.size(), key_.data(), key_.size());
        return out;
    }

    std::array<unsigned char, crypto_generichash_KEYBYTES> key_{};
    std::mutex mutex_;
    std::set<std::pair<std::string, Digest>> verified_;
};

}  // namespace

bool verifyDatabasePassword(std::string_view hash, std::string_view password) {
    static VerifiedPasswords cache;
    return cache.verify(hash, password);
}

}  // namespace data
