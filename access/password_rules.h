#pragma once
// The personal-mode password as the pass table keeps it: the delivered marker "QZ" (no
// password set), a password hash, or, in a file from before hashes, the password itself.
// Nothing typed is ever kept or compared in the clear beyond that older case.

#include <string>
#include <string_view>

namespace personal {

// The marker is the data layer's: it lays the pass table out with it.
bool isNoPasswordMarker(std::string_view stored);

// Whether `typed` opens personal mode: the marker admits anyone, a hash what it was made
// from, and an older clear value exactly itself (letter case counts, nothing trimmed).
bool admits(std::string_view stored, std::string_view typed);

// What a new password is stored as: always its hash, "QZ" included, so the marker is only
// ever the delivered value.
std::string storedFormOf(std::string_view password);

}  // namespace personal
