/*
 * Checks typed text against the stored value and prepares new passwords for storing, with the
 * marker and the hashing left to the data layer.
 */
#include "access/password_rules.h"

#include "common/data/pass_table.h"
#include "common/data/password_hash.h"

namespace personal {

bool isNoPasswordMarker(std::string_view stored) { return stored == data::kNoPasswordMarker; }

bool admits(std::string_view stored, std::string_view typed) {
    if (isNoPasswordMarker(stored)) return true;
    // A stored hash never reaches the plain comparison below, so typing the hash's own text does
    // not match by equality.
    if (data::isPasswordHash(stored)) return data::verifyPassword(stored, typed);
    return stored == typed;
}

std::string storedFormOf(std::string_view password) { return data::hashPassword(password); }

}  // namespace personal
